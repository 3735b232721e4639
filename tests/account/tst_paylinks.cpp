// Pay links are read the way a form reader reads a query: split on "&",
// each item at its first "=", "+" a space where the wallet means one (an
// Alipay subject and body, all of a WeChat Pay link), escapes decoded once;
// an Alipay signature is the rest of the link from its "sign" on. What the
// tool signs (Alipay) or sends (WeChat Pay) is what that reading gives, and
// it refuses only what the reading cannot settle: a "%" that starts no
// escape, a key of the order missing, empty, given twice in any spelling or
// not UTF-8 text, or a key smuggled into a value. Hand-picked links with
// their outcome for each wallet, then many links made from a fixed seed,
// each checked both ways against a reading of its own, as text and as the
// web engine hands it over (a QUrl).

#include "account/pay/paytool.h"
#include "platform/base/appconfig.h"
#include "platform/kits/partnerapps.h"
#include "platform/kits/paystandins.h"
#include "shell/shelltestfixture.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QTest>

#include <cctype>
#include <optional>

namespace {

// The message each refusal is expected to report to the delegate, with state 2, in the hand-picked
// rows.
const QString kRefused = QStringLiteral("订单信息有误，无法支付");
// Marks a key with no pair at all, so an absent body and an empty body compare differently:
// without body, orderPairs gives kNone, while "trade_no=T1&body" expects "".
const QString kNone = QStringLiteral("<none>");

// Records every payToolPayState call as a (state, message) pair, in order, and ignores the third
// argument. A refused row expects exactly one report, (2, kRefused).
class Receiver : public QObject, public PayToolDelegate
{
public:
    QList<std::pair<int, QString>> reports;
    void payToolPayState(int state, const QString &message, int) override { reports.append({state, message}); }
};

// Escapes everything but the unreserved characters, so "{", quotes, ":" and "," become escapes.
// Applied twice, each "%" turns into "%25": pct("{}") gives "%7B%7D", and pct(pct("{}")) gives
// "%257B%257D".
QString pct(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The key="value" pairs of a signed Alipay order. Signed values hold no
// quote, so the split is exact.
QHash<QString, QString> orderPairs(const QString &order)
{
    // Each match is a lowercase key at the start or after an "&", then "=" and a quoted value. A
    // later pair with the same key replaces the earlier one in the hash.
    static const QRegularExpression pair(QStringLiteral("(?:^|&)([a-z_]+)=\"([^\"]*)\""));
    QHash<QString, QString> pairs;
    for (auto it = pair.globalMatch(order); it.hasNext();) {
        const auto match = it.next();
        pairs.insert(match.captured(1), match.captured(2));
    }
    return pairs;
}

// One key or value read once, as a form reader reads it; false when its
// bytes are not UTF-8.
bool formText(QString text, bool plusIsSpace, QString *out)
{
    // "+" is replaced before decoding, so a bare "+" becomes a space while "%2B" still ends as a
    // literal "+": "a+b" gives "a b", and "a%2Bb" gives "a+b".
    if (plusIsSpace)
        text.replace(QLatin1Char('+'), QLatin1Char(' '));
    // Escapes name bytes, not characters, so decoded bytes are gathered first and decoded as UTF-8
    // once at the end; three escapes can make one character.
    const QByteArray raw = text.toUtf8();
    QByteArray bytes;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        bool hex = false;
        // Two characters are read only when both exist after the "%"; otherwise hex stays false
        // and the "%" is copied as text, as with "%4" at the end.
        const int byte = i + 2 < raw.size() && raw.at(i) == '%' ? raw.mid(i + 1, 2).toInt(&hex, 16) : 0;
        // The isxdigit checks make only two true hex digits count as an escape; "%zz" and "%G1"
        // are copied unchanged.
        if (hex && std::isxdigit(uchar(raw.at(i + 1))) && std::isxdigit(uchar(raw.at(i + 2)))) {
            bytes.append(char(byte));
            i += 2;
        } else {
            bytes.append(raw.at(i));
        }
    }
    // One stateless decode of all the bytes. ConvertInitialBom keeps a leading byte order mark in
    // the text rather than dropping it, so "%EF%BB%BFx" is not read as "x".
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    *out = utf8(bytes);
    // The decoded text is written even on error; callers decide what a false return means.
    // formItems drops a key that fails, while a value that fails only marks its item as not text.
    return !utf8.hasError();
}

// One item of a query or one member of a WeChat order object, already decoded.
struct FormItem
{
    QString key;
    QString value;
    // False only when the value's bytes were not UTF-8; settle refuses such an item only if its
    // key is counted.
    bool text = true;
};

// The query of `link`, up to a fragment.
QString queryText(const QString &link)
{
    // Everything after the first "?" is kept, including later "?"s, and cut at the first "#". For
    // "h?a=1?b#x&c" this gives "a=1?b", so nothing in a fragment is ever read.
    return link.section(QLatin1Char('?'), 1).section(QLatin1Char('#'), 0, 0);
}

// Whether a "%" of the query is no escape: form readers part ways on it.
bool strayEscape(const QString &link)
{
    // Matches a "%" not followed by two hex digits: "%zz", "%G1", "%4" at the end and a lone "%"
    // all match, but "%2541" does not. A "#50%" in the fragment is outside the query and never
    // searched.
    static const QRegularExpression stray(QStringLiteral("%(?![0-9A-Fa-f]{2})"));
    return queryText(link).contains(stray);
}

// The items of the query of `link` (up to a fragment).
QList<FormItem> formItems(const QString &link, bool plusInKeys, const QStringList &plusInValuesOf)
{
    const QString query = queryText(link);
    QList<FormItem> items;
    // The split is on the raw text, so an "%26" stays inside its value and only becomes "&" in
    // formText; settle looks for keys hidden that way.
    for (const QString &item : query.split(QLatin1Char('&'))) {
        // Items left empty by "&&", or by a leading or trailing "&", are skipped.
        if (item.isEmpty())
            continue;
        FormItem read;
        // The key ends at the first "=", so "trade_no=A=B" keeps "A=B" whole as its value.
        const QString rawKey = item.section(QLatin1Char('='), 0, 0);
        // A key whose bytes are not UTF-8 drops the whole item, so it can never count as a key of
        // the order.
        if (!formText(rawKey, plusInKeys, &read.key))
            continue;
        // An item without "=" is a bare key with an empty value. settle counts it as present, so a
        // bare key beside the real one makes it twice, and a bare required key is empty.
        const QString rawValue = item.contains(QLatin1Char('=')) ? item.mid(rawKey.size() + 1) : QString();
        // "*" makes "+" a space in every value, as the WeChat reading needs; otherwise "+" becomes
        // a space only in the values of the keys named.
        read.text = formText(rawValue, plusInValuesOf.contains(read.key) || plusInValuesOf.contains(QStringLiteral("*")),
                             &read.value);
        items.append(read);
    }
    return items;
}

// What the reading makes of a link: the values of an order, or why none.
struct Expected
{
    // Empty when the reading settles the link; otherwise why it does not. The disagreement
    // messages quote it.
    QString refused;
    // The decoded value of each counted key, at most one per key.
    QHash<QString, QString> values;
};

Expected refuse(const QString &why)
{
    Expected expected;
    expected.refused = why;
    return expected;
}

// The common part of both wallets: no key of the order inside a value,
// each counted key at most once and text, the required ones not empty.
Expected settle(const QList<FormItem> &items, const QStringList &keys, const QStringList &counted,
                const QStringList &required, bool plusInKeys)
{
    // First pass: every piece after an "&" in a decoded value is read up to its "=", both raw and
    // decoded once more. If either names a key of the order, the link is refused.
    // "x=y%26%2574rade_no%3DEVIL" decodes to "y&%74rade_no=EVIL"; the raw "%74rade_no" is no key,
    // but its reading "trade_no" is.
    for (const FormItem &item : items) {
        // The part before the value's first "&" is the value's own text, not a smuggled pair.
        for (const QString &piece : item.value.split(QLatin1Char('&')).mid(1)) {
            QString key;
            const QString raw = piece.section(QLatin1Char('='), 0, 0);
            if (keys.contains(raw) || (formText(raw, plusInKeys, &key) && keys.contains(key)))
                return refuse(QStringLiteral("a key inside a value"));
        }
    }
    Expected expected;
    // Second pass, over counted keys only. Other items, such as "x" or "sign_type", are ignored
    // even when their bytes are broken.
    for (const FormItem &item : items) {
        if (!counted.contains(item.key))
            continue;
        if (!item.text)
            return refuse(item.key + QStringLiteral(" is not UTF-8"));
        // Keys are compared after decoding, so "trade_no" and "%74rade_no" collide, and a bare key
        // collides with a full one.
        if (expected.values.contains(item.key))
            return refuse(item.key + QStringLiteral(" twice"));
        expected.values.insert(item.key, item.value);
    }
    // value() of a missing key is empty, so a missing and an empty required key refuse alike. body
    // is not required, so a bare body settles as "".
    for (const QString &key : required) {
        if (expected.values.value(key).isEmpty())
            return refuse(key + QStringLiteral(" missing or empty"));
    }
    return expected;
}

Expected alipayExpected(const QString &link)
{
    if (!link.contains(QLatin1Char('?')))
        return refuse(QStringLiteral("no query"));
    // Checked on the whole query, so a stray "%" in any item refuses the link, even in an item
    // that is not counted.
    if (strayEscape(link))
        return refuse(QStringLiteral("a stray escape"));
    // sign is left out of the counted keys, so it may come any number of times, first or last. It
    // is still among the keys searched in values, so a "sign" piece smuggled into a value refuses.
    const QStringList counted{"trade_no", "subject", "body", "total_fee"};
    // Only subject and body read "+" as a space, and keys never do: "trade_no=T+1" signs "T+1",
    // and "trade_no+" is a different key.
    Expected expected = settle(formItems(link, false, {"subject", "body"}), counted + QStringList{"sign"}, counted,
                               {"trade_no", "subject", "total_fee"}, false);
    if (!expected.refused.isEmpty())
        return expected;
    // The order string holds each value between quotes in "&"-joined pairs.
    for (const QString &value : std::as_const(expected.values)) {
        // A quote, "&", "=" or a control character (C0, DEL or C1) in a counted value would change
        // the quoted order string, so such a value refuses; "trade_no=A=B" is one case.
        static const QRegularExpression breaksOut(QStringLiteral("[\"&=\\x00-\\x1f\\x7f-\\x9f]"));
        if (value.contains(breaksOut))
            return refuse(QStringLiteral("a value that breaks out of its quotes"));
    }
    // Whatever the tool's own amount check rejects is refused here too; that keeps the reading in
    // step with it.
    if (!PayTool::isOrderAmount(expected.values.value(QStringLiteral("total_fee"))))
        return refuse(QStringLiteral("no amount"));
    return expected;
}

// The members of a WeChat order object when it is a flat object of texts
// and plain whole numbers, each member once, no escapes and no "," in a text.
bool plainMembers(const QString &text, QList<FormItem> *members)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject() || text.contains(QLatin1Char('\\')))
        return false;
    const QJsonObject object = document.object();
    // The text between the outer braces, after surrounding spaces are trimmed.
    const QString inner = text.trimmed().mid(1).chopped(1);
    // Members are counted as commas plus one. A "," inside a text adds one, and a member given
    // twice collapses in QJsonObject; either way the counts differ.
    // {"prepayid":"wx1","sign":"a,b"} has two commas, so it expects 3 members but the object has
    // 2.
    if (object.size() != (inner.trimmed().isEmpty() ? 0 : inner.count(QLatin1Char(',')) + 1))
        return false; // a "," inside a text, or a member twice
    for (auto it = object.begin(); it != object.end(); ++it) {
        QString value;
        if (it->isString()) {
            value = it->toString();
        } else {
            // A number counts only as its literal digits right after its key: "0", or up to 15
            // digits with no leading zero, followed by "," or the closing brace at the end. The
            // digits are kept as text, so 12345678901234567, -5 and 1.5 all fail.
            static const QRegularExpression number(QStringLiteral("\"%1\"\\s*:\\s*(0|[1-9][0-9]{0,14})\\s*(,|\\}\\s*$)"));
            const QRegularExpressionMatch m =
                QRegularExpression(number.pattern().arg(QRegularExpression::escape(it.key()))).match(text);
            // A member that is neither a text nor a number (true, null, an array or an object)
            // also fails here, because isDouble is false.
            if (!it->isDouble() || !m.hasMatch())
                return false;
            value = m.captured(1);
        }
        // Members join the same list as the query items, so a key given both in the query and in
        // the object counts twice in settle.
        members->append({it.key(), value, true});
    }
    return true;
}

