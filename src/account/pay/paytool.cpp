#include "account/pay/paytool.h"

#include "core/cryptokit.h"
#include "core/qsnreplyenvelope.h"
#include "platform/base/appconfig.h"
#include "platform/base/logging.h"
#include "platform/kits/partnerapps.h"
#include "platform/kits/paystandins.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace {

QString setting(const char *key)
{
    return qh::AppConfig::instance().value(QLatin1String(key));
}

QString afterFirstQuestionMark(const QString &text)
{
    const qsizetype at = text.indexOf(QLatin1Char('?'));
    return at < 0 ? QString() : text.mid(at + 1);
}

const QString kOrderRefused = QStringLiteral("订单信息有误，无法支付");

// Counts how often the order's own keys come, to find the repeated ones.
class KeyCount
{
public:
    explicit KeyCount(QStringList keys)
        : m_keys(std::move(keys))
        , m_counts(m_keys.size(), 0)
    {
    }
    void saw(const QString &key)
    {
        const qsizetype at = m_keys.indexOf(key);
        if (at >= 0)
            ++m_counts[at];
    }
    [[nodiscard]] QStringList repeated() const
    {
        QStringList out;
        for (qsizetype i = 0; i < m_keys.size(); ++i) {
            if (m_counts.at(i) > 1)
                out << m_keys.at(i);
        }
        return out;
    }

private:
    QStringList m_keys;
    QList<int> m_counts;
};

} // namespace

// --- PayToolModel -------------------------------------------------------------

QString PayToolModel::decodeFromPercentEscapeString(const QString &text)
{
    QString plus = text;
    plus.replace(QLatin1Char('+'), QLatin1Char(' '));
    const QByteArray bytes = QByteArray::fromPercentEncoding(plus.toUtf8());
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString decoded = utf8(bytes);
    if (utf8.hasError())
        return {};
    if (decoded.isNull())
        decoded = QStringLiteral("");
    return decoded;
}

PayToolModel PayToolModel::payZhiFuBaoModelWithUrl(const QString &url)
{
    PayToolModel model;
    model.initPayZhiFuBaoModelWithUrl(url);
    return model;
}

PayToolModel PayToolModel::payWeiXinModelWithUrl(const QString &url)
{
    PayToolModel model;
    model.initPayWeiXinModelWithUrl(url);
    return model;
}

void PayToolModel::initPayZhiFuBaoModelWithUrl(const QString &url)
{
    if (!url.contains(QLatin1Char('?')))
        return;
    QHash<QString, QString> values;
    KeyCount count({QStringLiteral("trade_no"), QStringLiteral("subject"), QStringLiteral("total_fee")});
    for (const QString &item : afterFirstQuestionMark(url).split(QLatin1Char('&'))) {
        const QStringList pieces = item.split(QLatin1Char('='));
        if (pieces.size() > 1) {
            values.insert(pieces.first(), pieces.last().isNull() ? QStringLiteral("") : pieces.last());
            count.saw(pieces.first());
        }
    }
    repeatedKeys = count.repeated();
    // The signature's own Base64 holds "=": it runs to the end of the link.
    const qsizetype sign = url.indexOf(QLatin1String("sign="));
    if (sign >= 0)
        values.insert(QStringLiteral("sign"), url.mid(sign + 5));
    const auto value = [&](const char *key) { return values.value(QLatin1String(key)); };
    const auto decodedValue = [&](const char *key) {
        const QString raw = value(key);
        return raw.isNull() ? QString() : decodeFromPercentEscapeString(raw);
    };
    order_num = value("trade_no");
    order_name = decodedValue("subject");
    order_description = decodedValue("body");
    order_price = value("total_fee");
    order_sign = value("sign");
}

