#include "trkmodel.h"

#include "qsnnetworkrequest.h"
#include "replyjson.h"
#include "replynumber.h"
#include "trkserialqueue.h"

#include "platform/base/workerpools.h"

#include "platform/base/logging.h"

#include <QJsonDocument>
#include <QVarLengthArray>
#include <QLocale>
#include <QMetaProperty>
#include <QMutex>
#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <QPointer>
#include <QTimeZone>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <array>
#include <cctype>
#include <string_view>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_map>

// ---------------------------------------------------------------------------
// Text tests

namespace property_Attributes {

bool contains(const QString &receiver, const QString &text)
{
    if (text.isEmpty())
        return false;
    return receiver.contains(text, Qt::CaseInsensitive);
}

bool containsDataType(const QString &receiver, const QString &text)
{
    const QString type = text.section(QLatin1Char(','), 0, 0);
    if (type.isEmpty())
        return false;
    return contains(receiver, type);
}

} // namespace property_Attributes

// ---------------------------------------------------------------------------
// Dates

QDateTime TRKDateFormatter::dateFromString(const QString &text) const
{
    static const QString kBase = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    if (text.size() <= kBase.size())
        return {};
    const QDateTime local = QDateTime::fromString(text.left(kBase.size()), kBase);
    if (!local.isValid())
        return {};
    QString zone = text.mid(kBase.size()).trimmed();
    int offsetSecs = 0;
    if (zone.startsWith(QLatin1String("GMT"), Qt::CaseInsensitive)
        || zone.startsWith(QLatin1String("UTC"), Qt::CaseInsensitive))
        zone = zone.mid(3);
    if (zone == QLatin1String("Z"))
        zone.clear();
    if (!zone.isEmpty()) {
        const QChar sign = zone.at(0);
        if (sign != QLatin1Char('+') && sign != QLatin1Char('-'))
            return {};
        QString digits = zone.mid(1);
        int hours = 0;
        int minutes = 0;
        bool ok = false;
        if (digits.contains(QLatin1Char(':'))) {
            const QStringList parts = digits.split(QLatin1Char(':'));
            if (parts.size() != 2 || parts[1].size() != 2)
                return {};
            hours = parts[0].toInt(&ok);
            if (!ok || parts[0].isEmpty() || parts[0].size() > 2)
                return {};
            minutes = parts[1].toInt(&ok);
        } else if (digits.size() <= 2) {
            hours = digits.toInt(&ok);
        } else if (digits.size() == 4) {
            hours = digits.left(2).toInt(&ok);
            if (ok)
                minutes = digits.mid(2).toInt(&ok);
        }
        if (!ok || hours > 18 || minutes > 59)
            return {};
        offsetSecs = (hours * 3600 + minutes * 60) * (sign == QLatin1Char('-') ? -1 : 1);
    }
    QDateTime result(local.date(), local.time(), QTimeZone(offsetSecs));
    return result.isValid() ? result : QDateTime();
}

// ---------------------------------------------------------------------------
// Per-class property tables

