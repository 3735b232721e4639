/*
 * Composes each platform's share text from a title, subtitle and link, loads it with the picture,
 * title and link into the shared ShareService client, then starts that platform's action and shows
 * an error when the client reports it could not run it. shareText chooses the text by platform:
 * the subtitle (or a default built from title, link and download note) for WeChat, that text plus
 * a fixed note for QQ and QZone, a bracketed title with link and note for Weibo, and a null string
 * for any other name. POSTSNSWithTitle computes the text first and sets every client field before
 * clickPlatform, so the client already holds them when the action starts.
 */
#include "qsnshare.h"

#include "core/qscommon.h"
#include "platform/base/appconfig.h"
#include "platform/kits/shareservice.h"
#include "platform/widgets/progresshud.h"
#include "shell/qsntabbarcontroller.h"
#include "shell/qsnavigationcontroller.h"
#include "platform/views/pictures.h"

#include <QBuffer>
#include <QHash>

namespace {

const QString kPlatformWeChat = QStringLiteral("wxsession");
const QString kPlatformMoments = QStringLiteral("wxtimeline");
const QString kPlatformQQ = QStringLiteral("qq");
const QString kPlatformWeibo = QStringLiteral("sina");
const QString kPlatformQZone = QStringLiteral("qzone");

// A web-page message of WeChat: title, text, thumbnail and link.
constexpr int kWXMessageTypeWebPage = 4;

// Texts are joined, never formatted: a title holding "%1" stays as it is.
QString downloadNote()
{
    return QStringLiteral("（分享自青禾自媒体 ") + QSNShare::downloadLink();
}

// A non-empty subtitle is returned unchanged; otherwise, for title "A" and url "u", the result is
// "A u" followed by the download note and a closing ")".
QString subtitleOrDefault(const QString &title, const QString &subTitle, const QString &url)
{
    if (!subTitle.isEmpty())
        return subTitle;
    return title + QLatin1Char(' ') + url + downloadNote() + QLatin1Char(')');
}

QString qqText(const QString &subTitle)
{
    return subTitle + QStringLiteral(" （分享自青禾自媒体)");
}

// The subtitle plays no part here: title "A" with url "u" gives "【A】 u " + note + "）", and without
// a url "【A】  " + note + "）".
QString weiboText(const QString &title, const QString &url)
{
    const QString head = QStringLiteral("【") + title + QStringLiteral("】 ");
    // Without a link the link's place stays empty: two spaces before the note.
    const QString middle = url.isEmpty() ? QStringLiteral(" ") : url + QLatin1Char(' ');
    return head + middle + downloadNote() + QStringLiteral("）");
}

// The images are compared through their encoded bytes; a null image fails to save and yields an
// empty array.
QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

namespace QSNShare {

QString downloadLink()
{
    return qh::AppConfig::instance().value(QStringLiteral("share/downloadLink"));
}

// Moments is not among these names, so it gets a null text; POSTSNSWithTitle sets no text for it
// anyway.
QString shareText(const QString &title, const QString &subTitle, const QString &urlResource, const QString &shareType)
{
    const QString s = subtitleOrDefault(title, subTitle, urlResource);
    if (shareType == kPlatformWeChat)
        return s;
    if (shareType == kPlatformQQ || shareType == kPlatformQZone)
        return qqText(s);
    if (shareType == kPlatformWeibo)
        return weiboText(title, urlResource);
    return {};
}

void POSTSNSWithTitle(const QString &title, const QString &subTitle, const QImage &image, const QString &urlResource,
                      const QString &shareType)
{
    qh::ShareService *client = qh::ShareService::shared();
    const QString text = shareText(title, subTitle, urlResource, shareType);
    // Captures by reference and runs only inside the WeChat/Moments branch, before clickPlatform
    // starts the action.
    auto weChatHandler = [&] {
        client->setWXMessageType(kWXMessageTypeWebPage);
        qh::AppConfig &config = qh::AppConfig::instance();
        client->setWeChat(config.value(QStringLiteral("keys/wechatAppId")),
                          config.value(QStringLiteral("keys/wechatAppSecret")), urlResource);
    };

    // Both WeChat kinds get the picture, title and web-page link; only "wxsession" also gets the
    // text.
    if (shareType == kPlatformWeChat || shareType == kPlatformMoments) {
        if (shareType == kPlatformWeChat)
            client->setShareText(text);
        client->setShareImage(image);
        client->setShareTitle(title);
        weChatHandler();
    } else if (shareType == kPlatformQQ) {
        client->setShareText(text);
        client->setShareImage(image);
        client->setShareTitle(title);
        client->setQQUrl(urlResource);
    } else if (shareType == kPlatformWeibo) {
        client->setShareText(text);
        client->setShareImage(image);
        // Weibo's title is the composed text, not the plain `title`.
        client->setShareTitle(text);
    } else if (shareType == kPlatformQZone) {
        client->setShareText(text);
        client->setShareImage(image);
        client->setShareTitle(title);
        client->setQzoneUrl(urlResource);
    }

    QString presenter;
    // With no selected page the presenter name stays empty.
    if (QSNavigationController *page = QSNTabBarController::shareTabBar()->selectedViewController())
        presenter = page->className();
    if (!client->clickPlatform(shareType, presenter, true)) {
        // The panel has closed: without a word the tap would seem lost.
        static const QHash<QString, QString> names{
            {kPlatformQQ, QStringLiteral("QQ")},           {kPlatformWeibo, QStringLiteral("微博")},
            {kPlatformWeChat, QStringLiteral("微信")},     {kPlatformMoments, QStringLiteral("微信朋友圈")},
            {kPlatformQZone, QStringLiteral("QQ空间")},
        };
        // Both %1 are filled by the one arg call; an unknown platform shows its raw name.
        qh::ProgressHud::showError(
            QStringLiteral("未能分享到%1：这台电脑上没有%1的分享服务").arg(names.value(shareType, shareType)));
    }
}

// Example: a 300×600 picture that is not the logo gives QRect(100, 200, 100, 300), the middle
// third of the width from a third of the way down.
QImage scrollImageWithImage(const QImage &image)
{
    const QImage logo = qh::Pictures::image(QStringLiteral("logo250_qs"));
    if (!logo.isNull() && pngBytes(image) == pngBytes(logo))
        return image;
    const int w = image.width();
    const int h = image.height();
    return QSCommon::getSubImage(QRect(w / 3, h / 3, w / 3, h / 2), image);
}

} // namespace QSNShare
