#pragma once

#include "core/qsndefaultresult.h"
#include "core/trkmodel.h"

#include <QList>
#include <QSharedPointer>
#include <QUrl>

// One live channel of "LVB&a=live"; the watching page shares it.
class QSNLiveListResult : public TRKModel
{
    Q_OBJECT
    Q_PROPERTY(QUrl avatar MEMBER avatar)
    Q_PROPERTY(QUrl image MEMBER image)
    Q_PROPERTY(QString creatime MEMBER creatime)
    Q_PROPERTY(QString ctime MEMBER ctime)
    Q_PROPERTY(QString nickname MEMBER nickname)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString uid MEMBER uid)
    Q_PROPERTY(QString relateid MEMBER relateid)
    Q_PROPERTY(QString sn MEMBER sn)
    Q_PROPERTY(QString type MEMBER type)
    Q_PROPERTY(QString channel_describe MEMBER channel_describe)
    Q_PROPERTY(QUrl cover MEMBER cover)
    Q_PROPERTY(QUrl live_h5 MEMBER live_h5)
    Q_PROPERTY(QString channel_status MEMBER channel_status)
    Q_PROPERTY(QString shareicon MEMBER shareicon)
    Q_PROPERTY(QString sharetxt MEMBER sharetxt)
public:
    using TRKModel::TRKModel;

    // channel_status read as an integer: 1 is on air.
    [[nodiscard]] bool isOnAir() const { return TRKModel::integerReading(channel_status) == 1; }

    QUrl avatar;
    QUrl image;
    QString creatime;
    QString ctime;
    QString nickname;
    QString title;
    QString uid;
    QString relateid;
    QString sn;
    QString type;
    QString channel_describe;
    QUrl cover;
    QUrl live_h5;
    QString channel_status;
    QString shareicon;
    QString sharetxt;
};
using QSNLiveListResultPtr = QSharedPointer<QSNLiveListResult>;

// The rows of both tabs of the live list.
class QSNLiveListModel : public TRKModel
{
    Q_OBJECT
public:
    using TRKModel::TRKModel;

    QList<QSNLiveListResultPtr> datas;     // video tab
    QList<QSNDefaultResultPtr> homeDatas;  // picture-text tab

    // Append the reply's "data" rows; true when it held none (all loaded).
    bool setResults(const QVariant &reply);
    bool setHomeResults(const QVariant &reply);
};