namespace {

enum class PClass { None, Number, Value, String, URL, Date, Array, MutableArray, Dictionary, MutableDictionary, Data, Object };

// What the conversion rules need to know of one attribute text, worked out
// once per property instead of once per value.
struct Plan
{
    PClass cls = PClass::None;
    QString className;
    bool qbi = false;        // "q", "b" or "i" anywhere
    bool fd = false;         // "f" or "d" anywhere
    bool nsurl = false;
    bool nsdate = false;
    bool array = false;
    bool dictionary = false;
    bool string = false;
    // The class names NSNumber: reply texts are read as numbers.
    bool nsNumber = false;
};

PClass classForName(const QString &name)
{
    if (name.isEmpty())
        return PClass::None;
    static const QHash<QString, PClass> known = {
        {QStringLiteral("NSNumber"), PClass::Number},
        {QStringLiteral("NSValue"), PClass::Value},
        {QStringLiteral("NSString"), PClass::String},
        {QStringLiteral("NSMutableString"), PClass::String},
        {QStringLiteral("NSURL"), PClass::URL},
        {QStringLiteral("NSDate"), PClass::Date},
        {QStringLiteral("NSArray"), PClass::Array},
        {QStringLiteral("NSMutableArray"), PClass::MutableArray},
        {QStringLiteral("NSDictionary"), PClass::Dictionary},
        {QStringLiteral("NSMutableDictionary"), PClass::MutableDictionary},
        {QStringLiteral("NSData"), PClass::Data},
    };
    const auto it = known.find(name);
    if (it != known.end())
        return *it;
    return PClass::Object;
}

bool knownClass(const QString &name)
{
    if (classForName(name) != PClass::Object)
        return true;
    const QMetaType type = QMetaType::fromName((name + QLatin1Char('*')).toLatin1());
    return type.isValid() && (type.flags() & QMetaType::PointerToQObject);
}

Plan planFor(const QString &atts)
{
    using property_Attributes::contains;
    Plan plan;
    plan.className = TRKModel::className_Property(atts, TRKModel::underlyingDataTypes());
    plan.cls = classForName(plan.className);
    plan.qbi = contains(atts, QStringLiteral("q")) || contains(atts, QStringLiteral("b"))
        || contains(atts, QStringLiteral("i"));
    plan.fd = contains(atts, QStringLiteral("f")) || contains(atts, QStringLiteral("d"));
    plan.nsurl = contains(atts, QStringLiteral("NSURL"));
    plan.nsdate = contains(atts, QStringLiteral("NSDate"));
    plan.array = contains(atts, QStringLiteral("Array"));
    plan.dictionary = contains(atts, QStringLiteral("Dictionary"));
    plan.string = contains(atts, QStringLiteral("String"));
    plan.nsNumber = plan.className.contains(QLatin1String("NSNumber"));
    return plan;
}

struct Entry
{
    QString name;
    QString atts;
    Plan plan;
    QMetaProperty prop;
    // Number and boolean properties (not enums) whose value can be read and
    // written straight through the meta-call with a plain buffer.
    bool plainNumber = false;
    // A text property: a reply text is stored as it is.
    bool plainString = false;
    // A URL property: a reply text is turned into a URL.
    bool url = false;
    // A number or boolean property of the number class: reply numbers and
    // booleans go in without a QVariant.
    bool number = false;
    // A number property that reads reply texts as numbers.
    bool numberFromText = false;
    // A text property that takes reply numbers and booleans as their text.
    bool textFromNumber = false;
};

struct Table
{
    QStringList names;
    QStringList atts;
    QList<Entry> entries;
    // Property name to its place in `entries`, so a mapping visits only the
    // keys a reply holds.
    QHash<QString, int> byName;
    // Entries of number properties: a mapping sets those its reply lacks to 0.
    QList<int> numberEntries;
    // Of those, the entries a just-made record of the class does not hold 0
    // in; learnt from the first such record (constructors give the same
    // values every time), so mappings of new records skip reading back
    // every number the reply lacks.
    mutable std::atomic<bool> freshKnown{false};
    mutable QList<int> freshNonZero;
};

bool isPlainNumberType(int id)
{
    switch (id) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

const Table &tableFor(const QMetaObject *mo)
{
    // Rows of one reply are all of one class: skip the lock for a repeat.
    thread_local const QMetaObject *lastClass = nullptr;
    thread_local const Table *lastTable = nullptr;
    if (mo == lastClass)
        return *lastTable;
    static QMutex mutex;
    static std::unordered_map<const QMetaObject *, std::unique_ptr<Table>> tables;
    QMutexLocker lock(&mutex);
    auto &slot = tables[mo];
    if (!slot) {
        slot = std::make_unique<Table>();
        for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
            const QMetaProperty prop = mo->property(i);
            const QString atts = TRKModel::attributeText(prop);
            const QString flags = atts.section(QLatin1Char(','), 1, 1);
            if (flags.contains(QLatin1Char('R'), Qt::CaseInsensitive))
                continue;
            Entry e;
            e.name = QString::fromLatin1(prop.name());
            e.atts = atts;
            e.plan = planFor(atts);
            e.prop = prop;
            e.plainNumber = !prop.isEnumType() && isPlainNumberType(prop.metaType().id());
            e.plainString = e.plan.cls == PClass::String && prop.metaType().id() == QMetaType::QString;
            e.url = e.plan.cls == PClass::URL && prop.metaType().id() == QMetaType::QUrl;
            e.number = e.plainNumber && e.plan.cls == PClass::Number;
            e.numberFromText = e.plan.cls == PClass::Number && e.plan.nsNumber;
            e.textFromNumber = e.plainString && e.plan.string && !e.plan.nsurl && !e.plan.nsdate && !e.plan.array
                && !e.plan.dictionary && !e.plan.nsNumber;
            slot->names.append(e.name);
            slot->atts.append(atts);
            slot->byName.insert(e.name, int(slot->entries.size()));
            if (e.plan.cls == PClass::Number)
                slot->numberEntries.append(int(slot->entries.size()));
            slot->entries.append(e);
        }
    }
    // Tables are never freed, so the pointer stays good.
    lastClass = mo;
    lastTable = slot.get();
    return *slot;
}

// Reads or writes a property through the meta-call of the class that
// declares it: straight to its accessor, not up the chain of every class's
// meta-call between it and the object's own class.
void propertyCall(QObject *obj, const QMetaProperty &prop, QMetaObject::Call call, void **argv)
{
    const QMetaObject *declaring = prop.enclosingMetaObject();
    if (declaring && declaring->d.static_metacall)
        declaring->d.static_metacall(obj, call, prop.relativePropertyIndex(), argv);
    else
        QMetaObject::metacall(obj, call, prop.propertyIndex(), argv);
}

// Sets a property from a value of exactly its type through the meta-call,
// without boxing it into a QVariant.
bool writeRaw(QObject *obj, const QMetaProperty &prop, const void *value)
{
    int status = -1;
    int flags = 0;
    void *argv[] = {const_cast<void *>(value), nullptr, &status, &flags};
    propertyCall(obj, prop, QMetaObject::WriteProperty, argv);
    return status != 0;
}

// Whether a plain number property holds all-zero bytes now (0, false, +0.0).
bool holdsZero(QObject *obj, const Entry &e)
{
    alignas(16) unsigned char buffer[16] = {};
    const qsizetype size = e.prop.metaType().sizeOf();
    if (size <= 0 || size > qsizetype(sizeof buffer))
        return false;
    int status = -1;
    int flags = 0;
    void *argv[] = {buffer, nullptr, &status, &flags};
    propertyCall(obj, e.prop, QMetaObject::ReadProperty, argv);
    for (qsizetype i = 0; i < size; ++i) {
        if (buffer[i] != 0)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Numbers

struct Num
{
    bool isInt = true;
    qint64 i = 0;
    double d = 0;
};

bool isNumberVariant(const QVariant &v)
{
    return isPlainNumberType(v.metaType().id());
}

Num numOf(const QVariant &v)
{
    Num n;
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        n.isInt = false;
        n.d = v.toDouble();
        break;
    case QMetaType::ULongLong:
    case QMetaType::ULong: {
        const quint64 u = v.toULongLong();
        if (u > quint64(std::numeric_limits<qint64>::max())) {
            n.isInt = false;
            n.d = double(u);
        } else {
            n.i = qint64(u);
        }
        break;
    }
    case QMetaType::Bool:
        n.i = v.toBool() ? 1 : 0;
        break;
    default:
        n.i = v.toLongLong();
        break;
    }
    return n;
}

template <typename T>
T clampTo(const Num &n)
{
    constexpr auto lo = std::numeric_limits<T>::min();
    constexpr auto hi = std::numeric_limits<T>::max();
    if (n.isInt) {
        if constexpr (std::is_unsigned_v<T>) {
            if (n.i < 0)
                return 0;
            return quint64(n.i) > quint64(hi) ? hi : T(n.i);
        } else {
            if (n.i < qint64(lo))
                return lo;
            if (n.i > qint64(hi))
                return hi;
            return T(n.i);
        }
    }
    if (std::isnan(n.d))
        return 0;
    if (n.d <= double(lo))
        return lo;
    if (n.d >= double(hi))
        return hi;
    return T(n.d);
}

template <typename T>
bool writeTyped(QObject *obj, const QMetaProperty &prop, T value)
{
    return writeRaw(obj, prop, &value);
}

// Writes a number into a number or boolean property, saturating where the
// property is narrower than the value.
bool writeNumber(QObject *obj, const QMetaProperty &prop, const Num &n)
{
    if (prop.isEnumType())
        return prop.write(obj, QVariant::fromValue(clampTo<int>(n)));
    switch (prop.metaType().id()) {
    case QMetaType::Bool:
        return writeTyped<bool>(obj, prop, n.isInt ? n.i != 0 : n.d != 0.0);
    case QMetaType::Int:
        return writeTyped<int>(obj, prop, clampTo<int>(n));
    case QMetaType::UInt:
        return writeTyped<uint>(obj, prop, clampTo<uint>(n));
    case QMetaType::LongLong:
        return writeTyped<qlonglong>(obj, prop, clampTo<qlonglong>(n));
    case QMetaType::Long:
        return writeTyped<long>(obj, prop, clampTo<long>(n));
    case QMetaType::ULongLong:
        return writeTyped<qulonglong>(obj, prop, clampTo<qulonglong>(n));
    case QMetaType::ULong:
        return writeTyped<ulong>(obj, prop, clampTo<ulong>(n));
    case QMetaType::Short:
        return writeTyped<short>(obj, prop, clampTo<short>(n));
    case QMetaType::UShort:
        return writeTyped<ushort>(obj, prop, clampTo<ushort>(n));
    case QMetaType::Char:
        return writeTyped<char>(obj, prop, char(clampTo<signed char>(n)));
    case QMetaType::SChar:
        return writeTyped<signed char>(obj, prop, clampTo<signed char>(n));
    case QMetaType::UChar:
        return writeTyped<uchar>(obj, prop, clampTo<uchar>(n));
    case QMetaType::Double:
        return writeTyped<double>(obj, prop, n.isInt ? double(n.i) : n.d);
    case QMetaType::Float:
        return writeTyped<float>(obj, prop, n.isInt ? float(n.i) : ReplyNumber::floatFromDouble(n.d));
    default:
        return false;
    }
}

bool isScalarProperty(const QMetaProperty &prop)
{
    return prop.isEnumType() || isNumberVariant(QVariant(prop.metaType()));
}

// ---------------------------------------------------------------------------
// Conversion

bool isInstance(const QVariant &value, const Plan &plan)
{
    const int id = value.metaType().id();
    switch (plan.cls) {
    case PClass::None:
        return false;
    case PClass::Number:
        return isNumberVariant(value);
    case PClass::Value:
        return isNumberVariant(value) || id == QMetaType::QPointF || id == QMetaType::QSizeF
            || id == QMetaType::QRectF;
    case PClass::String:
        return id == QMetaType::QString;
    case PClass::URL:
        return id == QMetaType::QUrl;
    case PClass::Date:
        return id == QMetaType::QDateTime;
    case PClass::Array:
        return id == QMetaType::QVariantList || id == QMetaType::QStringList
            || value.metaType() == QMetaType::fromType<TRKMutableArray>();
    case PClass::MutableArray:
        return value.metaType() == QMetaType::fromType<TRKMutableArray>();
    case PClass::Dictionary:
        return id == QMetaType::QVariantMap || id == QMetaType::QVariantHash
            || value.metaType() == QMetaType::fromType<TRKMutableDictionary>();
    case PClass::MutableDictionary:
        return value.metaType() == QMetaType::fromType<TRKMutableDictionary>();
    case PClass::Data:
        return id == QMetaType::QByteArray;
    case PClass::Object: {
        if (!(value.metaType().flags() & QMetaType::PointerToQObject))
            return false;
        const QObject *o = value.value<QObject *>();
        return o && o->inherits(plan.className.toLatin1().constData());
    }
    }
    return false;
}

bool writeAs(QObject *obj, const QMetaProperty &prop, QVariant value)
{
    if (value.metaType() == prop.metaType())
        return writeRaw(obj, prop, value.constData());
    if (prop.metaType() == QMetaType::fromType<QVariant>())
        return writeRaw(obj, prop, &value);
    if (!value.convert(prop.metaType()))
        return false;
    return prop.write(obj, value);
}

} // namespace

QUrl TRKModel::urlFromReplyText(const QString &text)
{
    static const auto allowed = [] {
        std::array<bool, 128> table{};
        for (const char c : std::string_view(
                 "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~:/?#[]@!$&'()*+,;=%"))
            table[size_t(c)] = true;
        return table;
    }();
    int hashes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() > 127 || !allowed[c.unicode()])
            return {};
        if (c == QLatin1Char('#') && ++hashes > 1)
            return {};
        if (c == QLatin1Char('%')) {
            const auto hex = [](QChar h) { return std::isxdigit(static_cast<unsigned char>(h.toLatin1())) != 0; };
            if (i + 2 >= text.size() || !hex(text.at(i + 1)) || !hex(text.at(i + 2)))
                return {};
        }
    }
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

