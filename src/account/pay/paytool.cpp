#include "account/pay/paytool.h"

#include "core/cryptokit.h"
#include "core/qsnreplyenvelope.h"
#include "platform/base/appconfig.h"
#include "platform/base/logging.h"
#include "platform/kits/partnerapps.h"
#include "platform/kits/paystandins.h"
#include "platform/widgets/webpage.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

namespace {

QString setting(const char *key)
{
    return qh::AppConfig::instance().value(QLatin1String(key));
}

const QString kOrderRefused = QStringLiteral("订单信息有误，无法支付");
const QString kStrayEscape = QStringLiteral("a \"%\" in the link starts no escape");

struct QueryItem
{
    QString key;
    QString value;
    // False when the value's bytes are not UTF-8: no text to read.
    bool valueIsText = true;
    // Where the value starts in the query, as it stands in the link.
    qsizetype valueAt = 0;
};

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isEscape(const QByteArray &bytes, qsizetype at)
{
    return at + 2 < bytes.size() && bytes.at(at) == '%' && isHexDigit(bytes.at(at + 1)) && isHexDigit(bytes.at(at + 2));
}

// One key or value as a form reader reads it: "+" is a space where
// `plusIsSpace`, then each "%" with two hexadecimal digits is the byte they
// give, read once ("%2541" is the text "%41"), and the bytes are read as
// UTF-8. False when they are not UTF-8: readers drop or replace such bytes
// each their own way. (A "%" that starts no escape never gets here: the
// whole link is refused first.)
bool decodePart(QStringView part, bool plusIsSpace, QString *out)
{
    const QByteArray raw = part.toUtf8();
    QByteArray bytes;
    bytes.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (isEscape(raw, i)) {
            bytes += char(QByteArray::fromHex(raw.mid(i + 1, 2)).at(0));
            i += 2;
        } else {
            bytes += plusIsSpace && raw.at(i) == '+' ? ' ' : raw.at(i);
        }
    }
    // Stateless: a sequence cut off at the end is an error, not held back
    // for more. A byte order mark at the start is text, not a marker.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = utf8(bytes);
    if (utf8.hasError())
        return false;
    *out = text.isNull() ? QStringLiteral("") : text;
    return true;
}

// The query of `link`: the text after its first "?", up to a "#" (the
// fragment is no part of the query to a URL reader, and the pay page hands
// over its links as a URL gives them, every "#" of the query escaped).
QString queryOf(const QString &link)
{
    const QString query = link.mid(link.indexOf(QLatin1Char('?')) + 1);
    return query.left(query.indexOf(QLatin1Char('#')));
}

// `query` as a form reader reads it: split on "&" (empty items skipped),
// each item at its first "=" (a value keeps any later "="; an item without
// one is a key with an empty value), then key and value each decoded once.
// Whether "+" is a space is the link kind's rule: in keys after
// `plusInKeys`, in a value after `plusInValueOf` its key. An item whose key
// is not UTF-8 names no key of an order and is left out.
QList<QueryItem> readForm(const QString &query, bool plusInKeys, const std::function<bool(const QString &)> &plusInValueOf)
{
    QList<QueryItem> items;
    for (qsizetype start = 0; start <= query.size();) {
        qsizetype end = query.indexOf(QLatin1Char('&'), start);
        if (end < 0)
            end = query.size();
        const QStringView item = QStringView(query).mid(start, end - start);
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        QueryItem read;
        if (!item.isEmpty() && decodePart(equals < 0 ? item : item.left(equals), plusInKeys, &read.key)) {
            read.valueAt = equals < 0 ? end : start + equals + 1;
            read.valueIsText = decodePart(equals < 0 ? QStringView() : item.mid(equals + 1), plusInValueOf(read.key),
                                          &read.value);
            items.append(read);
        }
        start = end + 1;
    }
    return items;
}

