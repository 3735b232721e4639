#include "shareservice.h"

#include "kitjournal.h"
#include "platform/base/logging.h"

namespace qh {

ShareService *ShareService::shared()
{
    static ShareService *service = new ShareService;
    return service;
}

void ShareService::setAppKey(const QString &appKey)
{
    KitJournal::noteStandIn("share and social login");
    m_appKey = appKey;
    KitJournal::record(QStringLiteral("share.appKey"));
}

void ShareService::setWeChat(const QString &appId, const QString &appSecret, const QString &url)
{
    m_registrations.insert(Partner::WeChat, Registration{appId, appSecret, url});
    KitJournal::record(QStringLiteral("share.wechat"));
}

void ShareService::setQQ(const QString &appId, const QString &appKey, const QString &url)
{
    m_registrations.insert(Partner::QQ, Registration{appId, appKey, url});
    KitJournal::record(QStringLiteral("share.qq"));
}

void ShareService::setSinaSSO(const QString &appKey, const QString &appSecret, const QString &redirectUrl)
{
    m_registrations.insert(Partner::Weibo, Registration{appKey, appSecret, redirectUrl});
    KitJournal::record(QStringLiteral("share.weibo"));
}

bool ShareService::handleOpenURL(const QUrl &url)
{
    m_handled.append(url);
    KitJournal::record(QStringLiteral("share.handleOpenURL"));
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty())
        return false;
    for (auto it = m_registrations.cbegin(); it != m_registrations.cend(); ++it) {
        const QString id = it.value().appId.toLower();
        if (id.isEmpty())
            continue;
        QString expected;
        switch (it.key()) {
        case Partner::WeChat: expected = id; break;
        case Partner::QQ: expected = QStringLiteral("tencent") + id; break;
        case Partner::Weibo: expected = QStringLiteral("wb") + id; break;
        }
        if (scheme == expected)
            return true;
    }
    return false;
}

void ShareService::applicationDidBecomeActive()
{
    ++m_becomeActive;
    KitJournal::record(QStringLiteral("share.becomeActive"));
}

void ShareService::reset()
{
    *this = ShareService();
}

} // namespace qh
