/*
 * Fetches per-tab news counts from the content service, marks those tabs on the shared tab bar,
 * and tells the service when a tab's news was seen. GETBadge takes the session token before it
 * sends the request, so a reply that arrives after a logout or another login is dropped.
 * tabBadgeCounts does the parsing without the network, so any reply can be checked on its own.
 */
#include "shell/qsnbadgeconfiguse.h"

#include "core/appuserinformation.h"
#include "core/qsnreplyenvelope.h"
#include "platform/base/appconfig.h"
#include "platform/base/logging.h"
#include "shell/qsntabbarcontroller.h"

#include <QJsonDocument>
#include <QJsonValue>

namespace {

const QString kBadgeText = QStringLiteral("N");
constexpr int kNewMessagerTab = 3;

// Compact JSON text of a reply, used only in log lines; nothing reads it back.
QString describe(const QVariant &reply)
{
    return QString::fromUtf8(QJsonDocument::fromVariant(reply).toJson(QJsonDocument::Compact));
}

} // namespace

QSNBadgeConfiguse *QSNBadgeConfiguse::badgeManager()
{
    // Made on the first call and never deleted; a function-local static makes that first
    // construction thread-safe.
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
    // A break anywhere in the data, notice, tabBadge chain gives empty maps and then a non-list
    // value, so the result is an empty list and GETBadge marks nothing.
    if (badges.typeId() != QMetaType::QVariantList)
        return counts;
    const QVariantList list = badges.toList();
    counts.reserve(list.size());
    for (const QVariant &entry : list)
        counts.append(QSNReplyEnvelope::integerValue(entry));
    return counts;
}

void QSNBadgeConfiguse::GETBadge()
{
    const QString token = AppUserInformation::shareUserInformation()->GetToken();
    GET(qh::AppConfig::instance().contentUrl(QStringLiteral("App&a=init")), {},
        [this, token](const QVariant &reply) {
            qCDebug(lcApp).noquote() << "responseObject responseObject" << describe(reply);
            // The news were those of the session that asked; after a logout
            // or another login they are nobody's.
            if (AppUserInformation::shareUserInformation()->GetToken() != token)
                return;
            const QList<qint64> counts = tabBadgeCounts(reply);
            // The index is the tab. For example, counts {0, 2, 0, 5} mark tabs 1 and 3, and tab 3
            // also sets m_isShowNewMessager, which nothing here ever clears.
            for (int i = 0; i < counts.size(); ++i) {
                if (counts.at(i) <= 0)
                    continue;
                // Later indices are only larger, so stopping here, rather than skipping, loses
                // nothing.
                if (i >= QSNTabBarController::kTabCount)
                    break; // the bar marks only the tabs it has
                QSNTabBarController::shareTabBar()->setBadgeValue(kBadgeText, i);
                if (i == kNewMessagerTab)
                    m_isShowNewMessager = true;
            }
            // Emitted even when no tab was marked, for example when the list is empty.
            Q_EMIT badgesRead();
        },
        [](const QString &) {});
}

void QSNBadgeConfiguse::cancelBadgeWithIndex(int index)
{
    // Nothing is done with the answer: success is only logged and a failure is dropped in silence.
    GET(qh::AppConfig::instance().contentUrl(QStringLiteral("App&a=cancelTabBadge")),
        {{QStringLiteral("index"), index}},
        [](const QVariant &reply) {
            qCDebug(lcApp).noquote() << "QSN_CANCEL_BADGE" << describe(reply);
        },
        [](const QString &) {});
}
