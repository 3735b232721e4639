#pragma once

#include "core/trkmodel.h"

#include <QObject>

// The usage report ("Reporting&a=ar"); ready for use, sent by no page.
class QSNTrafficStatistics : public TRKModel
{
    Q_OBJECT
public:
    static QSNTrafficStatistics *TrafficStatisticsManager();

    // Sends the report with no parameters of its own.
    void trafficStatisticsARFuncion();
    // The device identifier, or an empty (null) text when none is stored.
    [[nodiscard]] QString GetUDID() const;

private:
    using TRKModel::TRKModel;
};

// Asks the platform to wake the app for background fetches as often as it
// allows; nothing creates it in the running app.
class QSNBackgroundFetchData : public QObject
{
    Q_OBJECT
public:
    static QSNBackgroundFetchData *backgroundDataManager();

private:
    QSNBackgroundFetchData();
};