namespace {

QString numberText(const QVariant &value)
{
    const Num n = numOf(value);
    if (n.isInt)
        return QString::number(n.i);
    if (!std::isfinite(n.d))
        return QString::number(n.d);
    // The plain formatter has no fraction digits and rounds half to even.
    const double r = std::nearbyint(n.d);
    return QString::number(r == 0.0 ? 0.0 : r, 'f', 0);
}

void logMismatch(const QVariant &value, const QString &key)
{
    qCDebug(lcApp).nospace().noquote() << " " << value.toString() << (value.canConvert<QString>() ? "" : value.typeName())
                                       << " vs " << key << " 类型不一致";
}

// A reply text into a number property: read as an integer or a float as
// the property's type code says.
void writeNumberText(QObject *obj, const QMetaProperty &prop, const Plan &plan, const QString &text)
{
    if (plan.qbi)
        writeNumber(obj, prop, Num{true, TRKModel::integerReading(text), 0});
    else if (plan.fd)
        writeNumber(obj, prop, Num{false, 0, double(TRKModel::floatReading(text))});
}

void apply(QObject *obj, const QMetaProperty &prop, const Plan &plan, const QVariant &value, const QString &key)
{
    if (TRKModel::isNull(value)) {
        if (plan.cls == PClass::Number)
            writeNumber(obj, prop, Num{});
        return;
    }
    if (isInstance(value, plan)) {
        switch (plan.cls) {
        case PClass::Number:
            writeNumber(obj, prop, numOf(value));
            break;
        case PClass::Value:
            // A number cannot stand for a point, size or rectangle.
            if (!isNumberVariant(value))
                writeAs(obj, prop, value);
            break;
        default:
            writeAs(obj, prop, value);
            break;
        }
        return;
    }
    if (plan.nsNumber) {
        if (value.metaType().id() != QMetaType::QString)
            return; // lists and dictionaries have no number reading
        writeNumberText(obj, prop, plan, value.toString());
        return;
    }
    if (plan.nsurl) {
        if (value.metaType().id() == QMetaType::QString)
            writeAs(obj, prop, QVariant(TRKModel::urlFromReplyText(value.toString())));
        return;
    }
    if (plan.nsdate) {
        if (value.metaType().id() == QMetaType::QString) {
            const QDateTime date = TRKModel::dateFormatter().dateFromString(value.toString());
            if (date.isValid())
                writeAs(obj, prop, QVariant(date));
        }
        return;
    }
    if (plan.array || plan.dictionary) {
        logMismatch(value, key);
        return;
    }
    if (isNumberVariant(value) && plan.string)
        writeAs(obj, prop, QVariant(numberText(value)));
}

} // namespace

