// Pay links are read the way a standard query reader reads them: what the
// tool signs (Alipay) or sends (WeChat Pay) is what QUrlQuery, fully
// decoded, reads from the same link, or there is no order. Hand-picked
// hostile links with their outcome for each wallet, then many links made
// from a fixed seed, each checked against QUrlQuery.

#include "account/pay/paytool.h"
#include "platform/base/appconfig.h"
#include "platform/kits/partnerapps.h"
#include "platform/kits/paystandins.h"
#include "shell/shelltestfixture.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMultiHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QUrlQuery>

namespace {

const QString kRefused = QStringLiteral("订单信息有误，无法支付");
const QString kNone = QStringLiteral("<none>");

class Receiver : public QObject, public PayToolDelegate
{
public:
    QList<std::pair<int, QString>> reports;
    void payToolPayState(int state, const QString &message, int) override { reports.append({state, message}); }
};

QString pct(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The key="value" pairs of a signed Alipay order. Signed values hold no
// quote, so the split is exact.
QHash<QString, QString> orderPairs(const QString &order)
{
    static const QRegularExpression pair(QStringLiteral("(?:^|&)([a-z_]+)=\"([^\"]*)\""));
    QHash<QString, QString> pairs;
    for (auto it = pair.globalMatch(order); it.hasNext();) {
        const auto match = it.next();
        pairs.insert(match.captured(1), match.captured(2));
    }
    return pairs;
}

QString queryOf(const QString &link)
{
    return link.mid(link.indexOf(QLatin1Char('?')) + 1);
}

// What QUrlQuery reads from an Alipay link that was signed as `order`; an
// empty text when they agree.
QString alipayDisagreement(const QString &link, const QString &order)
{
    const QUrlQuery query(queryOf(link));
    const QHash<QString, QString> pairs = orderPairs(order);
    const QList<std::pair<QString, QString>> fields{{QStringLiteral("trade_no"), QStringLiteral("out_trade_no")},
                                                   {QStringLiteral("subject"), QStringLiteral("subject")},
                                                   {QStringLiteral("body"), QStringLiteral("body")},
                                                   {QStringLiteral("total_fee"), QStringLiteral("total_fee")}};
    for (const auto &[key, orderKey] : fields) {
        const QStringList read = query.allQueryItemValues(key, QUrl::FullyDecoded);
        const bool optional = key == QLatin1String("body");
        if (read.size() > 1 || (read.isEmpty() && !optional))
            return QStringLiteral("%1 signed, but QUrlQuery reads \"%2\" %3 times in %4")
                .arg(order, key, QString::number(read.size()), link);
        if (read.isEmpty() ? pairs.contains(orderKey) : pairs.value(orderKey, kNone) != read.first())
            return QStringLiteral("%1 signed \"%2\" as \"%3\", QUrlQuery reads \"%4\" in %5")
                .arg(orderKey, key, pairs.value(orderKey, kNone), read.value(0, kNone), link);
    }
    return {};
}

// Every value QUrlQuery reads for the WeChat order's keys, from the query
// and from the order object ("paramestr", read by Qt's JSON reader).
QMultiHash<QString, QString> weChatReading(const QString &link, QString *error)
{
    QMultiHash<QString, QString> values;
    const QUrlQuery query(queryOf(link));
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        values.insert(key, value);
        if (key != QLatin1String("paramestr"))
            continue;
        const QJsonDocument object = QJsonDocument::fromJson(value.toUtf8());
        if (!object.isObject()) {
            *error = QStringLiteral("sent, but \"paramestr\" is no JSON object to Qt's reader in ") + link;
            return {};
        }
        const QJsonObject members = object.object();
        for (auto it = members.begin(); it != members.end(); ++it)
            values.insert(it.key(), it->isString() ? it->toString() : QString::number(it->toInteger()));
    }
    return values;
}

QString weChatDisagreement(const QString &link, const QVariantMap &request)
{
    QString error;
    const QMultiHash<QString, QString> read = weChatReading(link, &error);
    if (!error.isEmpty())
        return error;
    for (const char *key : {"prepayid", "subject", "body", "total_fee", "sign", "noncestr", "timestamp", "paramestr"}) {
        const qsizetype count = read.count(QLatin1String(key));
        if (count > 1)
            return QStringLiteral("sent, but QUrlQuery and JSON read \"%1\" %2 times in %3")
                .arg(QLatin1String(key), QString::number(count), link);
    }
    for (const char *key : {"prepayid", "subject", "total_fee"}) {
        if (read.value(QLatin1String(key)).isEmpty())
            return QStringLiteral("sent without \"%1\" in %2").arg(QLatin1String(key), link);
    }
    const QList<std::pair<QString, QString>> fields{{QStringLiteral("prepayId"), QStringLiteral("prepayid")},
                                                   {QStringLiteral("nonceStr"), QStringLiteral("noncestr")},
                                                   {QStringLiteral("sign"), QStringLiteral("sign")}};
    for (const auto &[field, key] : fields) {
        if (request.value(field).toString() != read.value(key))
            return QStringLiteral("%1 sent as \"%2\", the link reads \"%3\" in %4")
                .arg(field, request.value(field).toString(), read.value(key), link);
    }
    const quint32 time = quint32(read.value(QStringLiteral("timestamp")).toInt());
    if (request.value(QStringLiteral("timeStamp")).toUInt() != time)
        return QStringLiteral("timeStamp sent as %1, the link reads %2 in %3")
            .arg(QString::number(request.value(QStringLiteral("timeStamp")).toUInt()), QString::number(time), link);
    return {};
}

// Pay links from a fixed seed: mostly the order's keys with sound values,
// and among them every trick a page could play: a value with its own "=",
// escaped spellings of a key, bare keys, a key twice, "+" and "%2B", "%26"
// and "%3D" inside values, empty values, broken escapes, bytes that are
// not UTF-8, a fragment; for WeChat Pay also order objects with spaces,
// numbers, members twice, escapes, "," inside a text, encoded twice or not
// at all.
class LinkMaker
{
public:
    LinkMaker(quint32 seed, bool weChat)
        : m_random(seed)
        , m_weChat(weChat)
    {
    }

