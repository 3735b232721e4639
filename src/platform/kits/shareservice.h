#pragma once

#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

namespace qh {

// Stand-in of the social share and social login client. It is given the
// service app key and the WeChat, QQ and Weibo credentials, and later the
// return URLs those apps send back. It answers a return URL as handled when
// it carries the return scheme of a registered partner ("<WeChat app id>",
// "tencent<QQ app id>", "wb<Weibo app key>"), as the real client does.
class ShareService
{
public:
    enum class Partner { WeChat, QQ, Weibo };

    struct Registration
    {
        QString appId;   // WeChat app id, QQ app id, Weibo app key
        QString secret;  // WeChat app secret, QQ app key, Weibo app secret
        QString url;     // the handler's URL, or the Weibo redirect URL
    };

    // What is to be shared, kept by the client across calls: each share
    // sets its own fields and leaves the others as an earlier share left them.
    struct Content
    {
        QString shareText;  // null: never set
        QImage shareImage;
        QString title;      // the extension configuration's title
        int wxMessageType = 0;
        QString qqUrl;
        QString qzoneUrl;
    };

    // One platform action started by the app ("qq", "sina", "wxsession", ...).
    struct Click
    {
        QString platform;
        QString presenterClass; // class name of the page it starts on
        bool presentInController = false;
        Content content;        // the content at that moment
    };

    static ShareService *shared();

    void setAppKey(const QString &appKey);
    void setWeChat(const QString &appId, const QString &appSecret, const QString &url);
    void setQQ(const QString &appId, const QString &appKey, const QString &url);
    void setSinaSSO(const QString &appKey, const QString &appSecret, const QString &redirectUrl);
    bool handleOpenURL(const QUrl &url);
    void applicationDidBecomeActive();

    [[nodiscard]] const Content &content() const { return m_content; }
    void setShareText(const QString &text);
    void setShareImage(const QImage &image);
    void setShareTitle(const QString &title);
    void setWXMessageType(int type);
    void setQQUrl(const QString &url);
    void setQzoneUrl(const QString &url);
    // The platform's click handler: the real client shows its own share
    // screen or switches to the partner app; here the action is recorded.
    // Whether a share service took it over (never here: the caller tells
    // the user that nothing was shared).
    bool clickPlatform(const QString &platform, const QString &presenterClass, bool presentInController);
    [[nodiscard]] QList<Click> clicks() const { return m_clicks; }

    [[nodiscard]] QString appKey() const { return m_appKey; }
    [[nodiscard]] bool isRegistered(Partner partner) const { return m_registrations.contains(partner); }
    [[nodiscard]] Registration registration(Partner partner) const { return m_registrations.value(partner); }
    [[nodiscard]] QList<QUrl> handledURLs() const { return m_handled; }
    [[nodiscard]] int becomeActiveCount() const { return m_becomeActive; }

    void reset();

private:
    ShareService() = default;
    QString m_appKey;
    QMap<Partner, Registration> m_registrations;
    QList<QUrl> m_handled;
    int m_becomeActive = 0;
    Content m_content;
    QList<Click> m_clicks;
};

} // namespace qh