// ---------------------------------------------------------------------------
// TRKModel

TRKModel::TRKModel(QObject *parent)
    : QObject(parent)
{
}

TRKModel::~TRKModel() = default;

TRKModel &TRKModel::initWithDictionary(const QVariant &dictionary)
{
    m_propertyAttributes.clear();
    mappingWithDictionary(dictionary);
    return *this;
}

void TRKModel::mappingWithDictionary(const QVariant &dictionary)
{
    if (isNull(dictionary)) {
        qCDebug(lcApp) << "dictionary is nil";
        return;
    }
    const int id = dictionary.metaType().id();
    if (id == QMetaType::QVariantMap || dictionary.metaType() == QMetaType::fromType<TRKMutableDictionary>()) {
        mappingValueWithDictionary(dictionary.toMap());
        return;
    }
    if (id == QMetaType::QVariantHash) {
        QVariantMap map;
        const QVariantHash hash = dictionary.toHash();
        for (auto it = hash.begin(); it != hash.end(); ++it)
            map.insert(it.key(), it.value());
        mappingValueWithDictionary(map);
        return;
    }
    qCDebug(lcApp) << "dictionary != [NSDictionary class]";
}

namespace {

// The number entries a mapping of `obj` must set to 0 when its reply lacks
// them: for a record just made, those its constructor left non-zero.
const QList<int> *freshNumbersToZero(QObject *obj, const Table &table, bool fresh)
{
    if (!fresh)
        return nullptr;
    if (!table.freshKnown.load(std::memory_order_acquire)) {
        QList<int> nonZero;
        for (const int i : table.numberEntries) {
            const Entry &e = table.entries.at(i);
            if (!e.plainNumber || !holdsZero(obj, e))
                nonZero.append(i);
        }
        static QMutex mutex;
        QMutexLocker lock(&mutex);
        if (!table.freshKnown.load(std::memory_order_relaxed)) {
            table.freshNonZero = nonZero;
            table.freshKnown.store(true, std::memory_order_release);
        }
    }
    return &table.freshNonZero;
}

// Every number property the reply did not visit reads 0 after a mapping
// (a re-mapping resets it); writing is skipped where it already holds 0.
void zeroUnvisitedNumbers(QObject *obj, const Table &table, const QVarLengthArray<bool, 128> &visited,
                          const QList<int> *candidates)
{
    for (const int i : candidates ? *candidates : table.numberEntries) {
        if (visited[i])
            continue;
        const Entry &e = table.entries.at(i);
        if (e.plainNumber && holdsZero(obj, e))
            continue;
        writeNumber(obj, e.prop, Num{});
    }
}

} // namespace

