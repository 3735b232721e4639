#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>

// Receiver of payment results: state 0 no result, 1 success, 2 failure,
// 3 cancelled; the message may be empty; type 0 Alipay, 1 WeChat Pay.
class PayToolDelegate
{
public:
    virtual ~PayToolDelegate() = default;
    virtual void payToolPayState(int state, const QString &message, int type) = 0;
};

// A pay order read from the query of a partner pay link, the way a form
// reader reads it: split on "&", each item at its first "=", then key and
// value decoded once, "+" a space where the wallet's links mean one (in an
// Alipay subject and body, anywhere in a WeChat Pay link). An Alipay
// signature is the rest of the link from its "sign" on, unread. A null
// field was not in the link; an empty one was there without a value.
class PayToolModel
{
public:
    QString order_num;
    QString order_name;
    QString order_description;
    QString order_price;
    QString order_sign;
    QString order_randomStr;
    QString order_time;
    // Why the link was not read (for the log; it names no value): a "%"
    // that starts no escape anywhere in its query, a key of the order more
    // than once, a value of the order that is not UTF-8 text, or a key of
    // the order inside another value. Every field is then null and no order
    // is made of it.
    QString readError;

    [[nodiscard]] static PayToolModel payZhiFuBaoModelWithUrl(const QString &url);
    [[nodiscard]] static PayToolModel payWeiXinModelWithUrl(const QString &url);
    // The same from an address a page asked for: read from the link as the
    // page asked for it (see qh::askedLink), never from what QUrl made of a
    // query with a stray "%"; such a link is not read.
    [[nodiscard]] static PayToolModel payZhiFuBaoModelWithUrl(const QUrl &url);
    [[nodiscard]] static PayToolModel payWeiXinModelWithUrl(const QUrl &url);
    void initPayZhiFuBaoModelWithUrl(const QString &url);
    void initPayWeiXinModelWithUrl(const QString &url);

    // "+" becomes a space, then percent escapes are read as UTF-8; a null
    // text when they are not UTF-8.
    [[nodiscard]] static QString decodeFromPercentEscapeString(const QString &text);
};

// The payment tool: turns an order into an Alipay payment (an order string
// of its own, signed with the partner's private key) or a WeChat Pay
// request, and reports every outcome to the delegate of the latest payment.
class PayTool : public QObject
{
    Q_OBJECT
public:
    enum Type { Alipay = 0, WeChatPay = 1 };

    static PayTool *sharedPayTool();

    // `delegate` is a QObject that implements PayToolDelegate; it is held
    // weakly and replaced by every payment.
    void payType(int type, const PayToolModel &params, QObject *delegate);

    [[nodiscard]] QObject *delegate() const { return m_delegate; }
    void setDelegate(QObject *delegate) { m_delegate = delegate; }
    [[nodiscard]] int payType() const { return m_payType; }
    void setPayType(int type) { m_payType = type; }

    void payZhiFuBaoWithModel(const PayToolModel &model);
    void sendPayWithModel(const PayToolModel &model);

    // Reports to the current delegate, when it is still there.
    void report(int state, const QString &message, int type);

    // --- The Alipay order --------------------------------------------------
    // The order string: the set pairs key="value" in the fixed order.
    [[nodiscard]] static QString alipayOrderString(const PayToolModel &model);
    // The largest amount (yuan) an order from a page may ask for.
    static constexpr double kMaxOrderYuan = 100000.0;
    // Whether `price` is a positive amount of yuan with at most two places,
    // within the cap.
    [[nodiscard]] static bool isOrderAmount(const QString &price);
    // Whether the link was read, and the trade number, the subject and the
    // amount are each there, not empty, and given once.
    [[nodiscard]] static bool isOrderComplete(const PayToolModel &model);
    // Whether the order is complete, every order value can stand between
    // the order's quotes and the amount is one to sign.
    [[nodiscard]] static bool isOrderSafe(const PayToolModel &model);
    // Base64 of the RSA (PKCS #1 v1.5, SHA-1) signature of `data` with the
    // PEM key in `keyFile`; empty when the key cannot be read or used.
    [[nodiscard]] static QByteArray signature(const QByteArray &data, const QString &keyFile);
    // The order followed by "&sign=\"<escaped signature>\"&sign_type=\"RSA\"";
    // empty when it cannot be signed.
    [[nodiscard]] static QString signedOrderString(const QString &orderString, const QString &keyFile);
    [[nodiscard]] static QString privateKeyFile();
    [[nodiscard]] static QString alipayScheme();
    [[nodiscard]] static QString wechatPayAppId();
    [[nodiscard]] static QString notifyURL();

    // The last WeChat Pay request handed to WeChat (tests).
    [[nodiscard]] QVariantMap lastWeChatRequest() const { return m_lastWeChatRequest; }

private:
    PayTool() = default;
    QPointer<QObject> m_delegate;
    int m_payType = Alipay;
    QVariantMap m_lastWeChatRequest;
};