Expected weChatExpected(const QString &link)
{
    if (!link.contains(QLatin1Char('?')))
        return refuse(QStringLiteral("no query"));
    if (strayEscape(link))
        return refuse(QStringLiteral("a stray escape"));
    QList<FormItem> all;
    // For WeChat, "+" is a space in keys and in every value. "prepayid+=wx2" reads as the key
    // "prepayid " with a trailing space, which is no key of the order.
    for (const FormItem &item : formItems(link, true, {"*"})) {
        all.append(item);
        // Each paramestr item must be text and a plain object. An empty paramestr, or one escaped
        // twice (still "%7B…" after one reading), is not JSON and refuses.
        if (item.key == QLatin1String("paramestr") && (!item.text || !plainMembers(item.value, &all)))
            return refuse(QStringLiteral("no plain order object"));
    }
    // Unlike Alipay, every key is counted here, sign and paramestr included, so a second paramestr
    // refuses as twice.
    const QStringList keys{"prepayid", "subject", "body", "total_fee", "sign", "noncestr", "timestamp", "paramestr"};
    // noncestr and timestamp are not required; when absent they read as empty and are compared
    // against the request as such.
    return settle(all, keys, keys, {"prepayid", "subject", "total_fee"}, true);
}

// How an order made (or not) from `link` differs from the reading; empty
// when it does not.
QString alipayDisagreement(const QString &link, const std::optional<QString> &order)
{
    // The reading of the raw link text, whether the tool got it as text or as a QUrl.
    const Expected expected = alipayExpected(link);
    // With no order made, the two agree only if the reading refuses the link too.
    if (!order)
        return expected.refused.isEmpty() ? QStringLiteral("refused, but the reading settles ") + link : QString();
    if (!expected.refused.isEmpty())
        return QStringLiteral("signed %1, but the reading finds %2 in %3").arg(*order, expected.refused, link);
    const QHash<QString, QString> pairs = orderPairs(*order);
    // The link's trade_no is signed under the name out_trade_no.
    const QList<std::pair<QString, QString>> fields{{QStringLiteral("trade_no"), QStringLiteral("out_trade_no")},
                                                   {QStringLiteral("subject"), QStringLiteral("subject")},
                                                   {QStringLiteral("body"), QStringLiteral("body")},
                                                   {QStringLiteral("total_fee"), QStringLiteral("total_fee")}};
    for (const auto &[key, orderKey] : fields) {
        // kNone on both sides lets an absent body match an absent pair, while an empty body must
        // be signed as an empty pair.
        if (pairs.value(orderKey, kNone) != expected.values.value(key, kNone))
            return QStringLiteral("%1 signed as \"%2\", the reading gives \"%3\" in %4")
                .arg(orderKey, pairs.value(orderKey, kNone), expected.values.value(key, kNone), link);
    }
    return {};
}