    QString next()
    {
        QStringList items;
        const QStringList required = m_weChat ? QStringList{"subject", "total_fee"}
                                              : QStringList{"trade_no", "subject", "total_fee"};
        const QStringList optional = m_weChat ? QStringList{"body"} : QStringList{"body", "sign"};
        const QStringList inObject{"prepayid", "noncestr", "timestamp", "sign"};
        for (const QString &key : required) {
            if (chance(88))
                items << item(key);
        }
        for (const QString &key : optional) {
            if (chance(40))
                items << item(key);
        }
        if (m_weChat) {
            QStringList members;
            for (const QString &key : inObject) {
                if (chance(15))
                    items << item(key); // in the query instead
                else if (chance(92))
                    members << key;
            }
            if (chance(95))
                items << QStringLiteral("paramestr=") + orderObject(members);
        }
        const QStringList noise = required + optional + QStringList{"x", "sign_type", "", "paramestr", "prepayid"};
        for (int extra = pick(4) - 1; extra > 0; --extra)
            items << item(noise.at(pick(int(noise.size()))));
        for (qsizetype i = items.size() - 1; i > 0; --i)
            items.swapItemsAt(i, pick(int(i + 1)));
        if (chance(4))
            items.insert(pick(int(items.size() + 1)), QString()); // "&&"
        QString link = m_weChat ? QStringLiteral("http://h/payment/wxpay/apppay") : QStringLiteral("http://h/payment/alipay/pay");
        if (!chance(1))
            link += QLatin1Char('?');
        link += items.join(QLatin1Char('&'));
        if (chance(2))
            link += QStringLiteral("#top");
        return link;
    }

private:
    int pick(int n) { return int(m_random.bounded(n)); }
    bool chance(int percent) { return pick(100) < percent; }
    QString oneOf(const QStringList &list) { return list.at(pick(int(list.size()))); }

