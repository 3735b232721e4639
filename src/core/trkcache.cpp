/*
 * Fronts the disk and memory tiers: keys are percent-escaped, pictures become JPEG bytes and
 * objects become a checked archive before reaching a tier. Disk reads go through the disk tier's
 * dataForKey(), whose block receives the escaped key; each wrapper here unescapes it before
 * calling the caller's block. A missing or unreadable entry reaches the block as empty bytes,
 * which turn into a null image or an invalid QVariant. The JSON helpers and the archive functions
 * are static and use no cache state.
 */
#include "trkcache.h"

#include "trkcachedisk.h"
#include "trkcachememory.h"

#include <QBuffer>
#include <QDataStream>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <array>
#include <mutex>

namespace {
constexpr quint32 archiveMagic = 0x54524b4f; // "TRKO"
// 1: the object right after the header. 2: the header also holds the
// object's length and CRC-32, so a damaged file reads as a miss instead of
// as a silently altered object. Both are read.
constexpr quint32 archiveVersionPlain = 1;
// Only this version is written. Its header is magic, version, payload length and CRC, four 32-bit
// QDataStream fields, hence the 16-byte header size.
constexpr quint32 archiveVersion = 2;
constexpr int archiveHeaderSize = 16;

// Table-driven CRC in reflected bit order, starting from and finally XORed with all ones. The
// table is built once, on the first call.
quint32 crc32(const QByteArray &bytes)
{
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char b : bytes)
        crc = table[(crc ^ quint8(b)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// The whole payload must be consumed: trailing bytes after a complete QVariant also read as
// nothing.
QVariant readObject(const QByteArray &payload)
{
    QDataStream in(payload);
    in.setVersion(QDataStream::Qt_6_4);
    QVariant object;
    in >> object;
    // A truncated or altered file must read as nothing, not as half an object.
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return {};
    return object;
}

// Characters that may stand in a URL unescaped, less ".", ":" and "/",
// which would make a key into a path or a hidden file.
const QByteArray keepUnescaped = QByteArrayLiteral("!$&'()*+,;=?@");

QByteArray jpegBytes(const QImage &image)
{
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(100);
    // JPEG has no alpha: draw transparent pictures over white first so
    // their clear areas do not come back black.
    QImage opaque = image;
    if (image.hasAlphaChannel()) {
        opaque = QImage(image.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        opaque.setDevicePixelRatio(image.devicePixelRatio());
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
    }
    if (!writer.write(opaque))
        return {};
    return bytes;
}
} // namespace

TRKCache *TRKCache::sharedCache()
{
    static TRKCache *shared = nullptr;
    static std::once_flag once;
    std::call_once(once, [] { shared = new TRKCache; });
    return shared;
}

TRKCache::TRKCache(QObject *parent)
    : TRKCache(QStringLiteral("VQCache"), parent)
{
}

TRKCache::TRKCache(const QString &directory, QObject *parent)
    : QObject(parent)
    , m_cacheDisk(new TRKCacheDisk(directory, this))
    , m_cacheMemory(TRKCacheMemory::sharedMemory())
{
}

TRKCache::~TRKCache() = default;

QString TRKCache::escapedKey(const QString &key)
{
    if (key.isEmpty())
        return {};
    // Alphanumerics and "-_~" stay as they are by default; the include set forces "." to be
    // escaped too. For example, "a/b.c" becomes "a%2Fb%2Ec". The result is pure ASCII, so
    // fromLatin1 loses nothing.
    return QString::fromLatin1(key.toUtf8().toPercentEncoding(keepUnescaped, QByteArrayLiteral(".")));
}

QString TRKCache::unescapedKey(const QString &key)
{
    if (key.isEmpty())
        return {};
    // Decodes every percent sequence, so it undoes escapedKey(); an empty key stays empty.
    return QString::fromUtf8(QByteArray::fromPercentEncoding(key.toUtf8()));
}

bool TRKCache::setDataToDiskWithData(const QByteArray &data, const QString &key)
{
    return m_cacheDisk->setData(data, escapedKey(key));
}

void TRKCache::setDataToMemoryWithData(const QByteArray &data, const QString &key)
{
    // jpegBytes() returns null bytes for a null image or a failed encode, so such a picture never
    // reaches the memory tier.
    if (data.isNull())
        return;
    m_cacheMemory->setObject(data, escapedKey(key));
}

void TRKCache::dataForKey(const QString &key, DataBlock block)
{
    m_cacheDisk->dataForKey(escapedKey(key), [block = std::move(block)](const QByteArray &data, const QString &k) {
        if (block)
            block(data, unescapedKey(k));
    });
}

bool TRKCache::setImageToDiskWithImage(const QImage &image, const QString &key)
{
    // A failed encode gives empty bytes, which the disk tier refuses, so this returns false.
    return setDataToDiskWithData(jpegBytes(image), key);
}

void TRKCache::setImageToMemoryWithImage(const QImage &image, const QString &key)
{
    setDataToMemoryWithData(jpegBytes(image), key);
}

void TRKCache::imageForKey(const QString &key, ImageBlock block)
{
    m_cacheDisk->dataForKey(escapedKey(key), [block = std::move(block)](const QByteArray &data, const QString &k) {
        if (!block)
            return;
        // A miss arrives as empty bytes and yields a null image without attempting to decode.
        block(data.isEmpty() ? QImage() : QImage::fromData(data), unescapedKey(k));
    });
}

bool TRKCache::setObjectToDisk(const QVariant &object, const QString &key)
{
    if (!object.isValid())
        return false;
    // archivedObject() returns empty bytes when serialising fails, and the disk tier refuses empty
    // data, so such an object also returns false.
    return setDataToDiskWithData(archivedObject(object), key);
}

void TRKCache::setObjectToMemory(const QVariant &object, const QString &key)
{
    m_cacheMemory->setObject(object, key);
}

void TRKCache::setObjectToMemory(const QVariant &object, const QString &key, quint64 costLimit)
{
    m_cacheMemory->setObject(object, key, false, costLimit);
}

void TRKCache::objectFormDiskForKey(const QString &key, ObjectBlock block)
{
    m_cacheDisk->dataForKey(escapedKey(key), [block = std::move(block)](const QByteArray &data, const QString &k) {
        if (block)
            block(unarchivedObject(data), unescapedKey(k));
    });
}

void TRKCache::objectFormMemoryForKey(const QString &key, const ObjectBlock &block)
{
    const QVariant object = m_cacheMemory->objectForKey(key);
    if (block)
        block(object, key);
}

void TRKCache::removeDiskCacheDataForKey(const QString &key)
{
    m_cacheDisk->removeDataForKey(escapedKey(key));
}

void TRKCache::removeDiskAllData()
{
    m_cacheDisk->removeAllData();
}

void TRKCache::removeMemoryCacheDataForKey(const QString &key)
{
    m_cacheMemory->removeDataForKey(escapedKey(key));
}

void TRKCache::removeMemoryAllData()
{
    m_cacheMemory->removeAllData();
}

bool TRKCache::isDataExistOnDiskForKey(const QString &key)
{
    return m_cacheDisk->isDataExistOnDiskForKey(escapedKey(key));
}

bool TRKCache::containsMemoryObjectForKey(const QString &key)
{
    return m_cacheMemory->containsDataForKey(escapedKey(key));
}

float TRKCache::diskCacheSize()
{
    return m_cacheDisk->diskCacheSize();
}

quint64 TRKCache::diskCacheFileCount()
{
    return m_cacheDisk->diskCacheFileCount();
}

QByteArray TRKCache::dataWithJSONObjectWithObject(const QVariant &object)
{
    QJsonDocument doc;
    const QMetaType type = object.metaType();
    // The JSON types are tested first. Texts and byte arrays are kept out of the map and list
    // branches so they never become JSON, and any other scalar leaves a null document.
    if (type == QMetaType::fromType<QJsonDocument>())
        doc = object.toJsonDocument();
    else if (type == QMetaType::fromType<QJsonObject>())
        doc = QJsonDocument(object.toJsonObject());
    else if (type == QMetaType::fromType<QJsonArray>())
        doc = QJsonDocument(object.toJsonArray());
    else if (object.canConvert<QVariantMap>() && type != QMetaType::fromType<QString>())
        doc = QJsonDocument(QJsonObject::fromVariantMap(object.toMap()));
    else if (object.canConvert<QVariantList>() && type != QMetaType::fromType<QString>()
             && type != QMetaType::fromType<QByteArray>())
        doc = QJsonDocument(QJsonArray::fromVariantList(object.toList()));
    if (doc.isNull())
        return {};
    return doc.toJson(QJsonDocument::Indented);
}

QVariant TRKCache::JSONObjectWithDataWithData(const QByteArray &data)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError)
        return {};
    if (doc.isObject())
        return doc.object().toVariantMap();
    if (doc.isArray())
        return doc.array().toVariantList();
    return {};
}

QByteArray TRKCache::archivedObject(const QVariant &object)
{
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << object;
        if (out.status() != QDataStream::Ok)
            return {};
    }
    QByteArray bytes;
    bytes.reserve(archiveHeaderSize + payload.size());
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    // For example, a 10-byte payload yields 26 bytes in all: the 16-byte header, then the payload.
    out << archiveMagic << archiveVersion << quint32(payload.size()) << crc32(payload);
    if (out.status() != QDataStream::Ok)
        return {};
    bytes.append(payload);
    return bytes;
}

QVariant TRKCache::unarchivedObject(const QByteArray &data)
{
    // Eight bytes are the least that can hold the magic and the version.
    if (data.size() < 8)
        return {};
    QDataStream in(data);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    quint32 version = 0;
    in >> magic >> version;
    if (in.status() != QDataStream::Ok || magic != archiveMagic)
        return {};
    if (version == archiveVersionPlain)
        return readObject(data.mid(8));
    if (version != archiveVersion || data.size() < archiveHeaderSize)
        return {};
    quint32 length = 0;
    quint32 checksum = 0;
    in >> length >> checksum;
    const QByteArray payload = data.mid(archiveHeaderSize);
    // The length is compared in 64 bits. Any mismatch in length or CRC reads as a miss rather than
    // as an altered object.
    if (in.status() != QDataStream::Ok || quint64(length) != quint64(payload.size()) || crc32(payload) != checksum)
        return {};
    return readObject(payload);
}
