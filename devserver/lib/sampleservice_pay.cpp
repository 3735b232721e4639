// QR codes (scan to log in, scan to check in), the wallet and the partner's
// payment pages, with a throw-away RSA key pair: the app signs Alipay orders
// with the private half (its file is named in the settings this server
// writes) and the notify route verifies every order with the public half.
#include "runfolder.h"
#include "sampleservice.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

namespace qh::dev {

namespace {

using PKey = std::shared_ptr<EVP_PKEY>;

// One check-in event a "qhact:" code may name. The id is compared with the scanned text, and the
// name is UTF-8 for display.
struct Activity {
    const char *id;
    const char *name;
};
// The fixed list of events qrScan accepts. Any other id is answered as an event that does not
// exist.
constexpr Activity kActivities[] = {{"2001", "青禾读者见面会"}, {"2002", "青禾晨跑打卡"}};

// Linear search of kActivities. An empty result is how qrScan detects an unknown or empty id.
QString activityName(const QString &id)
{
    for (const Activity &a : kActivities) {
        if (id == QLatin1String(a.id))
            return QString::fromUtf8(a.name);
    }
    return {};
}

// Wraps already built markup as a UTF-8 HTML reply with the default status.
Reply html(const QString &body)
{
    Reply reply;
    reply.contentType = "text/html; charset=utf-8";
    reply.body = body.toUtf8();
    return reply;
}

// Common shell of the wallet and pay pages. Only the title is escaped here; content goes in as
// markup, so callers escape their own values. The one-pass arg() leaves a "%2" inside the title as
// text.
QString page(const QString &title, const QString &content)
{
    return QStringLiteral(
               "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
               "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"><title>%1</title><style>"
               "body{margin:0;font-family:\"PingFang SC\",\"Noto Sans CJK SC\",\"WenQuanYi Micro Hei\",sans-serif;"
               "color:#333;background:#ebebf2}"
               ".card{background:#fff;margin:12px;border-radius:8px;padding:16px}"
               "h1{font-size:20px;margin:0 0 8px}.big{font-size:32px;color:#ee5558;margin:8px 0}"
               ".meta{color:#999;font-size:13px;line-height:1.8}"
               "a.btn{display:block;margin:12px 12px;padding:12px 0;border-radius:22px;text-align:center;"
               "text-decoration:none;font-size:16px}"
               ".ali{background:#1677ff;color:#fff}.wx{background:#07c160;color:#fff}"
               ".plain{border:1px solid #ccc;color:#666;background:#fff}"
               "</style></head><body>%2</body></html>")
        .arg(title.toHtmlEscaped(), content);
}

// Same escaping as toHtmlEscaped, used by the pay pages for the values they put into markup.
QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}

// Makes a fresh 1024-bit RSA pair on each call through EVP_PKEY_Q_keygen. The shared_ptr frees it
// with EVP_PKEY_free. A failed generation leaves it null, which registerPayHandlers and
// alipayNotify check.
PKey makeKeyPair()
{
    return PKey(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t(1024)), EVP_PKEY_free);
}

// Writes the private key as unencrypted PEM (no cipher, no passphrase), first into a memory BIO
// and then to the file. Any failed step returns false and may leave an empty file behind.
bool writePrivateKey(EVP_PKEY *key, const QString &file)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return false;
    char *data = nullptr;
    // data points into the BIO's own buffer, which stays valid until bio is freed on return.
    const long size = BIO_get_mem_data(bio.get(), &data);
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Narrowed to owner read and write before any key byte is written, so the key never sits in a
    // file with wider permissions.
    if (::fchmod(out.handle(), S_IRUSR | S_IWUSR) != 0)
        return false;
    // A short write counts as failure, and keyFile then stays empty.
    return out.write(data, size) == size;
}

// Checks an RSA signature over the SHA-1 digest of data, with the key's default padding. Only a
// return of 1 counts, so a mismatch (0) and an error (negative) both give false.
bool verify(EVP_PKEY *key, const QByteArray &data, const QByteArray &signature)
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    return ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha1(), nullptr, key) == 1
           && EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                               size_t(signature.size()), reinterpret_cast<const unsigned char *>(data.constData()),
                               size_t(data.size()))
                  == 1;
}