// Whether `value` holds, after a "&", an item that names one of `keys`: a
// reader that decodes the link before it splits it reads that key there.
bool smugglesKey(const QString &value, const QStringList &keys, bool plusInKeys)
{
    const QStringList pieces = value.split(QLatin1Char('&'));
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QString &piece = pieces.at(i);
        const qsizetype equals = piece.indexOf(QLatin1Char('='));
        const QString raw = equals < 0 ? piece : piece.left(equals);
        QString key;
        if (keys.contains(raw) || (decodePart(raw, plusInKeys, &key) && keys.contains(key)))
            return true;
    }
    return false;
}

// The values of the order's keys among `items`, each after decoding, so
// that every spelling of a key counts as that key. What the reading cannot
// settle gives none and says why: a key given twice (one reader takes the
// first value, another the last), a value of the order that is not text,
// and a key of the order smuggled into any value. Keys in `ruled` have a
// rule of their own for their value: neither counted nor read here.
QHash<QString, QString> orderValues(const QList<QueryItem> &items, const QStringList &keys, const QStringList &ruled,
                                    bool plusInKeys, QString *why)
{
    for (const QueryItem &item : items) {
        if (smugglesKey(item.value, keys, plusInKeys)) {
            *why = QStringLiteral("a value holds another key of the order after a \"&\"");
            return {};
        }
    }
    QHash<QString, QString> values;
    for (const QueryItem &item : items) {
        if (!keys.contains(item.key) || ruled.contains(item.key))
            continue;
        if (!item.valueIsText) {
            *why = QStringLiteral("the value of \"%1\" is not UTF-8 text").arg(item.key);
            return {};
        }
        if (values.contains(item.key)) {
            *why = QStringLiteral("\"%1\" is given more than once").arg(item.key);
            return {};
        }
        values.insert(item.key, item.value);
    }
    return values;
}

// The members of the WeChat order object ("paramestr"), a flat JSON object
// of texts and whole numbers: {"prepayid":"wx1","timestamp":1700000000}.
// Read here, not through QJsonObject, which silently keeps one of two
// members of the same name. Only the plain form is taken (no escapes, no
// "," in a text, no nesting, whole numbers that a double holds exactly):
// where JSON readers part ways (one member twice, big numbers) or what the
// order's own values never need, the object is not read.
bool readOrderObject(const QString &text, QList<QueryItem> *members)
{
    static const QRegularExpression member(QRegularExpression::anchoredPattern(QStringLiteral(
        "[ \\t\\r\\n]*\"([^\"\\\\\\x00-\\x1f]*)\"[ \\t\\r\\n]*:[ \\t\\r\\n]*"
        "(?:\"([^\"\\\\\\x00-\\x1f]*)\"|(0|[1-9][0-9]{0,14}))[ \\t\\r\\n]*")));
    static const QRegularExpression object(QRegularExpression::anchoredPattern(
        QStringLiteral("[ \\t\\r\\n]*\\{(.*)\\}[ \\t\\r\\n]*")),
                                           QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch whole = object.match(text);
    if (!whole.hasMatch())
        return false;
    const QString inner = whole.captured(1);
    static const QRegularExpression blank(QRegularExpression::anchoredPattern(QStringLiteral("[ \\t\\r\\n]*")));
    if (blank.match(inner).hasMatch())
        return true;
    for (const QString &part : inner.split(QLatin1Char(','))) {
        const QRegularExpressionMatch m = member.match(part);
        if (!m.hasMatch())
            return false;
        const QString value = m.capturedStart(3) >= 0 ? m.captured(3) : m.captured(2);
        members->append({m.captured(1), value.isNull() ? QStringLiteral("") : value});
    }
    return true;
}

} // namespace

// --- PayToolModel -------------------------------------------------------------