void PayToolModel::initPayWeiXinModelWithUrl(const QString &url)
{
    if (!url.contains(QLatin1Char('?')))
        return;
    const QString decodedLink = decodeFromPercentEscapeString(url);
    if (decodedLink.isNull())
        return;
    QHash<QString, QString> values;
    KeyCount count({QStringLiteral("prepayid"), QStringLiteral("subject"), QStringLiteral("total_fee")});
    const auto set = [&](const QString &key, const QString &value) {
        values.insert(key, value.isNull() ? QStringLiteral("") : value);
        count.saw(key);
    };
    for (const QString &item : afterFirstQuestionMark(decodedLink).split(QLatin1Char('&'))) {
        const QStringList pieces = item.split(QLatin1Char('='));
        if (pieces.first() == QLatin1String("paramestr")) {
            QString object = QUrl::fromPercentEncoding(pieces.last().toUtf8());
            if (object.size() < 2)
                continue;
            object = object.mid(1, object.size() - 2);
            object.remove(QLatin1Char('"'));
            for (const QString &member : object.split(QLatin1Char(','))) {
                const QStringList parts = member.split(QLatin1Char(':'));
                set(parts.first(), parts.last());
            }
            continue;
        }
        set(pieces.first(), pieces.last());
    }
    const auto value = [&](const char *key) { return values.value(QLatin1String(key)); };
    const auto decodedValue = [&](const char *key) {
        const QString raw = value(key);
        return raw.isNull() ? QString() : decodeFromPercentEscapeString(raw);
    };
    order_num = value("prepayid");
    order_name = decodedValue("subject");
    order_description = decodedValue("body");
    order_price = value("total_fee");
    order_sign = value("sign");
    order_randomStr = value("noncestr");
    order_time = value("timestamp");
    repeatedKeys = count.repeated();
}

// --- PayTool ------------------------------------------------------------------

PayTool *PayTool::sharedPayTool()
{
    static PayTool *tool = new PayTool;
    return tool;
}

QString PayTool::privateKeyFile()
{
    return setting("keys/alipayPrivateKeyFile");
}

QString PayTool::alipayScheme()
{
    return QStringLiteral("zfb") + setting("pay/alipayAppId");
}

QString PayTool::wechatPayAppId()
{
    return setting("pay/wechatPayAppId");
}

QString PayTool::notifyURL()
{
    return QStringLiteral("http://") + qh::AppConfig::instance().walletPayHost()
           + QStringLiteral("/payment/alipay/appnotify");
}

void PayTool::report(int state, const QString &message, int type)
{
    if (auto *receiver = dynamic_cast<PayToolDelegate *>(m_delegate.data()))
        receiver->payToolPayState(state, message, type);
}

void PayTool::payType(int type, const PayToolModel &params, QObject *delegate)
{
    m_delegate = delegate;
    m_payType = type;
    const bool weChatReady = qh::WeChatApi::isWXAppInstalled() && qh::WeChatPay::isWXAppSupportApi();
    if (weChatReady || type != WeChatPay) {
        if (type == WeChatPay)
            sendPayWithModel(params);
        else
            payZhiFuBaoWithModel(params);
        return;
    }
    report(2, QStringLiteral("尚未安装微信客户端!"), WeChatPay);
}

QString PayTool::alipayOrderString(const PayToolModel &model)
{
    const QList<QPair<const char *, QString>> pairs = {
        {"_input_charset", QStringLiteral("utf-8")},
        {"body", model.order_description},
        {"notify_url", notifyURL()},
        {"out_trade_no", model.order_num},
        {"partner", setting("pay/alipayPartner")},
        {"payment_type", QStringLiteral("1")},
        {"seller_id", setting("pay/alipaySeller")},
        {"service", QStringLiteral("mobile.securitypay.pay")},
        {"subject", model.order_name},
        {"total_fee", model.order_price},
    };
    QString order;
    for (const auto &pair : pairs) {
        if (pair.second.isNull())
            continue;
        if (!order.isEmpty())
            order += QLatin1Char('&');
        order += QLatin1String(pair.first) + QStringLiteral("=\"") + pair.second + QLatin1Char('"');
    }
    return order;
}

bool PayTool::isOrderAmount(const QString &price)
{
    // Yuan as the partner reads them: digits, at most two places, no sign,
    // exponent, spaces or separators; above zero and below the cap.
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("(0|[1-9][0-9]{0,8})(\\.[0-9]{1,2})?")));
    if (!form.match(price).hasMatch())
        return false;
    const double yuan = price.toDouble();
    return yuan >= 0.01 && yuan <= kMaxOrderYuan;
}

bool PayTool::isOrderComplete(const PayToolModel &model)
{
    return !model.order_num.isEmpty() && !model.order_name.isEmpty() && !model.order_price.isEmpty()
           && model.repeatedKeys.isEmpty();
}

bool PayTool::isOrderSafe(const PayToolModel &model)
{
    if (!isOrderComplete(model))
        return false;
    // Every value stands between quotes in a string of key="value" pairs
    // joined by "&": a quote, "&" or "=" inside one would let it write
    // pairs of its own into the signed order.
    for (const QString *value : {&model.order_description, &model.order_num, &model.order_name, &model.order_price}) {
        for (const QChar c : *value) {
            if (c == QLatin1Char('"') || c == QLatin1Char('&') || c == QLatin1Char('=') || c.category() == QChar::Other_Control)
                return false;
        }
    }
    return isOrderAmount(model.order_price);
}