    QString spelling(const QString &key)
    {
        if (key.isEmpty() || !chance(20))
            return key;
        switch (pick(6)) {
        case 0: // "%74rade_no"
            return QStringLiteral("%%1").arg(int(key.at(0).unicode()), 2, 16, QLatin1Char('0')) + key.mid(1);
        case 1: { // every letter escaped
            QString out;
            for (const QChar c : key)
                out += QStringLiteral("%%1").arg(int(c.unicode()), 2, 16, QLatin1Char('0')).toUpper();
            return out;
        }
        case 2:
            return QString(key).replace(QLatin1Char('_'), QLatin1String("%5F"));
        case 3: // another key to every reader
            return key.at(0).toUpper() + key.mid(1);
        case 4:
            return key + QStringLiteral("%20");
        default:
            return key + QLatin1Char('+');
        }
    }

    QString soundValue(const QString &key)
    {
        if (key == QLatin1String("total_fee"))
            return oneOf({"6.00", "0.01", "12", "100000.00", "6.5"});
        if (key == QLatin1String("subject") || key == QLatin1String("body"))
            return oneOf({"%E8%B5%9E%E8%B5%8F", "S", "%E9%9D%92%E7%A6%BE%E5%8F%B7%20%E4%BD%9C%E8%80%85", "Title"});
        if (key == QLatin1String("timestamp"))
            return oneOf({"1700000000", "1", "0"});
        if (key == QLatin1String("sign"))
            return oneOf({"C380BEC2BFD7", "ab%2Bc%3D%3D", "s=="});
        return oneOf({"T1", "QH202406110001", "wx1", "A1b2", "n1"});
    }

    QString value(const QString &key)
    {
        if (chance(70))
            return soundValue(key);
        return oneOf({"A=B", "x%26trade_no%3DEVIL", "x%26prepayid%3DEVIL", "x%26total_fee%3D0.01", "a+b", "a%2Bb",
                      "%zz", "%", "%4", "%FF", "%E8%B5", "%C0%80", "%ED%A0%80", "", "%2525", "%2541", QStringLiteral("赞"),
                      "%22", "a%0Ab", "a?b", "%3D", "%26", "EVIL", "%EF%BB%BFx", "6.00%20", "%E8%B5%9E", "%25E8%25B5%259E",
                      "%7B%7D"});
    }

    QString item(const QString &key)
    {
        if (chance(7))
            return spelling(key); // bare
        return spelling(key) + QLatin1Char('=') + value(key);
    }

    QString orderObject(QStringList members)
    {
        if (chance(4) && !members.isEmpty())
            members << members.at(pick(int(members.size()))); // a member twice
        const auto space = [this] { return chance(10) ? QStringLiteral(" ") : QString(); };
        QStringList parts;
        for (const QString &key : std::as_const(members)) {
            QString text;
            if (key == QLatin1String("timestamp") && chance(30)) {
                text = oneOf({"1700000000", "0", "12345678901234567", "-5", "1.5"});
            } else {
                const QString v = chance(80) ? oneOf({"wx1", "n1", "1700000000", "S1", "QH202406110001"})
                                             : oneOf({"", "a,b", "a:b", "a\\\"b", "\\u0041", "a b", QStringLiteral("赞"),
                                                      "a&b", "a=b", "a+b", "a%41", "{}"});
                text = QLatin1Char('"') + v + QLatin1Char('"');
            }
            parts << space() + QLatin1Char('"') + key + QLatin1Char('"') + space() + QLatin1Char(':') + space() + text;
        }
        const QString json = QLatin1Char('{') + parts.join(QLatin1Char(',')) + space() + QLatin1Char('}');
        const int how = pick(100);
        if (how < 82)
            return pct(json);
        if (how < 90)
            return pct(pct(json));
        if (how < 97)
            return json;
        return QString();
    }

    QRandomGenerator m_random;
    bool m_weChat;
};

} // namespace

class TestPayLinks : public QObject, private qh::test::ShellTestFixture
{
    Q_OBJECT

