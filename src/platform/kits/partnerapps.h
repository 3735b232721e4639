#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>

namespace qh {

// Stand-ins of the partner apps' client libraries. None of the partner apps
// exists on this machine: whether each counts as installed is a setting
// ([partners] in the settings file, "false" as shipped).

class WeChatApi
{
public:
    static bool registerApp(const QString &appId);
    [[nodiscard]] static bool isWXAppInstalled();
    // Hands a request (login or payment) to the WeChat app; answers whether
    // it could be handed over (only when WeChat counts as installed).
    static bool sendReq(const QVariantMap &request);
    static bool handleOpenURL(const QUrl &url);

    [[nodiscard]] static QString registeredAppId();
    [[nodiscard]] static QList<QVariantMap> sentRequests();
    static void reset();
};

class QQApi
{
public:
    [[nodiscard]] static bool isQQInstalled();
};

class WeiboApi
{
public:
    [[nodiscard]] static bool isWeiboAppInstalled();
};

class AlipayService
{
public:
    using ResultCallback = std::function<void(const QVariantMap &result)>;

    static AlipayService *defaultService();

    [[nodiscard]] static bool isInstalled();
    // Reads the result the Alipay app sends back in a URL with host
    // "safepay": the query, percent-decoded, is a JSON object. When one
    // can be read it goes to `callback` (an empty callback is skipped).
    void processOrderWithPaymentResult(const QUrl &url, const ResultCallback &callback);

    [[nodiscard]] QList<QUrl> processedURLs() const { return m_processed; }
    void reset() { m_processed.clear(); }

private:
    AlipayService() = default;
    QList<QUrl> m_processed;
};

} // namespace qh
