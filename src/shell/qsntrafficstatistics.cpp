/*
 * Holds two process-wide objects, each made on first request by a function-local static and never
 * deleted: the usage reporter, whose one request logs the server's reply as compact JSON, and the
 * background-fetch object, whose constructor sets the platform's fetch interval.
 */
#include "qsntrafficstatistics.h"

#include "core/qsnuserdocid.h"
#include "platform/base/appconfig.h"
#include "platform/base/logging.h"
#include "platform/kits/phoneapplication.h"

#include <QJsonDocument>

QSNTrafficStatistics *QSNTrafficStatistics::TrafficStatisticsManager()
{
    // Initialised once, on the first call, even if several threads reach it together.
    static QSNTrafficStatistics *manager = new QSNTrafficStatistics;
    return manager;
}

void QSNTrafficStatistics::trafficStatisticsARFuncion()
{
    GET(qh::AppConfig::instance().contentUrl(QStringLiteral("Reporting&a=ar")), {},
        [](const QVariant &reply) {
            qCInfo(lcApp).noquote() << "QSN_AR_Statistics"
                                    << QString::fromUtf8(QJsonDocument::fromVariant(reply).toJson(QJsonDocument::Compact));
        },
        {});
}

QString QSNTrafficStatistics::GetUDID() const
{
    return TRKUDID::UDIDManager()->UDID();
}

QSNBackgroundFetchData *QSNBackgroundFetchData::backgroundDataManager()
{
    static QSNBackgroundFetchData *manager = new QSNBackgroundFetchData;
    return manager;
}

QSNBackgroundFetchData::QSNBackgroundFetchData()
{
    qh::PhoneApplication::sharedApplication()->setMinimumBackgroundFetchInterval(
        qh::PhoneApplication::BackgroundFetchIntervalMinimum);
}
