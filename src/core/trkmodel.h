#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSharedPointer>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <any>
#include <functional>

// Marker types for list and dictionary properties that the replies must not
// fill: a parsed reply only ever holds immutable containers, so the mapping
// leaves such a property alone (and says so in the log). Declare a property
// with one of these types where a model builds the container itself.
struct TRKMutableArray : QVariantList
{
    using QVariantList::QVariantList;
    TRKMutableArray() = default;
};
Q_DECLARE_METATYPE(TRKMutableArray)

struct TRKMutableDictionary : QVariantMap
{
    using QVariantMap::QVariantMap;
    TRKMutableDictionary() = default;
};
Q_DECLARE_METATYPE(TRKMutableDictionary)

// Case-blind text tests the mapping applies to property attribute texts.
namespace property_Attributes {
// True when `receiver` contains `text`, ignoring case; an empty `text` is
// never contained.
[[nodiscard]] bool contains(const QString &receiver, const QString &text);
// True when the part of `text` before its first comma is not empty and
// `receiver` contains it.
[[nodiscard]] bool containsDataType(const QString &receiver, const QString &text);
} // namespace property_Attributes

// Reads dates of the replies: "yyyy-MM-dd HH:mm:sszzz" (POSIX), the zone
// as "GMT+8", "GMT+08:00", "UTC", "+0800" or "+08:00".
class TRKDateFormatter
{
public:
    [[nodiscard]] QDateTime dateFromString(const QString &text) const;
    [[nodiscard]] QString dateFormat() const { return QStringLiteral("yyyy-MM-dd HH:mm:sszzz"); }
    [[nodiscard]] QString localeIdentifier() const { return QStringLiteral("en_US_POSIX"); }
};

class TRKModel;

// A URL field of a record. The mapping hands it the reply's text, which is
// checked and parsed when the field is first read: most rows of a feed are
// never asked for their addresses, and parsing them all up front cost more
// than the rest of the mapping. Reading gives exactly the URL that parsing
// at mapping time would have stored (an empty one for a malformed text).
// Not for reading from two threads at once, like the record holding it.
class TRKUrlField
{
public:
    TRKUrlField() = default;
    [[nodiscard]] const QUrl &url() const;
    void setUrl(const QUrl &url);
    void setReplyText(const QString &text);

private:
    mutable QUrl m_url;
    mutable QString m_text;
    mutable bool m_pending = false;
};

// Base class of every reply model and record. Subclasses declare their
// fields as Q_PROPERTYs named after the reply keys; the mapping fills the
// writable properties a class declares itself (not those of its base
// classes) from a reply dictionary, converting each value by the
// property's type. The conversion rules mirror the replies' own quirks
// (text numbers, number texts, URL texts), so keep them as they are.
class TRKModel : public QObject
{
    Q_OBJECT
public:
    using SuccessBlock = std::function<void(const QVariant &parsed)>;
    using FailureBlock = std::function<void(const QString &message)>;
    // The parsed JSON and the bytes it was read from (for a caller that
    // keeps the reply as it came).
    using ReplyBlock = std::function<void(const QVariant &parsed, const QByteArray &bytes)>;
    // Work on a parsed reply done on the reply reader's thread (making the
    // records of a long list, say), so that the main thread only takes the
    // result over. It must not touch anything the main thread uses.
    using PrepareBlock = std::function<std::any(const QVariant &parsed)>;
    // The parsed JSON, the bytes, and what the prepare block made of them
    // (the caller may move it out; what it leaves is freed off the main
    // thread).
    using PreparedReplyBlock = std::function<void(const QVariant &parsed, const QByteArray &bytes, std::any &prepared)>;

    explicit TRKModel(QObject *parent = nullptr);
    ~TRKModel() override;

    // Empties the attribute list, then maps `dictionary`. Returns *this so a
    // caller can write `rec.initWithDictionary(d)`.
    TRKModel &initWithDictionary(const QVariant &dictionary);

    // A new record of type T made from one reply dictionary.
    template <typename T>
    [[nodiscard]] static QSharedPointer<T> create(const QVariant &dictionary)
    {
        auto model = QSharedPointer<T>::create();
        static_cast<TRKModel *>(model.data())->m_fresh = true;
        model->initWithDictionary(dictionary);
        static_cast<TRKModel *>(model.data())->m_fresh = false;
        return model;
    }

    // The guarded entry: null, nothing or a non-dictionary changes nothing.
    void mappingWithDictionary(const QVariant &dictionary);
    // The mapping itself.
    void mappingValueWithDictionary(const QVariantMap &dictionary);
    // Converts and sets one property from `value` (invalid or JSON null for
    // none) following the attribute text `propertyAtts`.
    void adpterValue(const QVariant &value, const QString &key, const QString &propertyAtts);

    // Names of the writable properties the receiver's own class declares,
    // in declaration order; fills propertyAttributes() alongside.
    QStringList propertyNames();
    [[nodiscard]] const QStringList &propertyAttributes() const { return m_propertyAttributes; }

    // Class name of a property from its attribute text; empty for none.
    [[nodiscard]] static QString className_Property(const QString &attributes,
                                                    const QHash<QString, QString> &underlyingTypes);
    [[nodiscard]] static QHash<QString, QString> underlyingDataTypes();
    [[nodiscard]] static TRKDateFormatter dateFormatter() { return {}; }
    // True for nothing (an invalid variant) and for the JSON null.
    [[nodiscard]] static bool isNull(const QVariant &object);

