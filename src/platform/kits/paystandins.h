#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace qh {

// Stand-in of the Alipay payment library's pay call. Neither the Alipay app
// nor its payment service exists here: the signed order goes to the order's
// own notify address (the partner's payment host, which verifies the
// signature), and that host's verdict comes back as the library's result
// dictionary ("resultStatus" and friends). When Alipay counts as installed
// the result returns the way the Alipay app returns, as an incoming URL
// "<scheme>://safepay/?<result JSON>", and reaches the pending callback
// through `deliverResult` once the app has read it; otherwise (the
// library's own web payment) the callback gets it directly.
// Setting "partners/alipayResultStatus" (empty as shipped) answers with that
// status instead, without asking the host (to try a cancel or a failure).
class AlipayPayment
{
public:
    using ResultCallback = std::function<void(const QVariantMap &result)>;

    static AlipayPayment *defaultService();

    void payOrder(const QString &orderString, const QString &fromScheme, ResultCallback callback);
    // A result the Alipay app sent back: goes to the pending payment's
    // callback once; later results find none.
    void deliverResult(const QVariantMap &result);

    [[nodiscard]] QStringList orders() const { return m_orders; }
    [[nodiscard]] QString lastScheme() const { return m_scheme; }
    [[nodiscard]] bool hasPendingPayment() const { return bool(m_pending); }
    void reset();

private:
    AlipayPayment() = default;
    void finish(const QVariantMap &result);

    QStringList m_orders;
    QString m_scheme;
    ResultCallback m_pending;
    quint64 m_serial = 0;
};

// Stand-in of the WeChat library's payment half. A pay request handed over
// while WeChat counts as installed is answered the way the WeChat app
// answers: the app is opened with "<registered app id>://pay/?returnKey=
// <prepay id>&ret=<code>", where the code is the setting
// "partners/wechatPayRet" ("0", success, as shipped).
namespace WeChatPay {
[[nodiscard]] bool isWXAppSupportApi();
bool sendPayReq(const QVariantMap &request);
} // namespace WeChatPay

} // namespace qh