namespace {

// The entry of `key` in `table`, or -1. The rows of one reply share their
// keys (the reply reader makes each key once), so the key's text is known
// by where it lies: a small cache on each thread remembers where, holding
// a reference, so that text cannot change or go while it is remembered.
// Hashing every key of every row cost more than the rest of the mapping.
int entryIndex(const Table &table, const QString &key)
{
    struct Slot
    {
        QString key;
        const Table *table = nullptr;
        int index = -1;
    };
    // Enough that the keys of one row seldom share a slot.
    static constexpr int kSlotBits = 8;
    thread_local std::array<Slot, size_t(1) << kSlotBits> slots;
    const auto where = quint64(reinterpret_cast<quintptr>(key.constData()));
    Slot &slot = slots[size_t((where * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits))];
    // Only a text that holds its characters itself is known by where they
    // lie (not a literal, not one over someone else's bytes).
    const bool owned = key.data_ptr().isMutable();
    if (owned && slot.table == &table && slot.key.constData() == key.constData() && slot.key.size() == key.size())
        return slot.index;
    const auto found = table.byName.constFind(key);
    const int index = found == table.byName.cend() ? -1 : *found;
    if (!owned)
        return index;
    slot.key = key;
    slot.table = &table;
    slot.index = index;
    return index;
}

} // namespace