    static QStringList orders() { return qh::AlipayPayment::defaultService()->orders(); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(startServer()); }
    void cleanupTestCase() { stopServer(); }
    void init()
    {
        beginTest();
        qh::AlipayPayment::defaultService()->reset();
        qh::WeChatApi::reset();
        // The wallet answers at once, without asking the partner's host.
        qh::AppConfig::instance().setValue(QStringLiteral("partners/alipayResultStatus"), QStringLiteral("6001"));
        qh::AppConfig::instance().setValue(QStringLiteral("partners/wechatInstalled"), QStringLiteral("true"));
    }
    void cleanup()
    {
        for (const char *key : {"partners/wechatInstalled", "partners/alipayResultStatus"})
            qh::AppConfig::instance().setValue(QLatin1String(key), QString());
        QCoreApplication::processEvents();
        endTest();
    }

    // What is signed: out_trade_no, subject, body (<none>: no pair) and
    // total_fee of the order; no row: refused, and the wallet gets nothing.
    void alipayLinks_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("order");
        const QStringList refused;
        const QString rest = QStringLiteral("&subject=S&total_fee=6.00&sign=x");
        QTest::newRow("sound") << "trade_no=T1&subject=%E8%B5%9E%20%E8%B5%8F&body=B&total_fee=6.00&sign=ab%2Bc=="
                               << QStringList{"T1", QStringLiteral("赞 赏"), "B", "6.00"};
        QTest::newRow("a value keeps its later =") << "trade_no=A=B" + rest << refused; // "=" is never signed
        QTest::newRow("escaped key") << "%74rade_no=T1" + rest << QStringList{"T1", "S", kNone, "6.00"};
        QTest::newRow("key fully escaped") << "%74%72%61%64%65%5F%6E%6F=T1" + rest << QStringList{"T1", "S", kNone, "6.00"};
        QTest::newRow("key in two spellings") << "trade_no=T1&%74rade_no=T2" + rest << refused;
        QTest::newRow("escaped underscore twice") << "trade%5Fno=T1&trade_no=T1" + rest << refused;
        QTest::newRow("bare key beside the key") << "trade_no&trade_no=T1" + rest << refused;
        QTest::newRow("bare key alone is empty") << "trade_no" + rest << refused;
        QTest::newRow("bare body is an empty body") << "trade_no=T1&body" + rest << QStringList{"T1", "S", "", "6.00"};
        QTest::newRow("body twice") << "trade_no=T1&body=a&body=b" + rest << refused;
        QTest::newRow("sign twice") << "trade_no=T1" + rest + "&sign=y" << refused;
        QTest::newRow("raw +") << "trade_no=T1&subject=a+b&total_fee=6.00" << refused;
        QTest::newRow("raw + in a key") << "trade_no=T1&x+y=1" + rest << refused;
        QTest::newRow("%2B") << "trade_no=T1&subject=a%2Bb&total_fee=6.00" << QStringList{"T1", "a+b", kNone, "6.00"};
        QTest::newRow("%26 and %3D make no pair") << "body=x%26trade_no%3DEVIL" + rest << refused;
        QTest::newRow("%26 inside a signed value") << "trade_no=T1&subject=x%26total_fee%3D0.01&total_fee=600" << refused;
        QTest::newRow("empty trade number") << "trade_no=" + rest << refused;
        QTest::newRow("empty amount") << "trade_no=T1&subject=S&total_fee=" << refused;
        QTest::newRow("broken escape") << "trade_no=T1&subject=%E8%zz&total_fee=6.00" << refused;
        QTest::newRow("lone % at the end") << "trade_no=T1&subject=S&total_fee=6.00%" << refused;
        QTest::newRow("broken escape elsewhere") << "x=%G1&trade_no=T1" + rest << refused;
        QTest::newRow("not UTF-8") << "trade_no=T1&subject=%FF&total_fee=6.00" << refused;
        QTest::newRow("UTF-8 cut short") << "trade_no=T1&subject=%E8%B5&total_fee=6.00" << refused;
        QTest::newRow("overlong UTF-8") << "trade_no=T1&subject=%C0%AE&total_fee=6.00" << refused;
        QTest::newRow("fragment") << "trade_no=T1" + rest + "#x" << refused;
        QTest::newRow("escape encoded twice") << "trade_no=T1&subject=%2541&total_fee=6.00" << refused;
        QTest::newRow("a % that is text") << "trade_no=T1&subject=50%25&total_fee=6.00" << QStringList{"T1", "50%", kNone, "6.00"};
        QTest::newRow("empty items") << "&&trade_no=T1&" + rest + "&" << QStringList{"T1", "S", kNone, "6.00"};
        QTest::newRow("? inside a value") << "trade_no=T1&subject=a?b&total_fee=6.00" << QStringList{"T1", "a?b", kNone, "6.00"};
    }
    void alipayLinks()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, order);
        Receiver receiver;
        PayTool::sharedPayTool()->payType(
            PayTool::Alipay, PayToolModel::payZhiFuBaoModelWithUrl(QStringLiteral("http://h/payment/alipay/pay?") + query),
            &receiver);
        if (order.isEmpty()) {
            QVERIFY2(orders().isEmpty(), qPrintable(orders().value(0)));
            QCOMPARE(receiver.reports.size(), 1);
            QCOMPARE(receiver.reports.first(), std::make_pair(2, kRefused));
            return;
        }
        QCOMPARE(orders().size(), 1);
        const QHash<QString, QString> pairs = orderPairs(orders().first());
        QCOMPARE(pairs.value(QStringLiteral("out_trade_no")), order.at(0));
        QCOMPARE(pairs.value(QStringLiteral("subject")), order.at(1));
        QCOMPARE(pairs.value(QStringLiteral("body"), kNone), order.at(2));
        QCOMPARE(pairs.value(QStringLiteral("total_fee")), order.at(3));
    }

    // What is sent: prepay id, nonce, time stamp and sign of the request;
    // no row: refused, and nothing goes to WeChat.
    void weChatLinks_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("sent");
        const QStringList refused;
        const QString object = QStringLiteral("&paramestr=")
                               + pct(QStringLiteral(R"({"prepayid":"wx1","noncestr":"n1","timestamp":"1700000000","sign":"S1"})"));
        const QString order = QStringLiteral("subject=S&total_fee=6.00") + object;
        const QStringList sound{"wx1", "n1", "1700000000", "S1"};
        const QString loose = QStringLiteral("subject=S&total_fee=6.00&noncestr=n&timestamp=1&sign=s&");
        QTest::newRow("sound") << order << sound;
        QTest::newRow("%26 and %3D make no prepay id")
            << "subject=x%26prepayid%3DEVIL&total_fee=6.00&paramestr=" + pct(R"({"noncestr":"n1"})") << refused;
        QTest::newRow("%26 and %3D stay in the subject") << "subject=x%26prepayid%3DEVIL&total_fee=6.00" + object << sound;
        QTest::newRow("a value keeps its later =") << loose + "prepayid=A=B" << QStringList{"A=B", "n", "1", "s"};
        QTest::newRow("escaped key") << loose + "%70repayid=wx2" << QStringList{"wx2", "n", "1", "s"};
        QTest::newRow("key in the query and the object") << "prepayid=wx2&" + order << refused;
        QTest::newRow("key in two spellings") << loose + "prepayid=wx2&%70repayid=wx3" << refused;
        QTest::newRow("bare key beside the object") << "prepayid&" + order << refused;
        QTest::newRow("bare key alone is empty") << loose + "prepayid" << refused;
        QTest::newRow("raw +") << "subject=a+b&total_fee=6.00" + object << refused;
        QTest::newRow("%2B") << loose + "prepayid=wx%2B1" << QStringList{"wx+1", "n", "1", "s"};
        QTest::newRow("empty amount") << "subject=S&total_fee=" + object << refused;
        QTest::newRow("broken escape") << "subject=%zz&total_fee=6.00" + object << refused;
        QTest::newRow("not UTF-8") << "subject=S&body=%FF&total_fee=6.00" + object << refused;
        QTest::newRow("fragment") << order + "#x" << refused;
        QTest::newRow("object twice") << order + object << refused;
        QTest::newRow("object encoded twice")
            << "subject=S&total_fee=6.00&paramestr=" + pct(pct(R"({"prepayid":"wx1"})")) << refused;
        QTest::newRow("member twice") << "subject=S&total_fee=6.00&paramestr=" + pct(R"({"prepayid":"wx1","prepayid":"wx2"})")
                                      << refused;
        QTest::newRow("object with spaces and a number")
            << "subject=S&total_fee=6.00&paramestr="
                   + pct(R"( { "prepayid" : "wx1", "noncestr":"n1" ,"timestamp": 1700000000,"sign":"S1" } )")
            << sound;
        QTest::newRow("\",\" inside a text") << "subject=S&total_fee=6.00&paramestr=" + pct(R"({"prepayid":"wx1","sign":"a,b"})")
                                             << refused;
        QTest::newRow("escape inside a text")
            << "subject=S&total_fee=6.00&paramestr=" + pct(R"({"prepayid":"wx\u0031"})") << refused;
        QTest::newRow("number too big to read alike")
            << "subject=S&total_fee=6.00&paramestr=" + pct(R"({"prepayid":"wx1","timestamp":12345678901234567})") << refused;
        QTest::newRow("empty prepay id") << "subject=S&total_fee=6.00&paramestr=" + pct(R"({"prepayid":""})") << refused;
        QTest::newRow("empty object") << loose + "paramestr=%7B%7D&prepayid=wx3" << QStringList{"wx3", "n", "1", "s"};
        QTest::newRow("empty object text") << loose + "prepayid=wx3&paramestr=" << refused;
    }
    void weChatLinks()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, sent);
        Receiver receiver;
        PayTool::sharedPayTool()->payType(
            PayTool::WeChatPay, PayToolModel::payWeiXinModelWithUrl(QStringLiteral("http://h/payment/wxpay/apppay?") + query),
            &receiver);
        const QList<QVariantMap> requests = qh::WeChatApi::sentRequests();
        if (sent.isEmpty()) {
            QVERIFY(requests.isEmpty());
            QCOMPARE(receiver.reports.size(), 1);
            QCOMPARE(receiver.reports.first(), std::make_pair(2, kRefused));
            return;
        }
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().value(QStringLiteral("prepayId")).toString(), sent.at(0));
        QCOMPARE(requests.first().value(QStringLiteral("nonceStr")).toString(), sent.at(1));
        QCOMPARE(requests.first().value(QStringLiteral("timeStamp")).toUInt(), sent.at(2).toUInt());
        QCOMPARE(requests.first().value(QStringLiteral("sign")).toString(), sent.at(3));
    }

    // Every order that is signed or sent from a made link holds what
    // QUrlQuery reads from that link; and enough are made that this says
    // something.
    void madeLinksReadAsQUrlQueryReadsThem_data()
    {
        QTest::addColumn<bool>("weChat");
        QTest::newRow("Alipay") << false;
        QTest::newRow("WeChat Pay") << true;
    }
    void madeLinksReadAsQUrlQueryReadsThem()
    {
        QFETCH(bool, weChat);
        constexpr int kLinks = 12000;
        LinkMaker maker(weChat ? 49002 : 49001, weChat);
        // Each refusal is logged; thousands of them say nothing here.
        QLoggingCategory::setFilterRules(QStringLiteral("qinghe.kit.info=false\nqinghe.kit.warning=false"));
        const auto restore = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
        int made = 0;
        for (int i = 0; i < kLinks; ++i) {
            const QString link = maker.next();
            const qsizetype before = weChat ? qh::WeChatApi::sentRequests().size() : orders().size();
            PayTool::sharedPayTool()->payType(weChat ? PayTool::WeChatPay : PayTool::Alipay,
                                              weChat ? PayToolModel::payWeiXinModelWithUrl(link)
                                                     : PayToolModel::payZhiFuBaoModelWithUrl(link),
                                              nullptr);
            const qsizetype after = weChat ? qh::WeChatApi::sentRequests().size() : orders().size();
            if (after == before)
                continue;
            ++made;
            const QString disagreement = weChat ? weChatDisagreement(link, qh::WeChatApi::sentRequests().last())
                                                : alipayDisagreement(link, orders().last());
            QVERIFY2(disagreement.isEmpty(), qPrintable(disagreement));
        }
        qInfo("%d of %d links made an order", made, kLinks);
        QVERIFY2(made >= kLinks / 10, qPrintable(QString::number(made)));
    }
};

QTEST_GUILESS_MAIN(TestPayLinks)
#include "tst_paylinks.moc"