QString weChatDisagreement(const QString &link, const std::optional<QVariantMap> &request)
{
    const Expected expected = weChatExpected(link);
    if (!request)
        return expected.refused.isEmpty() ? QStringLiteral("refused, but the reading settles ") + link : QString();
    if (!expected.refused.isEmpty())
        return QStringLiteral("sent, but the reading finds %1 in %2").arg(expected.refused, link);
    const QList<std::pair<QString, QString>> fields{{QStringLiteral("prepayId"), QStringLiteral("prepayid")},
                                                   {QStringLiteral("nonceStr"), QStringLiteral("noncestr")},
                                                   {QStringLiteral("sign"), QStringLiteral("sign")}};
    for (const auto &[field, key] : fields) {
        // Each sent field is compared, under its request name, with the key the reading found in
        // the query or the object.
        if (request->value(field).toString() != expected.values.value(key))
            return QStringLiteral("%1 sent as \"%2\", the reading gives \"%3\" in %4")
                .arg(field, request->value(field).toString(), expected.values.value(key), link);
    }
    // timestamp is compared as a number: toInt of the read text, then cast. Empty or non-numeric
    // text gives 0, so a request stamped 0 agrees with a missing timestamp.
    const quint32 time = quint32(expected.values.value(QStringLiteral("timestamp")).toInt());
    if (request->value(QStringLiteral("timeStamp")).toUInt() != time)
        return QStringLiteral("timeStamp sent as %1, the reading gives %2 in %3")
            .arg(QString::number(request->value(QStringLiteral("timeStamp")).toUInt()), QString::number(time), link);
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
    // A fixed seed makes every run build the same links, so a failure can be repeated.
    LinkMaker(quint32 seed, bool weChat)
        : m_random(seed)
        , m_weChat(weChat)
    {
    }

    QString next()
    {
        QStringList items;
        // WeChat's required keys leave out prepayid, which comes from the object or the query.
        const QStringList required = m_weChat ? QStringList{"subject", "total_fee"}
                                              : QStringList{"trade_no", "subject", "total_fee"};
        const QStringList optional = m_weChat ? QStringList{"body"} : QStringList{"body", "sign"};
        const QStringList inObject{"prepayid", "noncestr", "timestamp", "sign"};
        // Each required key is present 88% of the time and each optional one 40%, so some links
        // lack a required key.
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
            // Each object key lands in the query 15% of the time; otherwise it goes into the
            // object 92% of the time, about 78% overall; otherwise it is left out.
            for (const QString &key : inObject) {
                if (chance(15))
                    items << item(key); // in the query instead
                else if (chance(92))
                    members << key;
            }
            // paramestr is added 95% of the time, even with no members, which makes "{}".
            if (chance(95))
                items << QStringLiteral("paramestr=") + orderObject(members);
        }
        // The noise includes keys of the order, which give duplicates, and the empty key, which
        // gives "=value" or an empty item.
        const QStringList noise = required + optional + QStringList{"x", "sign_type", "", "paramestr", "prepayid"};
        // pick(4) - 1 runs from -1 to 2, so at most two noise items are added.
        for (int extra = pick(4) - 1; extra > 0; --extra)
            items << item(noise.at(pick(int(noise.size()))));
        // A shuffle: each position is swapped with a random one at or before it, so the keys come
        // in any order.
        for (qsizetype i = items.size() - 1; i > 0; --i)
            items.swapItemsAt(i, pick(int(i + 1)));
        if (chance(4))
            items.insert(pick(int(items.size() + 1)), QString()); // "&&"
        QString link = m_weChat ? QStringLiteral("http://h/payment/wxpay/apppay") : QStringLiteral("http://h/payment/alipay/pay");
        // 1% of links have no "?", so everything after the path would be no query.
        if (!chance(1))
            link += QLatin1Char('?');
        link += items.join(QLatin1Char('&'));
        // A fragment, 2% of the time, checks that nothing after "#" is read.
        if (chance(2))
            link += QStringLiteral("#top");
        return link;
    }