void TRKModel::mappingValueWithDictionary(const QVariantMap &dictionary)
{
    const Table &table = tableFor(metaObject());
    m_propertyAttributes = table.atts;
    const QList<int> *toZero = freshNumbersToZero(this, table, std::exchange(m_fresh, false));
    QVarLengthArray<bool, 128> visited(table.entries.size());
    std::fill(visited.begin(), visited.end(), false);
    for (auto it = dictionary.constBegin(); it != dictionary.constEnd(); ++it) {
        const int found = entryIndex(table, it.key());
        if (found < 0)
            continue;
        const Entry &e = table.entries.at(found);
        visited[found] = true;
        const QVariant &value = it.value();
        // Texts, numbers, booleans and nulls, the bulk of every row, go in
        // straight, by the same rules apply() follows for them; everything
        // else takes the general rules.
        switch (value.metaType().id()) {
        case QMetaType::QString: {
            const QString &text = *static_cast<const QString *>(value.constData());
            if (e.plainString) {
                writeRaw(this, e.prop, &text);
                continue;
            }
            if (e.url) {
                if (TRKUrlField *field = urlField(e.prop.propertyIndex())) {
                    field->setReplyText(text);
                    continue;
                }
            }
            if (e.numberFromText) {
                writeNumberText(this, e.prop, e.plan, text);
                continue;
            }
            break;
        }
        case QMetaType::LongLong:
        case QMetaType::Double:
        case QMetaType::Bool:
            if (e.textFromNumber) {
                const QString text = numberText(value);
                writeRaw(this, e.prop, &text);
                continue;
            }
            if (e.number) {
                writeNumber(this, e.prop, numOf(value));
                continue;
            }
            break;
        case QMetaType::Nullptr:
            if (e.plan.cls == PClass::Number)
                writeNumber(this, e.prop, Num{});
            continue;
        default:
            break;
        }
        apply(this, e.prop, e.plan, value, e.name);
    }
    zeroUnvisitedNumbers(this, table, visited, toZero);
}

TRKUrlField *TRKModel::urlField(int)
{
    return nullptr;
}

void TRKModel::adpterValue(const QVariant &value, const QString &key, const QString &propertyAtts)
{
    if (key.isEmpty())
        return;
    const int index = metaObject()->indexOfProperty(key.toLatin1().constData());
    if (index < 0)
        return; // no such property: ignored like any unknown key
    const QMetaProperty prop = metaObject()->property(index);
    if (!prop.isWritable())
        return;
    apply(this, prop, planFor(propertyAtts), value, key);
}

QStringList TRKModel::propertyNames()
{
    const Table &table = tableFor(metaObject());
    m_propertyAttributes = table.atts;
    return table.names;
}

QString TRKModel::className_Property(const QString &attributes, const QHash<QString, QString> &underlyingTypes)
{
    const QString type = attributes.section(QLatin1Char(','), 0, 0);
    if (!type.contains(QLatin1Char('@'))) {
        const QString code = type.startsWith(QLatin1Char('T')) ? type.mid(1) : type;
        return underlyingTypes.value(code);
    }
    if (type.size() > 3) {
        const QString name = type.mid(1).mid(2).chopped(1);
        return knownClass(name) ? name : QString();
    }
    return {};
}

QHash<QString, QString> TRKModel::underlyingDataTypes()
{
    static const QHash<QString, QString> types = [] {
        QHash<QString, QString> t;
        for (const char *code : {"i", "B", "q", "c", "s", "f", "d", "I", "C", "S", "Q"})
            t.insert(QString::fromLatin1(code), QStringLiteral("NSNumber"));
        for (const char *code :
             {"{CGPoint=dd}", "{CGSize=dd}", "{CGRect={CGPoint=dd}{CGSize=dd}}", "{_NSRange=QQ}"})
            t.insert(QString::fromLatin1(code), QStringLiteral("NSValue"));
        return t;
    }();
    return types;
}

bool TRKModel::isNull(const QVariant &object)
{
    return !object.isValid() || object.metaType().id() == QMetaType::Nullptr;
}

