/*
 * Holds the share client's setup and share state in one process-wide object. Partner credentials
 * go into a map keyed by partner, where a later set call replaces the earlier one, and
 * handleOpenURL matches a return URL's scheme against them. The share setters fill one Content
 * that persists between shares, and clickPlatform copies it into each recorded Click and answers
 * false.
 */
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
    // Every URL is recorded, including those no partner claims.
    m_handled.append(url);
    KitJournal::record(QStringLiteral("share.handleOpenURL"));
    // Both the scheme and the ids are lowercased, so case is ignored: QQ id "AB12" matches scheme
    // "tencentab12".
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty())
        return false;
    // QMap visits partners in enum order (WeChat, QQ, Weibo); the first match answers true.
    for (auto it = m_registrations.cbegin(); it != m_registrations.cend(); ++it) {
        const QString id = it.value().appId.toLower();
        // An empty id is skipped, so a bare prefix scheme such as "wb" or "tencent" never matches.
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

void ShareService::setShareText(const QString &text)
{
    // Keeps "set" apart from "never set" even for an empty text.
    m_content.shareText = text.isNull() ? QStringLiteral("") : text;
}

void ShareService::setShareImage(const QImage &image)
{
    m_content.shareImage = image;
}

void ShareService::setShareTitle(const QString &title)
{
    m_content.title = title;
}

void ShareService::setWXMessageType(int type)
{
    m_content.wxMessageType = type;
}

void ShareService::setQQUrl(const QString &url)
{
    m_content.qqUrl = url;
}

void ShareService::setQzoneUrl(const QString &url)
{
    m_content.qzoneUrl = url;
}

bool ShareService::clickPlatform(const QString &platform, const QString &presenterClass, bool presentInController)
{
    KitJournal::noteStandIn("share and social login");
    // The content is copied as it stands, so later setter calls leave recorded clicks unchanged.
    m_clicks.append(Click{platform, presenterClass, presentInController, m_content});
    KitJournal::record(QStringLiteral("share.click ") + platform);
    qCInfo(lcKit) << "share to" << platform << "requested; no share service is present here";
    return false;
}

// Assigning a fresh object clears the registrations, content, clicks and counters together.
void ShareService::reset()
{
    *this = ShareService();
}

} // namespace qh