private:
    int pick(int n) { return int(m_random.bounded(n)); }
    bool chance(int percent) { return pick(100) < percent; }
    // The list must not be empty; every list passed here is a literal with items.
    QString oneOf(const QStringList &list) { return list.at(pick(int(list.size()))); }

    QString spelling(const QString &key)
    {
        // 80% of keys keep their plain spelling, and an empty key is never changed.
        if (key.isEmpty() || !chance(20))
            return key;
        switch (pick(7)) {
        case 0: // "%74rade_no"
            // The first letter is written as two lowercase hex digits: "t" is 0x74, so "trade_no"
            // becomes "%74rade_no".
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
            // "%20" decodes to a trailing space, which makes another key.
            return key + QStringLiteral("%20");
        case 5: // no escape at all
            return key.left(1) + QLatin1Char('%') + key.mid(1);
        default:
            // For WeChat this reads as a trailing space and so another key; for Alipay the "+"
            // stays in the key.
            return key + QLatin1Char('+');
        }
    }

    QString soundValue(const QString &key)
    {
        // Besides two-decimal amounts, it also makes "12" and "6.5"; whether those are signed
        // rests on the tool's amount check.
        if (key == QLatin1String("total_fee"))
            return oneOf({"6.00", "0.01", "12", "100000.00", "6.5"});
        if (key == QLatin1String("subject") || key == QLatin1String("body"))
            return oneOf({"%E8%B5%9E%E8%B5%8F", "S", "%E9%9D%92%E7%A6%BE%E5%8F%B7%20%E4%BD%9C%E8%80%85", "Title"});
        if (key == QLatin1String("timestamp"))
            return oneOf({"1700000000", "1", "0"});
        // Sign values with "+", "/" and "=", bare or escaped, as Base64 signatures carry.
        if (key == QLatin1String("sign"))
            return oneOf({"C380BEC2BFD7", "ab%2Bc%3D%3D", "s==", "ab+c/d=="});
        return oneOf({"T1", "QH202406110001", "wx1", "A1b2", "n1"});
    }

    QString value(const QString &key)
    {
        if (chance(70))
            return soundValue(key);
        // 30% of values are picked from these tricks: smuggled pairs, broken, cut and overlong
        // escapes, escapes read twice, a byte order mark, raw text and empty values.
        return oneOf({"A=B", "x%26trade_no%3DEVIL", "x%26prepayid%3DEVIL", "x%26total_fee%3D0.01", "a+b", "a%2Bb",
                      "%zz", "%", "%4", "%FF", "%E8%B5", "%C0%80", "%ED%A0%80", "", "%2525", "%2541", QStringLiteral("赞"),
                      "%22", "a%0Ab", "a?b", "%3D", "%26", "EVIL", "%EF%BB%BFx", "6.00%20", "%E8%B5%9E", "%25E8%25B5%259E",
                      "%7B%7D"});
    }

    QString item(const QString &key)
    {
        // 7% of items are a bare key without "=".
        if (chance(7))
            return spelling(key); // bare
        return spelling(key) + QLatin1Char('=') + value(key);
    }

    // members is taken by value, so adding a duplicate does not change the caller's list.
    QString orderObject(QStringList members)
    {
        if (chance(4) && !members.isEmpty())
            members << members.at(pick(int(members.size()))); // a member twice
        // Each call adds a space 10% of the time: before a key, around ":", and before the closing
        // brace.
        const auto space = [this] { return chance(10) ? QStringLiteral(" ") : QString(); };
        QStringList parts;
        for (const QString &key : std::as_const(members)) {
            QString text;
            // 30% of timestamps are written as bare numbers. "1700000000" and "0" are plain; 17
            // digits, a negative and a fraction are not.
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
        // 82% of objects are escaped once, 8% twice, and 7% raw, leaving braces, quotes and spaces
        // unescaped in the link; the last 3% are empty.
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

// Runs PayTool on pay links for both wallets and reads the results afterwards: the orders held by
// the Alipay default service, and the requests kept by qh::WeChatApi.
class TestPayLinks : public QObject, private qh::test::ShellTestFixture
{
    Q_OBJECT

    static QStringList orders() { return qh::AlipayPayment::defaultService()->orders(); }

private Q_SLOTS:
    // Every test needs the fixture's server; if it does not start, the whole case fails here.
    void initTestCase() { QVERIFY(startServer()); }
    void cleanupTestCase() { stopServer(); }
    // Clears the recorded orders and requests before each row, because rows expect exactly one or
    // none.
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
        // Both settings are emptied after each row so they do not carry over to other tests.
        // Pending events run before endTest, so work queued by the row finishes inside it.
        for (const char *key : {"partners/wechatInstalled", "partners/alipayResultStatus"})
            qh::AppConfig::instance().setValue(QLatin1String(key), QString());
        QCoreApplication::processEvents();
        endTest();
    }

    // What is signed: out_trade_no, subject, body (<none>: no pair) and
    // total_fee of the order; no row: refused, and the wallet gets nothing.
    void alipayLinks_data()
    {
        // The part after "?" in the Alipay pay link.
        QTest::addColumn<QString>("query");
        // out_trade_no, subject, body and total_fee as signed; an empty list means refused.
        QTest::addColumn<QStringList>("order");
        const QStringList refused;
        // Completes an order, so each row varies only its own items.
        const QString rest = QStringLiteral("&subject=S&total_fee=6.00&sign=x");
        QTest::newRow("sound") << "trade_no=T1&subject=%E8%B5%9E%20%E8%B5%8F&body=B&total_fee=6.00&sign=ab%2Bc=="
                               << QStringList{"T1", QStringLiteral("赞 赏"), "B", "6.00"};
        QTest::newRow("a value keeps its later =") << "trade_no=A=B" + rest << refused; // "=" is never signed
        QTest::newRow("escaped key") << "%74rade_no=T1" + rest << QStringList{"T1", "S", kNone, "6.00"};
        QTest::newRow("key fully escaped") << "%74%72%61%64%65%5F%6E%6F=T1" + rest << QStringList{"T1", "S", kNone, "6.00"};
        QTest::newRow("key in two spellings") << "trade_no=T1&%74rade_no=T2" + rest << refused;
        QTest::newRow("escaped underscore twice") << "trade%5Fno=T1&trade_no=T1" + rest << refused;
        QTest::newRow("bare key beside the key") << "trade_no&trade_no=T1" + rest << refused;
        // A bare trade_no has an empty value, and trade_no is required.
        QTest::newRow("bare key alone is empty") << "trade_no" + rest << refused;
        QTest::newRow("bare body is an empty body") << "trade_no=T1&body" + rest << QStringList{"T1", "S", "", "6.00"};
        QTest::newRow("body twice") << "trade_no=T1&body=a&body=b" + rest << refused;
        // The second sign is not counted, so the order is still made.
        QTest::newRow("sign twice: the rest of the link") << "trade_no=T1" + rest + "&sign=y"
                                                          << QStringList{"T1", "S", kNone, "6.00"};
        QTest::newRow("+ in subject and body is a space") << "trade_no=T1&subject=a+b&body=%E8%B5%9E+c&total_fee=6.00"
                                                           << QStringList{"T1", "a b", QStringLiteral("赞 c"), "6.00"};
        QTest::newRow("+ in a trade number stays") << "trade_no=T+1&subject=S&total_fee=6.00"
                                                   << QStringList{"T+1", "S", kNone, "6.00"};
        QTest::newRow("Base64 sign with + and /") << "trade_no=T1&subject=S&total_fee=6.00&sign=ab+c/d+e==&sign_type=RSA"
                                                  << QStringList{"T1", "S", kNone, "6.00"};
        QTest::newRow("Base64 sign first") << "sign=a/b+c=&trade_no=T1&subject=a+b&total_fee=6.00"
                                           << QStringList{"T1", "a b", kNone, "6.00"};
        QTest::newRow("+ in a key") << "trade_no=T1&x+y=1" + rest << QStringList{"T1", "S", kNone, "6.00"};
        // "+" is no space in an Alipay key, so "trade_no+" is another key and T2 is never signed.
        QTest::newRow("trade number + is no spelling") << "trade_no=T1&trade_no+=T2" + rest
                                                       << QStringList{"T1", "S", kNone, "6.00"};
        QTest::newRow("%2B") << "trade_no=T1&subject=a%2Bb&total_fee=6.00" << QStringList{"T1", "a+b", kNone, "6.00"};
        QTest::newRow("%26 and %3D make no pair") << "body=x%26trade_no%3DEVIL" + rest << refused;
        // The subject decodes to "x&total_fee=0.01", a key inside a value, so the link is refused
        // even though total_fee is also given.
        QTest::newRow("%26 inside a signed value") << "trade_no=T1&subject=x%26total_fee%3D0.01&total_fee=600" << refused;
        QTest::newRow("key smuggled into another value") << "trade_no=T1&x=y%26trade_no%3DEVIL" + rest << refused;
        QTest::newRow("escaped key smuggled") << "trade_no=T1&x=y%26%2574rade_no%3DEVIL" + rest << refused;
        // "z" is no key of the order, and x is not counted, so its decoded "&" and "=" matter to
        // no one.
        QTest::newRow("%26 without a key of the order") << "trade_no=T1&x=y%26z%3D1" + rest
                                                        << QStringList{"T1", "S", kNone, "6.00"};
        QTest::newRow("empty trade number") << "trade_no=" + rest << refused;
        QTest::newRow("empty amount") << "trade_no=T1&subject=S&total_fee=" << refused;
        QTest::newRow("broken escape") << "trade_no=T1&subject=%E8%zz&total_fee=6.00" << refused;
        QTest::newRow("lone % at the end") << "trade_no=T1&subject=S&total_fee=6.00%" << refused;
        QTest::newRow("broken escape alone") << "trade_no=T1&subject=%zz%G&total_fee=6.00" << refused;
        QTest::newRow("broken escape elsewhere") << "x=%G1&trade_no=T1" + rest << refused;
        QTest::newRow("stray % after the sign") << "trade_no=T1" + rest + "&sign_type=%" << refused;
        QTest::newRow("stray % in a key") << "trade_no=T1&%=1" + rest << refused;
        QTest::newRow("escape cut short") << "trade_no=T1&subject=%E8%B5%9&total_fee=6.00" << refused;
        QTest::newRow("stray % in the fragment") << "trade_no=T1" + rest + "#50%" << QStringList{"T1", "S", kNone, "6.00"};
        // x is not counted, so its bad bytes do not refuse the link.
        QTest::newRow("not UTF-8 elsewhere") << "x=%FF&trade_no=T1" + rest << QStringList{"T1", "S", kNone, "6.00"};
        QTest::newRow("not UTF-8") << "trade_no=T1&subject=%FF&total_fee=6.00" << refused;
        QTest::newRow("UTF-8 cut short") << "trade_no=T1&subject=%E8%B5&total_fee=6.00" << refused;
        QTest::newRow("overlong UTF-8") << "trade_no=T1&subject=%C0%AE&total_fee=6.00" << refused;
        QTest::newRow("fragment ends the query") << "trade_no=T1" + rest + "#&trade_no=T2" << QStringList{"T1", "S", kNone, "6.00"};
        // The "#" comes right after T1, so subject and total_fee are only in the fragment and the
        // required keys are missing.
        QTest::newRow("fragment before a key") << "trade_no=T1#" + rest << refused;
        // "%25" decodes once to "%", and "41" stays text.
        QTest::newRow("escape read once") << "trade_no=T1&subject=%2541&total_fee=6.00" << QStringList{"T1", "%41", kNone, "6.00"};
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
            // On failure, the message shows the order that was made.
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
        // The four sent values as texts in one object, escaped once.
        const QString object = QStringLiteral("&paramestr=")
                               + pct(QStringLiteral(R"({"prepayid":"wx1","noncestr":"n1","timestamp":"1700000000","sign":"S1"})"));
        const QString order = QStringLiteral("subject=S&total_fee=6.00") + object;
        const QStringList sound{"wx1", "n1", "1700000000", "S1"};
        // The other sent keys are in the query with short values, and the trailing "&" lets a row
        // append its prepayid item. There is no paramestr here.
        const QString loose = QStringLiteral("subject=S&total_fee=6.00&noncestr=n&timestamp=1&sign=s&");
        QTest::newRow("sound") << order << sound;
        // Refused by the key in the subject, though prepayid is also missing from the object.
        QTest::newRow("%26 and %3D make no prepay id")
            << "subject=x%26prepayid%3DEVIL&total_fee=6.00&paramestr=" + pct(R"({"noncestr":"n1"})") << refused;
        QTest::newRow("a key smuggled into the subject") << "subject=x%26prepayid%3DEVIL&total_fee=6.00" + object << refused;
        QTest::newRow("%26 and %3D stay in the subject") << "subject=x%26y%3D1&total_fee=6.00" + object << sound;
        // WeChat has no quote rule, so "A=B" is sent as it is.
        QTest::newRow("a value keeps its later =") << loose + "prepayid=A=B" << QStringList{"A=B", "n", "1", "s"};
        QTest::newRow("escaped key") << loose + "%70repayid=wx2" << QStringList{"wx2", "n", "1", "s"};
        // prepayid in the query and in the object counts twice.
        QTest::newRow("key in the query and the object") << "prepayid=wx2&" + order << refused;
        QTest::newRow("key in two spellings") << loose + "prepayid=wx2&%70repayid=wx3" << refused;
        QTest::newRow("bare key beside the object") << "prepayid&" + order << refused;
        QTest::newRow("bare key alone is empty") << loose + "prepayid" << refused;
        QTest::newRow("+ is a space") << "subject=a+b&total_fee=6.00" + object << sound;
        QTest::newRow("+ in a sent value") << loose + "prepayid=wx+1" << QStringList{"wx 1", "n", "1", "s"};
        // "prepayid+" reads as "prepayid " and counts for nothing, so the object's prepayid is
        // sent.
        QTest::newRow("+ in a key") << "prepayid+=wx2&" + order << sound;
        QTest::newRow("%2B") << loose + "prepayid=wx%2B1" << QStringList{"wx+1", "n", "1", "s"};
        QTest::newRow("empty amount") << "subject=S&total_fee=" + object << refused;
        QTest::newRow("broken escape") << "subject=%zz&total_fee=6.00" + object << refused;
        QTest::newRow("broken escape in a sent value") << loose + "prepayid=wx%zz" << refused;
        QTest::newRow("stray % at the end") << order + "&x=%" << refused;
        QTest::newRow("not UTF-8") << "subject=S&body=%FF&total_fee=6.00" + object << refused;
        QTest::newRow("fragment ends the query") << order + "#&prepayid=wx2" << sound;
        // paramestr comes twice, and so does each of its members.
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
        // "%7B%7D" decodes to "{}": no members and no commas, so prepayid comes from the query.
        QTest::newRow("empty object") << loose + "paramestr=%7B%7D&prepayid=wx3" << QStringList{"wx3", "n", "1", "s"};
        // An empty paramestr text is no JSON object.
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
        // Time stamps are compared as unsigned numbers, not as text.
        QCOMPARE(requests.first().value(QStringLiteral("timeStamp")).toUInt(), sent.at(2).toUInt());
        QCOMPARE(requests.first().value(QStringLiteral("sign")).toString(), sent.at(3));
    }

    // Every made link makes the order the form reading gives, or is
    // refused where that reading cannot settle it; and enough of both are
    // made that this says something. Handed over as the engine hands a
    // page's address over (a QUrl, which escapes every "%" of a query with
    // a stray one), a link is read the same, except that one whose "%25"
    // stands for a "%" that starts no escape may be refused: QUrl makes the
    // same of a link with that stray "%".
    void madeLinksReadAsAFormReaderReadsThem_data()
    {
        QTest::addColumn<bool>("weChat");
        QTest::addColumn<bool>("asUrl");
        QTest::newRow("Alipay") << false << false;
        QTest::newRow("WeChat Pay") << true << false;
        QTest::newRow("Alipay, from the engine") << false << true;
        QTest::newRow("WeChat Pay, from the engine") << true << true;
    }
    void madeLinksReadAsAFormReaderReadsThem()
    {
        QFETCH(bool, weChat);
        QFETCH(bool, asUrl);
        // 12000 links per row, so the share bounds checked at the end mean something.
        constexpr int kLinks = 12000;
        // The rows that hand links over as a QUrl use the same seed, so they get the same links as
        // the text rows.
        LinkMaker maker(weChat ? 49002 : 49001, weChat);
        // Each refusal is logged; thousands of them say nothing here.
        QLoggingCategory::setFilterRules(QStringLiteral("qinghe.kit.info=false\nqinghe.kit.warning=false"));
        // Restores the default logging rules even when a check returns early.
        const auto restore = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
        int made = 0;
        int strays = 0;
        int untold = 0;
        for (int i = 0; i < kLinks; ++i) {
            const QString link = maker.next();
            strays += strayEscape(link) ? 1 : 0;
            // An order or request counts as made when the recorded list grows during this call.
            const qsizetype before = weChat ? qh::WeChatApi::sentRequests().size() : orders().size();
            if (asUrl) {
                // The reading is still done on the raw link; only the tool gets the parsed QUrl.
                const QUrl url = QUrl::fromEncoded(link.toUtf8());
                PayTool::sharedPayTool()->payType(weChat ? PayTool::WeChatPay : PayTool::Alipay,
                                                  weChat ? PayToolModel::payWeiXinModelWithUrl(url)
                                                         : PayToolModel::payZhiFuBaoModelWithUrl(url),
                                                  nullptr);
            } else {
                PayTool::sharedPayTool()->payType(weChat ? PayTool::WeChatPay : PayTool::Alipay,
                                                  weChat ? PayToolModel::payWeiXinModelWithUrl(link)
                                                         : PayToolModel::payZhiFuBaoModelWithUrl(link),
                                                  nullptr);
            }
            const bool sent = (weChat ? qh::WeChatApi::sentRequests().size() : orders().size()) != before;
            made += sent ? 1 : 0;
            QString disagreement =
                weChat ? weChatDisagreement(link, sent ? std::optional(qh::WeChatApi::sentRequests().constLast()) : std::nullopt)
                       : alipayDisagreement(link, sent ? std::optional(orders().constLast()) : std::nullopt);
            // Excused only when the tool refused a QUrl link and that link, with each "%25" turned
            // back into "%", has a stray escape. QUrl writes a stray "%" as "%25", so a real "%25"
            // looks the same: "subject=50%25" becomes "50%", which counts as untold rather than
            // failing.
            if (asUrl && !sent && !disagreement.isEmpty()
                && strayEscape(QStringLiteral("?") + queryText(link).replace(QLatin1String("%25"), QLatin1String("%")))) {
                ++untold;
                disagreement.clear();
            }
            QVERIFY2(disagreement.isEmpty(), qPrintable(disagreement));
        }
        qInfo("%d of %d links made an order, %d with a stray escape, %d refused as untold", made, kLinks, strays, untold);
        // Between 1200 and 10800 orders, so both made and refused links are well exercised.
        QVERIFY2(made >= kLinks / 10 && made <= kLinks * 9 / 10, qPrintable(QString::number(made)));
        // At least 600 links with a stray escape, so the QUrl rows test that case.
        QVERIFY2(strays >= kLinks / 20, qPrintable(QString::number(strays)));
        // No more than 600 refusals may be excused, so the excuse cannot hide a broad
        // disagreement.
        QVERIFY2(untold <= kLinks / 20, qPrintable(QString::number(untold)));
    }

    // What the engine hands over for a link the wallet's page asks for:
    // QUrl has escaped every "%" of a query with a stray one. `order` is
    // the trade number and subject signed; none: refused.
    void linksAsTheEngineHandsThemOver_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("order");
        // The wallet's own link: an escaped subject and no stray "%".
        const QString own = QStringLiteral("trade_no=T1&subject=%E8%B5%9E%E8%B5%8F%E4%BD%9C%E8%80%85&total_fee=6.00&sign=x");
        QTest::newRow("the wallet's own link") << own << QStringList{"T1", QStringLiteral("赞赏作者")};
        // A stray "%", even after the sign, refuses the whole link.
        QTest::newRow("with a stray %") << own + "&sign_type=%" << QStringList{};
        QTest::newRow("a smuggled key and a stray %") << "trade_no=x%26trade_no%3DEVIL&subject=S&total_fee=6.00&x=%"
                                                      << QStringList{};
        QTest::newRow("a stray % beside text QUrl escapes")
            << QStringLiteral("trade_no=T1&subject=%&body=赞 赏&total_fee=6.00") << QStringList{};
        QTest::newRow("an escaped escape") << "trade_no=T1&subject=%2541&total_fee=6.00" << QStringList{"T1", "%41"};
        // Just what QUrl makes of "subject=赞50%": no one reading.
        QTest::newRow("an escaped % before no escape") << "trade_no=T1&subject=%E8%B5%9E50%25&total_fee=6.00"
                                                       << QStringList{};
        QTest::newRow("a stray % in the fragment") << own + "#50%" << QStringList{"T1", QStringLiteral("赞赏作者")};
    }
    void linksAsTheEngineHandsThemOver()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, order);
        const QUrl url = QUrl::fromEncoded(QByteArray("http://h/payment/alipay/pay?") + query.toUtf8());
        // An invalid URL would make a refusal here mean nothing.
        QVERIFY(url.isValid());
        Receiver receiver;
        PayTool::sharedPayTool()->payType(PayTool::Alipay, PayToolModel::payZhiFuBaoModelWithUrl(url), &receiver);
        if (order.isEmpty()) {
            QVERIFY2(orders().isEmpty(), qPrintable(orders().value(0)));
            // value(0) gives a default pair rather than failing at the call, so a missing report
            // simply fails the comparison.
            QCOMPARE(receiver.reports.value(0), std::make_pair(2, kRefused));
            return;
        }
        QCOMPARE(orders().size(), 1);
        const QHash<QString, QString> pairs = orderPairs(orders().first());
        QCOMPARE(pairs.value(QStringLiteral("out_trade_no")), order.at(0));
        QCOMPARE(pairs.value(QStringLiteral("subject")), order.at(1));
    }
};

// Runs the tests with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestPayLinks)
#include "tst_paylinks.moc"