QString TRKModel::attributeText(const QMetaProperty &property)
{
    const QMetaType type = property.metaType();
    QString code;
    bool copy = false;
    bool object = false;
    switch (type.id()) {
    case QMetaType::Bool: code = QStringLiteral("B"); break;
    case QMetaType::Int: code = QStringLiteral("i"); break;
    case QMetaType::UInt: code = QStringLiteral("I"); break;
    case QMetaType::LongLong:
    case QMetaType::Long: code = QStringLiteral("q"); break;
    case QMetaType::ULongLong:
    case QMetaType::ULong: code = QStringLiteral("Q"); break;
    case QMetaType::Double: code = QStringLiteral("d"); break;
    case QMetaType::Float: code = QStringLiteral("f"); break;
    case QMetaType::Short: code = QStringLiteral("s"); break;
    case QMetaType::UShort: code = QStringLiteral("S"); break;
    case QMetaType::Char:
    case QMetaType::SChar: code = QStringLiteral("c"); break;
    case QMetaType::UChar: code = QStringLiteral("C"); break;
    case QMetaType::QPointF:
    case QMetaType::QPoint: code = QStringLiteral("{CGPoint=dd}"); break;
    case QMetaType::QSizeF:
    case QMetaType::QSize: code = QStringLiteral("{CGSize=dd}"); break;
    case QMetaType::QRectF:
    case QMetaType::QRect: code = QStringLiteral("{CGRect={CGPoint=dd}{CGSize=dd}}"); break;
    case QMetaType::QString: code = QStringLiteral("@\"NSString\""); copy = true; break;
    case QMetaType::QUrl: code = QStringLiteral("@\"NSURL\""); copy = true; break;
    case QMetaType::QDateTime: code = QStringLiteral("@\"NSDate\""); object = true; break;
    case QMetaType::QVariantList:
    case QMetaType::QStringList: code = QStringLiteral("@\"NSArray\""); copy = true; break;
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: code = QStringLiteral("@\"NSDictionary\""); copy = true; break;
    case QMetaType::QByteArray: code = QStringLiteral("@\"NSData\""); copy = true; break;
    case QMetaType::QVariant: code = QStringLiteral("@"); object = true; break;
    default:
        if (type == QMetaType::fromType<TRKMutableArray>()) {
            code = QStringLiteral("@\"NSMutableArray\"");
            object = true;
        } else if (type == QMetaType::fromType<TRKMutableDictionary>()) {
            code = QStringLiteral("@\"NSMutableDictionary\"");
            object = true;
        } else if (property.isEnumType()) {
            code = QStringLiteral("i");
        } else if ((type.flags() & QMetaType::PointerToQObject) && type.metaObject()) {
            code = QStringLiteral("@\"%1\"").arg(QString::fromLatin1(type.metaObject()->className()));
            object = true;
        } else {
            code = QStringLiteral("{%1=}").arg(QString::fromLatin1(type.name()));
        }
        break;
    }
    QStringList parts{QLatin1Char('T') + code};
    if (!property.isWritable())
        parts << QStringLiteral("R");
    if (copy)
        parts << QStringLiteral("C");
    else if (object && property.isWritable())
        parts << QStringLiteral("&");
    parts << QStringLiteral("N") << QStringLiteral("V_") + QString::fromLatin1(property.name());
    return parts.join(QLatin1Char(','));
}

bool TRKModel::setValueForKey(QObject *object, const QString &key, const QVariant &value)
{
    if (!object || key.isEmpty())
        return false;
    const int index = object->metaObject()->indexOfProperty(key.toLatin1().constData());
    if (index < 0)
        return false;
    const QMetaProperty prop = object->metaObject()->property(index);
    if (!prop.isWritable())
        return false;
    const bool scalar = isScalarProperty(prop);
    if (isNull(value)) {
        if (scalar)
            return false;
        return prop.write(object, QVariant(prop.metaType()));
    }
    if (scalar) {
        if (isNumberVariant(value))
            return writeNumber(object, prop, numOf(value));
        if (value.metaType().id() == QMetaType::QString)
            return writeNumber(object, prop, Num{true, integerReading(value.toString()), 0});
        return false;
    }
    return writeAs(object, prop, value);
}

qint64 TRKModel::integerReading(const QString &text)
{
    return ReplyNumber::integerFromText(text);
}

float TRKModel::floatReading(const QString &text)
{
    return ReplyNumber::floatFromText(text);
}

QVariant TRKModel::parseJSON(const QByteArray &bytes)
{
    // Plain replies are read straight into the tree; anything unusual is
    // Qt's parser's to decide.
    if (std::optional<QVariant> tree = ReplyJson::read(bytes))
        return std::move(*tree);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || doc.isNull())
        return {};
    return doc.toVariant();
}

namespace {
// One thread, so that replies are read, and answered, in the order they
// were handed in. Emptied and joined when the application quits: records
// are made here, and must not be still in the making while Qt goes.
QThreadPool &replyReader()
{
    static QThreadPool pool;
    static const bool adopted = [] {
        pool.setMaxThreadCount(1);
        pool.setObjectName(QStringLiteral("TRKReplyReader"));
        qh::WorkerPools::adopt(&pool);
        return true;
    }();
    Q_UNUSED(adopted);
    return pool;
}

struct ReaderResult
{
    QVariant parsed;
    std::any prepared;
};

// Holds the last reference to what it is given and lets go of it when the
// reader runs it. Nothing is copied on the way: the main thread keeps no
// reference that could outlive this one and make it free the lot itself.
class ReleaseOnReader final : public QRunnable
{
public:
    explicit ReleaseOnReader(std::any remains)
        : m_remains(std::move(remains))
    {
    }
    void run() override { m_remains.reset(); }

private:
    std::any m_remains;
};
} // namespace

