#include "shell/qsnbadgeconfiguse.h"

#include "platform/base/appconfig.h"
#include "platform/base/logging.h"
#include "shell/qsntabbarcontroller.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <limits>

namespace {

const QString kBadgeText = QStringLiteral("N");
constexpr int kNewMessagerTab = 3;

QString describe(const QVariant &reply)
{
    return QString::fromUtf8(QJsonDocument::fromVariant(reply).toJson(QJsonDocument::Compact));
}

qint64 wholeNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return TRKModel::integerReading(value.toString());
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (!(d == d)) // NaN
            return 0;
        if (d >= double(std::numeric_limits<qint64>::max()))
            return std::numeric_limits<qint64>::max();
        if (d <= double(std::numeric_limits<qint64>::min()))
            return std::numeric_limits<qint64>::min();
        return qint64(d);
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
        return value.toLongLong();
    case QMetaType::ULongLong: {
        const qulonglong u = value.toULongLong();
        return u > qulonglong(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(u);
    }
    default:
        return 0;
    }
}

} // namespace

QSNBadgeConfiguse *QSNBadgeConfiguse::badgeManager()
{
    static QSNBadgeConfiguse *manager = new QSNBadgeConfiguse;
    return manager;
}

QSNBadgeConfiguse::QSNBadgeConfiguse() = default;

QList<qint64> QSNBadgeConfiguse::tabBadgeCounts(const QVariant &reply)
{
    const QVariant badges = reply.toMap().value(QStringLiteral("data")).toMap()
                                .value(QStringLiteral("notice")).toMap()
                                .value(QStringLiteral("tabBadge"));
    QList<qint64> counts;
    if (badges.typeId() != QMetaType::QVariantList)
        return counts;
    const QVariantList list = badges.toList();
    counts.reserve(list.size());
    for (const QVariant &entry : list)
        counts.append(wholeNumber(entry));
    return counts;
}

void QSNBadgeConfiguse::GETBadge()
{
    GET(qh::AppConfig::instance().contentUrl(QStringLiteral("App&a=init")), {},
        [this](const QVariant &reply) {
            qCDebug(lcApp).noquote() << "responseObject responseObject" << describe(reply);
            const QList<qint64> counts = tabBadgeCounts(reply);
            for (int i = 0; i < counts.size(); ++i) {
                if (counts.at(i) <= 0)
                    continue;
                if (i >= QSNTabBarController::kTabCount)
                    break; // the bar marks only the tabs it has
                QSNTabBarController::shareTabBar()->setBadgeValue(kBadgeText, i);
                if (i == kNewMessagerTab)
                    m_isShowNewMessager = true;
            }
        },
        [](const QString &) {});
}

void QSNBadgeConfiguse::cancelBadgeWithIndex(int index)
{
    GET(qh::AppConfig::instance().contentUrl(QStringLiteral("App&a=cancelTabBadge")),
        {{QStringLiteral("index"), index}},
        [](const QVariant &reply) {
            qCDebug(lcApp).noquote() << "QSN_CANCEL_BADGE" << describe(reply);
        },
        [](const QString &) {});
}