QByteArray PayTool::signature(const QByteArray &data, const QString &keyFile)
{
    if (keyFile.isEmpty())
        return {};
    QFile file(keyFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray pem = file.readAll().trimmed();
    // A key kept as one line of Base64 (PKCS #8) gets its PEM frame back.
    if (!pem.startsWith("-----BEGIN")) {
        QByteArray framed = "-----BEGIN PRIVATE KEY-----\n";
        for (qsizetype at = 0; at < pem.size(); at += 64)
            framed += pem.mid(at, 64) + '\n';
        framed += "-----END PRIVATE KEY-----\n";
        pem = framed;
    }
    // The crypto module is loaded by the first order signed.
    CryptoKit *kit = CryptoKit::instance();
    const QByteArray out = kit ? kit->signSha1(pem, data) : QByteArray();
    pem.fill('\0');
    if (out.isEmpty())
        return {};
    return out.toBase64();
}

QString PayTool::signedOrderString(const QString &orderString, const QString &keyFile)
{
    const QByteArray base64 = signature(orderString.toUtf8(), keyFile);
    if (base64.isEmpty())
        return {};
    // Everything but letters, digits and "-._~" is escaped, which covers
    // "!*'();:@&=+$,/?%#[]" and the Base64 "+", "/" and "=".
    const QString escaped = QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(base64)));
    return orderString + QStringLiteral("&sign=\"") + escaped + QStringLiteral("\"&sign_type=\"RSA\"");
}

void PayTool::payZhiFuBaoWithModel(const PayToolModel &model)
{
    qCInfo(lcKit, "model.order_price %s", qPrintable(model.order_price));
    if (!isOrderSafe(model)) {
        qCWarning(lcKit, "Alipay: the order's trade number, subject or amount is missing, repeated or malformed; "
                         "the order is refused unsigned");
        report(2, kOrderRefused, Alipay);
        return;
    }
    const QString order = signedOrderString(alipayOrderString(model), privateKeyFile());
    if (order.isEmpty()) {
        qCWarning(lcKit, "Alipay: the order could not be signed (no usable private key)");
        report(2, QStringLiteral("支付失败"), Alipay);
        return;
    }
    QPointer<PayTool> self(this);
    qh::AlipayPayment::defaultService()->payOrder(order, alipayScheme(), [self](const QVariantMap &result) {
        if (!self)
            return;
        const qint64 status = QSNReplyEnvelope::integerValue(result.value(QStringLiteral("resultStatus")));
        switch (status) {
        case 9000:
            self->report(1, QStringLiteral("支付成功"), Alipay);
            break;
        case 6001:
            self->report(3, QStringLiteral("支付取消"), Alipay);
            break;
        case 4000:
        case 6002:
        case 8000:
            self->report(2, QString(), Alipay);
            break;
        default:
            self->report(2, QStringLiteral("支付失败"), Alipay);
            break;
        }
    });
}

void PayTool::sendPayWithModel(const PayToolModel &model)
{
    if (!isOrderComplete(model)) {
        qCWarning(lcKit, "WeChat Pay: the order lacks or repeats its trade number, subject or amount; not sent");
        report(2, kOrderRefused, WeChatPay);
        return;
    }
    qh::WeChatApi::registerApp(wechatPayAppId());
    QVariantMap request;
    request.insert(QStringLiteral("openID"), QString());
    request.insert(QStringLiteral("partnerId"), setting("pay/wechatPayMerchant"));
    request.insert(QStringLiteral("prepayId"), model.order_num);
    request.insert(QStringLiteral("nonceStr"), model.order_randomStr);
    request.insert(QStringLiteral("timeStamp"), QVariant::fromValue(quint32(model.order_time.toInt())));
    request.insert(QStringLiteral("package"), QStringLiteral("Sign=WXPay"));
    request.insert(QStringLiteral("sign"), model.order_sign);
    // The prepay id and the nonce make a payment request; neither is logged.
    qCInfo(lcKit, "WeChat Pay request: partner %s, timestamp %ld, package Sign=WXPay, sign %s",
           qPrintable(request.value(QStringLiteral("partnerId")).toString()), long(model.order_time.toInt()),
           model.order_sign.isEmpty() ? "not set" : "set");
    m_lastWeChatRequest = request;
    qh::WeChatPay::sendPayReq(request);
}