void TRKModel::parseJSONInBackground(const QByteArray &bytes, QObject *context,
                                     std::function<void(const QVariant &parsed)> done)
{
    parseJSONInBackground(bytes, context, {}, [done = std::move(done)](const QVariant &parsed, std::any &) {
        if (done)
            done(parsed);
    });
}

void TRKModel::parseJSONInBackground(const QByteArray &bytes, QObject *context, PrepareBlock prepare,
                                     std::function<void(const QVariant &parsed, std::any &prepared)> done)
{
    const QPointer<QObject> guard(context);
    const bool hasContext = context != nullptr;
    replyReader().start([bytes, guard, hasContext, prepare = std::move(prepare), done = std::move(done)] {
        auto result = std::make_shared<ReaderResult>();
        result->parsed = parseJSON(bytes);
        if (prepare && result->parsed.isValid())
            result->prepared = prepare(result->parsed);
        trkDispatchMain([guard, hasContext, result, done] {
            if (done && (!hasContext || guard))
                done(result->parsed, result->prepared);
            // A reply of millions of values takes long to free as well:
            // what the caller did not keep is freed off the main thread,
            // also when nobody wanted it any more. It is moved out whole,
            // so that the reader's hold is the only one left.
            releaseOnReplyReader(std::any(std::move(*result)));
        });
    });
}

void TRKModel::afterPendingReplies(QObject *context, std::function<void()> block)
{
    const QPointer<QObject> guard(context);
    const bool hasContext = context != nullptr;
    replyReader().start([guard, hasContext, block = std::move(block)] {
        trkDispatchMain([guard, hasContext, block] {
            if (!hasContext || guard)
                block();
        });
    });
}

void TRKModel::releaseOnReplyReader(std::any remains)
{
    if (!remains.has_value())
        return;
    // Dropped on the reader when it runs; at quit it may be dropped unrun,
    // where the pool is emptied.
    replyReader().start(new ReleaseOnReader(std::move(remains)));
}

void TRKModel::handToMainThread(QObject *record)
{
    // The reader is joined before the application object goes, so the
    // application is there whenever a prepare block runs.
    const QCoreApplication *app = QCoreApplication::instance();
    if (record && app && record->thread() != app->thread() && record->thread() == QThread::currentThread())
        record->moveToThread(app->thread());
}

bool TRKModel::makesRecord(const QVariant &entry)
{
    return entry.typeId() == QMetaType::QVariantMap && !static_cast<const QVariantMap *>(entry.constData())->isEmpty();
}

void TRKModel::GET(const QString &url, const QVariantMap &parameters, SuccessBlock success, FailureBlock failure)
{
    GETWithReply(
        url, parameters,
        [success = std::move(success)](const QVariant &parsed, const QByteArray &) {
            if (success)
                success(parsed);
        },
        std::move(failure));
}

void TRKModel::GETWithReply(const QString &url, const QVariantMap &parameters, ReplyBlock success,
                            FailureBlock failure)
{
    GETWithReply(
        url, parameters, {},
        [success = std::move(success)](const QVariant &parsed, const QByteArray &bytes, std::any &) {
            if (success)
                success(parsed, bytes);
        },
        std::move(failure));
}

void TRKModel::GETWithReply(const QString &url, const QVariantMap &parameters, PrepareBlock prepare,
                            PreparedReplyBlock success, FailureBlock failure)
{
    // A reply that comes after the model is gone runs neither block.
    QPointer<TRKModel> self(this);
    QSNNetworkRequest::requestManager()->POST_N(
        url, parameters,
        [self, prepare, success, failure](QNetworkReply *, const QByteArray &bytes) {
            if (!self)
                return;
            parseJSONInBackground(bytes, self, prepare,
                                  [success, failure, bytes](const QVariant &parsed, std::any &prepared) {
                                      if (!parsed.isValid()) {
                                          if (failure)
                                              failure(QStringLiteral("请求失败"));
                                          return;
                                      }
                                      if (success)
                                          success(parsed, bytes, prepared);
                                  });
        },
        [self, failure](QNetworkReply *, const QSNNetworkError &error) {
            if (!self)
                return;
            const QString message = QSNNetworkRequest::handleError(error);
            afterPendingReplies(self, [failure, message] {
                if (failure)
                    failure(message);
            });
        },
        this);
}

void TRKModel::POSTFile(const QString &, const QVariantMap &, const QString &, const QString &, SuccessBlock,
                        FailureBlock)
{
}
