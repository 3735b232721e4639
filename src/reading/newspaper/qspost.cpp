/*
 * Builds a QSPost from a reply dictionary, formats counts and times for display, and archives the
 * record as a map keyed "1".."22". Every value goes through text(), so numbers, booleans and nulls
 * become strings in the same way in every field. The mapping overwrites most fields every time but
 * sets a few optional ones only when their key holds a value, so mapping onto an existing record
 * keeps those. archiveDictionary and initWithCoder must use the same key for each field; fields
 * outside the 22 are not stored and come back at their defaults after a round trip.
 */
#include "reading/newspaper/qspost.h"

#include "core/replynumber.h"
#include "platform/base/clock.h"
#include "platform/base/logging.h"

#include <QDateTime>
#include <QIODevice>

namespace {

// A value as the record keeps it: text as it is, numbers written out, a
// null or missing value as no text.
QString text(const QVariant &value)
{
    // A missing key gives an invalid QVariant and a null gives a null one; both become empty text.
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // Whole numbers drop the fraction, so 3.0 gives "3". Others keep 17 significant digits:
        // 2.5 gives "2.5", but 0.1 gives "0.10000000000000001".
        if (d == double(qint64(d)))
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    case QMetaType::Bool:
        // Booleans become "1" or "0", not "true" or "false".
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return value.toString();
    }
}

bool present(const QVariantMap &d, const char *key)
{
    const QVariant v = d.value(QLatin1String(key));
    // A key that is absent or holds null counts as not present.
    return v.isValid() && !v.isNull();
}

qint64 integerOf(const QVariant &value)
{
    // An absent or null value reads as 0, which ownMapping treats as the plain, unlinked case.
    if (!value.isValid() || value.isNull())
        return 0;
    return ReplyNumber::integerValue(value);
}

} // namespace

// std::atomic cannot be copied, so the copy goes through the hand-written assignment. A new field
// must be added there too, or copies lose it.
QSPost::QSPost(const QSPost &other)
{
    *this = other;
}

QSPost &QSPost::operator=(const QSPost &o)
{
    if (this == &o)
        return *this;
    author = o.author; digest = o.digest; docid = o.docid; editor = o.editor;
    imglist = o.imglist; hasImglist = o.hasImglist; mtime = o.mtime; priority = o.priority;
    ptime = o.ptime; replyCount = o.replyCount; source = o.source; tag = o.tag; title = o.title;
    url = o.url; channel_id = o.channel_id; channel_name = o.channel_name; channel_type = o.channel_type;
    zhibo = o.zhibo; type = o.type; praiseNum = o.praiseNum; link_url = o.link_url; cTime = o.cTime;
    newsStyle = o.newsStyle; channel_color = o.channel_color; channel_Show = o.channel_Show;
    contents = o.contents; ida = o.ida; jointime = o.jointime; hide_title = o.hide_title;
    // The atomic is copied by value through load and store.
    title_img = o.title_img; tag2.store(o.tag2.load());
    return *this;
}

QSPost QSPost::fromDictionary(const QVariantMap &dictionary)
{
    QSPost post;
    // Starts from a default record, so each optional field missing from the dictionary keeps its
    // default.
    post.ownMapping(dictionary);
    return post;
}

void QSPost::initWithAttributes(const QVariantMap &attributes)
{
    qCDebug(lcApp).noquote() << "attributes" << attributes;
    ownMapping(attributes);
}

void QSPost::ownMapping(const QVariantMap &d)
{
    auto v = [&d](const char *key) { return d.value(QLatin1String(key)); };
    // The four optional fields are set only when their key holds a value; otherwise they keep what
    // the record already had.
    if (present(d, "title_img"))
        title_img = text(v("title_img"));
    if (present(d, "channel_show"))
        channel_Show = QString::number(int(integerOf(v("channel_show"))));
    if (present(d, "channel_color"))
        channel_color = text(v("channel_color"));
    // A missing style falls back to "1".
    newsStyle = present(d, "imgstyle") ? text(v("imgstyle")) : QStringLiteral("1");
    if (present(d, "hide_title"))
        hide_title = text(v("hide_title"));
    author = text(v("author"));
    digest = text(v("digest"));
    // A zero or missing link_doctype means the item itself, so its docid and type are used. Any
    // other value means the item points to another one: link_docid is used, and link_doctype
    // becomes the type.
    if (integerOf(v("link_doctype")) == 0) {
        docid = text(v("docid"));
        type = text(v("type"));
    } else {
        docid = text(v("link_docid"));
        type = text(v("link_doctype"));
    }
    editor = text(v("editor"));
    // Only a real list is taken; anything else leaves imglist and hasImglist as they were, so the
    // archive can tell "no list" from an empty list.
    if (v("imglist").typeId() == QMetaType::QVariantList) {
        imglist = v("imglist").toList();
        hasImglist = true;
    }
    mtime = text(v("mtime"));
    priority = text(v("priority"));
    ptime = text(v("ptime"));
    // A missing count reads as "0" for display.
    replyCount = present(d, "replyCount") ? text(v("replyCount")) : QStringLiteral("0");
    source = text(v("source"));
    tag = text(v("tag"));
    title = text(v("title"));
    url = text(v("url"));
    const QVariant praise = v("praiseNum");
    // Three cases: a key holding null gives the text "null", an absent key gives empty text, and a
    // value gives its text (5 gives "5").
    praiseNum = (d.contains(QStringLiteral("praiseNum")) && praise.isNull()) ? QStringLiteral("null") : text(praise);
    channel_id = text(v("channel_id"));
    channel_name = text(v("channel_name"));
    channel_type = text(v("channel_type"));
    zhibo = text(v("zhibo"));
    link_url = text(v("link_url"));
    // Mapping counts as a fresh read time, just as markAsRead does.
    cTime = currenTime();
}