    // Attribute text of one property in the form the mapping reads:
    // type code, flags, backing variable ("Tq,N,V_imgstyle").
    [[nodiscard]] static QString attributeText(const QMetaProperty &property);

    // Assignment by name: an unknown key is ignored, and so is nothing (or
    // the JSON null) given to a number or boolean property. Returns whether
    // a property was written.
    static bool setValueForKey(QObject *object, const QString &key, const QVariant &value);

    // Number readings of a text as the replies need them: leading blanks,
    // an optional sign, then digits (integer) or a decimal number (float);
    // whatever follows is ignored, no number reads 0, overflow saturates.
    [[nodiscard]] static qint64 integerReading(const QString &text);
    [[nodiscard]] static float floatReading(const QString &text);

    // Sends `url` through the request layer (defaults added, data-changing
    // URLs counted) and hands over the parsed JSON, or a user text: the
    // request layer's for a transport failure, "请求失败" for a reply that
    // is not JSON. Models may override it to decode into their own lists.
    virtual void GET(const QString &url, const QVariantMap &parameters,
                     SuccessBlock success, FailureBlock failure);
    // The same request; the success block also gets the reply's bytes.
    void GETWithReply(const QString &url, const QVariantMap &parameters, ReplyBlock success, FailureBlock failure);
    // The same request; `prepare` runs on the reply reader's thread with the
    // parsed reply (never with an unparsable one), and its result reaches
    // the success block.
    void GETWithReply(const QString &url, const QVariantMap &parameters, PrepareBlock prepare,
                      PreparedReplyBlock success, FailureBlock failure);
    // Uploads are not sent through the models: neither block is called.
    // Nothing in the app calls it.
    virtual void POSTFile(const QString &url, const QVariantMap &parameters,
                          const QString &filePath, const QString &fileKey,
                          SuccessBlock success, FailureBlock failure);

    // Parses reply bytes as the models do: a JSON object or list, or an
    // invalid variant when the bytes are not JSON.
    [[nodiscard]] static QVariant parseJSON(const QByteArray &bytes);
    // parseJSON() on the reply reader's own thread, so that a long reply
    // never holds up the main thread; `done` runs on the main thread with
    // the result, unless `context` (when given) is gone by then. Replies are
    // read one at a time and answered in the order they were handed in.
    static void parseJSONInBackground(const QByteArray &bytes, QObject *context,
                                      std::function<void(const QVariant &parsed)> done);
    // The same, with `prepare` run on the reader's thread after a parse that
    // gave a value; `done` gets its result (an empty one otherwise).
    static void parseJSONInBackground(const QByteArray &bytes, QObject *context, PrepareBlock prepare,
                                      std::function<void(const QVariant &parsed, std::any &prepared)> done);
    // Runs `block` on the main thread after every reply handed in before it
    // has been answered, unless `context` (when given) is gone by then: a
    // failure never overtakes an earlier success.
    static void afterPendingReplies(QObject *context, std::function<void()> block);
    // Frees `remains` (the records a list no longer shows, say) on the
    // reply reader's thread, where such records are made: freeing ten
    // thousand of them takes as long as making them, and on the main thread
    // one free could stop it for a tenth of a second. Only for what the
    // main thread no longer uses (records receive no events).
    static void releaseOnReplyReader(std::any remains);

    // Whether an entry of a reply's list makes a record: only an object
    // with members does. Anything else (a list, a text, a number, null, an
    // empty object) would give a record with no field set, which shows
    // nothing; a reply of a million such entries must not cost a record
    // each.
    [[nodiscard]] static bool makesRecord(const QVariant &entry);
    // Hands a record made on a worker thread (in a prepare block) over to
    // the main thread, which owns every record the pages use; nothing for
    // one made there.
    static void handToMainThread(QObject *record);
    // Appends a record of type T to `list` for each entry of `entries` that
    // makes one; on any thread (each is handed to the main thread).
    template <typename T>
    static void appendRecords(QList<QSharedPointer<T>> &list, const QVariantList &entries)
    {
        for (const QVariant &entry : entries) {
            if (!makesRecord(entry))
                continue;
            QSharedPointer<T> record = create<T>(entry);
            handToMainThread(record.get());
            list.append(std::move(record));
        }
    }

    // The URL a reply text stands for: only characters a URL may hold,
    // escapes complete, at most one fragment mark, then a strict parse;
    // an empty URL otherwise.
    [[nodiscard]] static QUrl urlFromReplyText(const QString &text);

protected:
    // The lazily parsed field behind the QUrl property at `propertyIndex`,
    // for classes that keep their URL properties in TRKUrlField members;
    // nullptr (the default) maps the property through its setter.
    virtual TRKUrlField *urlField(int propertyIndex);

private:
    QStringList m_propertyAttributes;
    // Set by create() on a record just made: its number properties still
    // hold what the constructor gave them.
    bool m_fresh = false;
};

inline const QUrl &TRKUrlField::url() const
{
    if (m_pending) {
        m_url = TRKModel::urlFromReplyText(m_text);
        m_text = QString();
        m_pending = false;
    }
    return m_url;
}

inline void TRKUrlField::setUrl(const QUrl &url)
{
    m_url = url;
    m_text = QString();
    m_pending = false;
}

inline void TRKUrlField::setReplyText(const QString &text)
{
    m_text = text;
    m_pending = true;
}