QString PayToolModel::decodeFromPercentEscapeString(const QString &text)
{
    QString plus = text;
    plus.replace(QLatin1Char('+'), QLatin1Char(' '));
    const QByteArray bytes = QByteArray::fromPercentEncoding(plus.toUtf8());
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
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

PayToolModel PayToolModel::payZhiFuBaoModelWithUrl(const QUrl &url)
{
    if (const std::optional<QString> link = qh::askedLink(url))
        return payZhiFuBaoModelWithUrl(*link);
    PayToolModel model;
    model.readError = kStrayEscape;
    return model;
}

PayToolModel PayToolModel::payWeiXinModelWithUrl(const QUrl &url)
{
    if (const std::optional<QString> link = qh::askedLink(url))
        return payWeiXinModelWithUrl(*link);
    PayToolModel model;
    model.readError = kStrayEscape;
    return model;
}

void PayToolModel::initPayZhiFuBaoModelWithUrl(const QString &url)
{
    if (!url.contains(QLatin1Char('?')))
        return;
    const QString sign = QStringLiteral("sign");
    const QStringList keys{QStringLiteral("trade_no"), QStringLiteral("subject"), QStringLiteral("body"),
                           QStringLiteral("total_fee"), sign};
    const QString query = queryOf(url);
    if (qh::hasStrayEscape(query)) {
        readError = kStrayEscape;
        return;
    }
    // The wallet writes "+" for a space in the order's texts; a trade
    // number or an amount keeps it as it stands.
    const QList<QueryItem> items = readForm(query, false, [](const QString &key) {
        return key == QLatin1String("subject") || key == QLatin1String("body");
    });
    const QHash<QString, QString> values = orderValues(items, keys, {sign}, false, &readError);
    if (!readError.isEmpty())
        return;
    const auto value = [&](const char *key) { return values.value(QLatin1String(key)); };
    order_num = value("trade_no");
    order_name = value("subject");
    order_description = value("body");
    order_price = value("total_fee");
    // The signature is the rest of the link from the first "sign" on, as it
    // stands (its Base64 "+", "/" and "=" too). The payment signs an order
    // string of its own and does not use it.
    for (const QueryItem &item : items) {
        if (item.key == sign) {
            order_sign = query.mid(item.valueAt);
            break;
        }
    }
}

void PayToolModel::initPayWeiXinModelWithUrl(const QString &url)
{
    if (!url.contains(QLatin1Char('?')))
        return;
    const QStringList keys{QStringLiteral("prepayid"), QStringLiteral("subject"), QStringLiteral("body"),
                           QStringLiteral("total_fee"), QStringLiteral("sign"), QStringLiteral("noncestr"),
                           QStringLiteral("timestamp"), QStringLiteral("paramestr")};
    const QString query = queryOf(url);
    if (qh::hasStrayEscape(query)) {
        readError = kStrayEscape;
        return;
    }
    // The whole WeChat Pay link is form text: "+" is a space throughout.
    const QList<QueryItem> items = readForm(query, true, [](const QString &) { return true; });
    // The order's values stand in the query or in its order object; a key
    // in both counts twice.
    QList<QueryItem> all;
    for (const QueryItem &item : items) {
        all.append(item);
        if (item.key == QLatin1String("paramestr") && (!item.valueIsText || !readOrderObject(item.value, &all))) {
            readError = QStringLiteral("\"paramestr\" is not a plain JSON object");
            return;
        }
    }
    const QHash<QString, QString> values = orderValues(all, keys, {}, true, &readError);
    if (!readError.isEmpty())
        return;
    const auto value = [&](const char *key) { return values.value(QLatin1String(key)); };
    order_num = value("prepayid");
    order_name = value("subject");
    order_description = value("body");
    order_price = value("total_fee");
    order_sign = value("sign");
    order_randomStr = value("noncestr");
    order_time = value("timestamp");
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
    return model.readError.isEmpty() && !model.order_num.isEmpty() && !model.order_name.isEmpty()
           && !model.order_price.isEmpty();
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
        qCWarning(lcKit, "Alipay: the order is refused unsigned: %s",
                  model.readError.isEmpty() ? "its trade number, subject or amount is missing or malformed"
                                            : qPrintable(model.readError));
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
        qCWarning(lcKit, "WeChat Pay: the order is not sent: %s",
                  model.readError.isEmpty() ? "it lacks its prepay id, subject or amount" : qPrintable(model.readError));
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