QString QSPost::prettyNumber(qint64 n)
{
    // Below ten thousand the number is printed whole.
    if (n < 10000)
        return QString::asprintf("%lld", static_cast<long long>(n));
    // From ten thousand up it is shown in units of 万 with one decimal, divided in float: 150000
    // gives "15.0万".
    if (n < 100000000)
        return QString::asprintf("%.1f万", double(float(n) / 10000.0f));
    // 亿 is 10^8, so 250000000 gives "2.5亿".
    return QString::asprintf("%.1f亿", double(float(n) / 100000000.0f));
}

QString QSPost::prettyTime(const QString &input)
{
    static const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    if (input.isEmpty())
        return {};
    // The moment is read in single precision, as the record always did.
    const float seconds = ReplyNumber::floatFromText(input);
    // Seconds become milliseconds for QDateTime, read in local time.
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(qint64(double(seconds) * 1000.0));
    const QString formatted = moment.toString(format);
    // A full result is 19 characters. Any text of 11 or fewer, such as the empty text of an
    // invalid moment, is returned unchanged.
    if (formatted.size() <= 11)
        return formatted;
    // Reading the text back drops the milliseconds, so the age counts from the whole second.
    const QDateTime readBack = QDateTime::fromString(formatted, format);
    const qint64 age = readBack.secsTo(qh::Clock::instance()->now());
    // Under 20 seconds, and any moment in the future, reads as just now.
    if (age < 20)
        return QStringLiteral("刚刚");
    const qint64 minutes = age / 60;
    // Whole minutes, at least 1: an age of 45 seconds shows "1分钟前", and 150 seconds shows "2分钟前".
    if (minutes < 60)
        return QStringLiteral("%1分钟前").arg(qMax<qint64>(minutes, 1));
    const qint64 hours = minutes / 60;
    // Integer division throughout: 7199 seconds is 119 minutes, which is 1 hour.
    if (hours < 24)
        return QStringLiteral("%1小时前").arg(hours);
    const qint64 days = hours / 24;
    if (days < 30)
        return QStringLiteral("%1天前").arg(days);
    // From 30 days on, the full text is shown.
    return formatted;
}

void QSPost::markAsRead()
{
    cTime = currenTime();
}

QString QSPost::currenTime()
{
    // The clock's seconds with six decimals, so 12.5 gives "12.500000".
    return QString::asprintf("%f", qh::Clock::instance()->nowSeconds());
}

QVariantMap QSPost::archiveDictionary() const
{
    // The key order here and in initWithCoder must match field for field.
    QVariantMap m;
    m.insert(QStringLiteral("1"), author);
    m.insert(QStringLiteral("2"), digest);
    m.insert(QStringLiteral("3"), docid);
    m.insert(QStringLiteral("4"), editor);
    m.insert(QStringLiteral("5"), mtime);
    m.insert(QStringLiteral("6"), priority);
    m.insert(QStringLiteral("7"), ptime);
    m.insert(QStringLiteral("8"), replyCount);
    m.insert(QStringLiteral("9"), source);
    m.insert(QStringLiteral("10"), tag);
    m.insert(QStringLiteral("11"), title);
    m.insert(QStringLiteral("12"), url);
    // Key 13 holds the list only when one was mapped, and an invalid QVariant otherwise.
    m.insert(QStringLiteral("13"), hasImglist ? QVariant(imglist) : QVariant());
    m.insert(QStringLiteral("14"), channel_id);
    m.insert(QStringLiteral("15"), channel_name);
    m.insert(QStringLiteral("16"), channel_type);
    m.insert(QStringLiteral("17"), zhibo);
    m.insert(QStringLiteral("18"), type);
    m.insert(QStringLiteral("19"), praiseNum);
    m.insert(QStringLiteral("20"), link_url);
    m.insert(QStringLiteral("21"), cTime);
    m.insert(QStringLiteral("22"), title_img);
    return m;
}

void QSPost::encodeWithCoder(QDataStream &out) const
{
    out << archiveDictionary();
}

QSPost QSPost::initWithCoder(QDataStream &in)
{
    QVariantMap m;
    in >> m;
    QSPost post;
    // A stream error yields a default record, not a partly filled one.
    if (in.status() != QDataStream::Ok)
        return post;
    // Missing keys read as empty text.
    auto s = [&m](const char *key) { return m.value(QLatin1String(key)).toString(); };
    post.author = s("1");
    post.digest = s("2");
    post.docid = s("3");
    post.editor = s("4");
    post.mtime = s("5");
    post.priority = s("6");
    post.ptime = s("7");
    post.replyCount = s("8");
    post.source = s("9");
    post.tag = s("10");
    post.title = s("11");
    post.url = s("12");
    const QVariant pictures = m.value(QStringLiteral("13"));
    // A list under key 13 restores hasImglist; an invalid value leaves it false.
    if (pictures.typeId() == QMetaType::QVariantList) {
        post.imglist = pictures.toList();
        post.hasImglist = true;
    }
    post.channel_id = s("14");
    post.channel_name = s("15");
    post.channel_type = s("16");
    post.zhibo = s("17");
    post.type = s("18");
    post.praiseNum = s("19");
    post.link_url = s("20");
    post.cTime = s("21");
    post.title_img = s("22");
    return post;
}