// key="value" pairs of an Alipay order string.
QHash<QString, QString> orderPairs(const QString &order)
{
    QHash<QString, QString> pairs;
    // A pair starts the text or follows "&"; its key is lowercase letters or underscores, and its
    // value is quoted with no quote inside. out_trade_no="QH1"&total_fee="6.00" gives two pairs.
    // An unquoted value or an uppercase key is skipped, and a repeated key keeps its last value.
    static const QRegularExpression pair(QStringLiteral("(?:^|&)([a-z_]+)=\"([^\"]*)\""));
    for (auto it = pair.globalMatch(order); it.hasNext();) {
        const auto match = it.next();
        pairs.insert(match.captured(1), match.captured(2));
    }
    return pairs;
}

// Percent-encodes everything but unreserved characters: a space becomes %20, and each UTF-8 byte
// of a Chinese character becomes its own %XX.
QString pct(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

// Payment state shared by the handlers below, created once by registerPayHandlers. resetPay
// empties the orders, login codes and check-ins but keeps the key, its file and the serial.
struct SampleService::PayState {
    // Found and removed by the next server when this one is killed.
    RunFolder keyDir;
    // Empty when the key could not be made or written. withPaySettings then writes an empty
    // setting.
    QString keyFile;
    // The one key pair of this server. The private half is written to keyFile for the app; the
    // whole key verifies notices.
    PKey key;
    struct Order {
        QString subject;
        QString body;
        QString fee;
        QString uid;
        QString paidBy; // "" until paid: "支付宝"
        qint64 time = 0;
    };
    // A QMap, so walletHome lists payments in trade-number order. Trade numbers hold the date and
    // then the padded serial.
    QMap<QString, Order> orders;       // by trade number
    QHash<QString, QString> loginCodes; // code id -> uid that confirmed ("" pending)
    // The size of an activity's inner map is the position a new check-in is told.
    QHash<QString, QHash<QString, qint64>> checkins; // activity id -> uid -> time
    // Counts pay pages. resetPay leaves it alone, so trade numbers and noncestr values do not
    // repeat within a run.
    quint64 serial = 0;
};

// The state and key are made only on the first call; later calls re-register the routes against
// the same state. The key file is written only when both the key and the run folder exist.
void SampleService::registerPayHandlers()
{
    if (!m_pay) {
        m_pay = std::make_shared<PayState>();
        m_pay->key = makeKeyPair();
        if (m_pay->key && m_pay->keyDir.isValid()) {
            const QString file = m_pay->keyDir.filePath(QStringLiteral("alipay-private.pem"));
            if (writePrivateKey(m_pay->key.get(), file))
                m_pay->keyFile = file;
        }
    }
    auto add = [this](const QString &route, Handler handler) { m_handlers.insert(route, std::move(handler)); };
    add(QStringLiteral("QR&a=scan"), [this](const RecordedRequest &r) { return qrScan(r); });
    add(QStringLiteral("User&a=qrdologin"), [this](const RecordedRequest &r) { return qrDoLogin(r); });
    add(QStringLiteral("Wallet&a=index"), [this](const RecordedRequest &r) { return walletIndex(r); });
    add(QStringLiteral("/wallet/"), [this](const RecordedRequest &r) { return walletHome(r); });
    add(QStringLiteral("/api.php"), [this](const RecordedRequest &r) { return partnerPayPage(r); });
    add(QStringLiteral("/payment/alipay/appnotify"), [this](const RecordedRequest &r) { return alipayNotify(r); });
}

// Does nothing before registerPayHandlers has run.
void SampleService::resetPay()
{
    if (!m_pay)
        return;
    m_pay->orders.clear();
    m_pay->loginCodes.clear();
    m_pay->checkins.clear();
}

QString SampleService::payPrivateKeyFile() const
{
    return m_pay ? m_pay->keyFile : QString();
}

// Rewrites every line starting with alipayPrivateKeyFile= to name this server's key file, e.g.
// "alipayPrivateKeyFile=old.pem" becomes the run folder's alipay-private.pem path. Text without
// such a line comes back unchanged, since no line is added.
QString SampleService::withPaySettings(const QString &ini) const
{
    QString out = ini;
    static const QRegularExpression line(QStringLiteral("(?m)^alipayPrivateKeyFile=.*$"));
    out.replace(line, QStringLiteral("alipayPrivateKeyFile=") + payPrivateKeyFile());
    return out;
}

// Codes: "qhlogin:<id>" asks to log a computer in, "qhact:<id>" checks the
// reader in at an event; anything else is not one of ours.
Reply SampleService::qrScan(const RecordedRequest &request)
{
    // Trimmed, so a code with surrounding spaces or a trailing newline still matches its prefix.
    const QString code = param(request, QStringLiteral("qrdata")).trimmed();
    // Must be longer than the 8 characters of "qhlogin:", so a bare prefix is not a login code and
    // ends up unrecognised. This branch needs no session.
    if (code.startsWith(QLatin1String("qhlogin:")) && code.size() > 8) {
        const QString id = code.mid(8);
        // Scanning again keeps an existing entry, so a code a reader already confirmed stays
        // confirmed.
        if (!m_pay->loginCodes.contains(id))
            m_pay->loginCodes.insert(id, QString());
        QJsonObject data{{QStringLiteral("type"), QStringLiteral("login")},
                         {QStringLiteral("url"), m_base + QStringLiteral("/static/qrlogin.html?code=") + pct(id)},
                         {QStringLiteral("menushare"), 0},
                         {QStringLiteral("jsbridge"), 1},
                         {QStringLiteral("nativepay"), 0}};
        return content(data, QStringLiteral("扫描成功"));
    }
    // The event's existence is checked before the session, so an unknown event is reported even to
    // a reader who is not logged in.
    if (code.startsWith(QLatin1String("qhact:"))) {
        const QString id = code.mid(6);
        const QString name = activityName(id);
        if (name.isEmpty())
            return content(QJsonObject{{QStringLiteral("type"), QStringLiteral("act")}, {QStringLiteral("tpl"), QStringLiteral("msg2")}},
                           QStringLiteral("签到活动不存在或已结束"));
        const User *user = userFor(request);
        if (!user)
            return content(QJsonValue::Null, QStringLiteral("请先登录后再扫码签到"));
        // operator[] creates the event's map on first use. It is reached only for known events and
        // logged-in readers.
        auto &seen = m_pay->checkins[id];
        if (seen.contains(user->uid)) {
            // A second scan reports the local time of the first check-in and does not count again.
            const QString when = QDateTime::fromSecsSinceEpoch(seen.value(user->uid)).toString(QStringLiteral("MM-dd HH:mm"));
            return content(QJsonObject{{QStringLiteral("type"), QStringLiteral("act")}, {QStringLiteral("tpl"), QStringLiteral("msg")}},
                           QStringLiteral("您已于 %1 在「%2」签到").arg(when, name));
        }
        seen.insert(user->uid, QDateTime::currentSecsSinceEpoch());
        // seen.size() is taken after the insert, so the first reader hears position 1 and the
        // second hears 2.
        return content(QJsonObject{{QStringLiteral("type"), QStringLiteral("act")}, {QStringLiteral("tpl"), QStringLiteral("msg1")}},
                       QStringLiteral("「%1」签到成功，第 %2 位").arg(name).arg(seen.size()));
    }
    return content(QJsonValue::Null, QStringLiteral("无法识别的二维码"));
}

Reply SampleService::qrDoLogin(const RecordedRequest &request)
{
    const User *user = userFor(request);
    if (!user)
        return content(QJsonValue::Null, QStringLiteral("请先登录"), kNeedLogin);
    const QString code = param(request, QStringLiteral("qrdata")).trimmed();
    // Only the "qhlogin:" form yields an id. An id never scanned, or cleared by resetPay, is
    // answered as expired.
    const QString id = code.startsWith(QLatin1String("qhlogin:")) ? code.mid(8) : QString();
    if (id.isEmpty() || !m_pay->loginCodes.contains(id))
        return content(QJsonValue::Null, QStringLiteral("二维码已失效，请刷新后重试"), 1);
    // Each code confirms one reader only. A second confirm, even by the same reader, is refused.
    if (!m_pay->loginCodes.value(id).isEmpty())
        return content(QJsonValue::Null, QStringLiteral("该二维码已使用"), 1);
    m_pay->loginCodes.insert(id, user->uid);
    return content(QJsonObject{{QStringLiteral("close"), 1}}, QStringLiteral("登录成功"));
}

Reply SampleService::walletIndex(const RecordedRequest &request)
{
    const User *user = userFor(request);
    if (!user)
        return content(QJsonValue::Null, QStringLiteral("请先登录"), kNeedLogin);
    // Only logged-in readers get the wallet address; walletHome itself checks no session.
    return content(QJsonObject{{QStringLiteral("url"), m_base + QStringLiteral("/wallet/")}});
}

Reply SampleService::walletHome(const RecordedRequest &request)
{
    // What the wallet knows of the reader comes from the app's cookies.
    QHash<QString, QString> cookies;
    // Splits the Cookie header on ";" and takes the text before the first "=" as the name. Parts
    // without a name are skipped, and a repeated name keeps its last value.
    for (const QByteArray &part : request.headers.value("cookie").split(';')) {
        const qsizetype eq = part.indexOf('=');
        if (eq > 0)
            cookies.insert(QString::fromUtf8(part.left(eq).trimmed()), QString::fromUtf8(part.mid(eq + 1).trimmed()));
    }
    double spent = 0;
    QString rows;
    // Every paid order is listed and counted, whatever uid it was placed for. Unpaid ones are
    // skipped.
    for (auto it = m_pay->orders.cbegin(); it != m_pay->orders.cend(); ++it) {
        if (it->paidBy.isEmpty())
            continue;
        spent += it->fee.toDouble();
        rows += QStringLiteral("<div class=\"meta\">%1 %2 -¥ %3（%4）</div>")
                    .arg(QDateTime::fromSecsSinceEpoch(it->time).toString(QStringLiteral("MM-dd HH:mm")), esc(it->subject),
                         esc(it->fee), esc(it->paidBy));
    }
    if (rows.isEmpty())
        rows = QStringLiteral("<div class=\"meta\">本次运行还没有付款</div>");
    const QString device = cookies.value(QStringLiteral("device"));
    // The balance shown is 128.50 minus the paid fees: after one 6.00 payment it reads 122.50. The
    // access-token cookie is reported only as present or absent, never by value.
    const QString body =
        QStringLiteral("<div class=\"card\"><h1>我的钱包</h1><div class=\"meta\">可用余额（元）</div>"
                       "<div class=\"big\">%1</div><div class=\"meta\">设备：%2 · 版本：%3 · 钱包令牌：%4</div></div>"
                       "<div class=\"card\"><h1>最近付款</h1>%5</div>"
                       "<a class=\"btn plain\" href=\"%6/wallet/mlist\">交易明细</a>"
                       "<a class=\"btn plain\" href=\"%6/wallet/mmanage\">账号设置</a>")
            .arg(QString::number(128.50 - spent, 'f', 2), device.isEmpty() ? QStringLiteral("未知") : esc(device),
                 esc(cookies.value(QStringLiteral("version"), QStringLiteral("未知"))),
                 cookies.contains(QStringLiteral("zraccesstoken")) ? QStringLiteral("已带上") : QStringLiteral("未带上"),
                 rows, m_base);
    return html(page(QStringLiteral("我的钱包"), body));
}

// The partner's pay page for one new order ("api.php?m=Zorfipay&a=index").
Reply SampleService::partnerPayPage(const RecordedRequest &request)
{
    // Trade number: "QH", eight date digits, then the serial padded to four digits; the third pay
    // page of a run ends in 0003.
    const QString tradeNo = QStringLiteral("QH%1%2")
                                .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd")))
                                .arg(++m_pay->serial, 4, 10, QLatin1Char('0'));
    // Each visit makes a new unpaid 6.00 order. Its uid comes from the request and may be empty.
    PayState::Order order;
    order.subject = QStringLiteral("赞赏作者");
    order.body = QStringLiteral("青禾号文章赞赏 1 次");
    order.fee = QStringLiteral("6.00");
    order.uid = param(request, QStringLiteral("uid"));
    m_pay->orders.insert(tradeNo, order);

    // This link's sign field is the hex of qHash(tradeNo) in Base64, not the RSA signature that
    // alipayNotify checks. The fee goes in unencoded because it holds only digits and a dot.
    const QString alipay = m_base + QStringLiteral("/payment/alipay/pay?trade_no=") + tradeNo + QStringLiteral("&subject=")
                           + pct(order.subject) + QStringLiteral("&body=") + pct(order.body)
                           + QStringLiteral("&total_fee=") + order.fee + QStringLiteral("&sign=")
                           + QString::fromLatin1(QByteArray::number(qHash(tradeNo), 16).toBase64());
    // Turned into compact JSON, then percent-encoded as a whole into paramestr.
    const QJsonObject params{{QStringLiteral("prepayid"), QStringLiteral("wx") + tradeNo},
                             {QStringLiteral("noncestr"), QStringLiteral("n%1").arg(m_pay->serial)},
                             {QStringLiteral("timestamp"), QString::number(QDateTime::currentSecsSinceEpoch())},
                             {QStringLiteral("sign"), QStringLiteral("C380BEC2BFD727A4B6845133519F3AD6")}};
    const QString wechat = m_base + QStringLiteral("/payment/wxpay/apppay?subject=") + pct(order.subject)
                           + QStringLiteral("&body=") + pct(order.body) + QStringLiteral("&total_fee=") + order.fee
                           + QStringLiteral("&paramestr=")
                           + pct(QString::fromUtf8(QJsonDocument(params).toJson(QJsonDocument::Compact)));
    // The links are escaped because they contain "&", which must be written as "&amp;" inside an
    // attribute.
    const QString body = QStringLiteral("<div class=\"card\"><h1>%1</h1><div class=\"meta\">%2<br>订单号：%3</div>"
                                        "<div class=\"big\">¥ %4</div></div>"
                                        "<a class=\"btn ali\" href=\"%5\">支付宝支付</a>"
                                        "<a class=\"btn wx\" href=\"%6\">微信支付</a>"
                                        "<a class=\"btn plain\" href=\"%7/mpay/closePage\">关闭</a>")
                             .arg(esc(order.subject), esc(order.body), tradeNo, order.fee, esc(alipay), esc(wechat), m_base);
    return html(page(QStringLiteral("收银台"), body));
}

// The Alipay side's notice: the signed order string in "order".
Reply SampleService::alipayNotify(const RecordedRequest &request)
{
    // Every outcome is a JSON body with resultStatus and memo under the default HTTP status. Here
    // 9000 means paid and 4000 means refused.
    const auto answer = [](const QString &status, const QString &memo) {
        Reply reply;
        reply.body = QJsonDocument(QJsonObject{{QStringLiteral("resultStatus"), status}, {QStringLiteral("memo"), memo}})
                         .toJson(QJsonDocument::Compact);
        return reply;
    };
    const QString order = param(request, QStringLiteral("order"));
    // The text before the first &sign=" is what was signed; the sign and sign_type pairs are read
    // from the rest, so sign_type must follow sign. Example:
    // out_trade_no="QH…0001"&total_fee="6.00"&sign="…"&sign_type="RSA".
    const qsizetype at = order.indexOf(QLatin1String("&sign=\""));
    // Without a key nothing can be verified, so every notice is refused.
    if (at < 0 || !m_pay->key)
        return answer(QStringLiteral("4000"), QStringLiteral("订单未签名"));
    const QString signedPart = order.left(at);
    const QHash<QString, QString> tail = orderPairs(order.mid(at));
    // The signature is percent-decoded, then Base64-decoded with errors aborting, so malformed
    // Base64 gives an empty array and is refused.
    const QByteArray signature =
        QByteArray::fromBase64(QByteArray::fromPercentEncoding(tail.value(QStringLiteral("sign")).toLatin1()),
                               QByteArray::AbortOnBase64DecodingErrors);
    if (tail.value(QStringLiteral("sign_type")) != QLatin1String("RSA") || signature.isEmpty()
        || !verify(m_pay->key.get(), signedPart.toUtf8(), signature))
        return answer(QStringLiteral("4000"), QStringLiteral("签名验证失败"));
    const QHash<QString, QString> pairs = orderPairs(signedPart);
    const QString tradeNo = pairs.value(QStringLiteral("out_trade_no"));
    auto it = m_pay->orders.find(tradeNo);
    // The fee must match as text: "6" is refused against an order of "6.00". An unknown trade
    // number is refused the same way.
    if (it == m_pay->orders.end() || pairs.value(QStringLiteral("total_fee")) != it->fee)
        return answer(QStringLiteral("4000"), QStringLiteral("订单信息错误"));
    // A notice for an order already paid is refused and changes nothing.
    if (!it->paidBy.isEmpty())
        return answer(QStringLiteral("4000"), QStringLiteral("订单已支付"));
    // From now on walletHome lists this order and subtracts its fee.
    it->paidBy = QStringLiteral("支付宝");
    it->time = QDateTime::currentSecsSinceEpoch();
    return answer(QStringLiteral("9000"), QStringLiteral("支付成功"));
}

} // namespace qh::dev
