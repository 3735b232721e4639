#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

class TRKCacheDisk;
class TRKCacheMemory;

// The one entry point pages use to keep data between requests and runs:
// bytes, pictures and objects in the disk tier or the memory tier under
// text keys, read back with a block on the main thread.
//
// Keys are percent-escaped in UTF-8 before they reach a tier (".", ":" and
// "/" included), so any text is one file name on disk; blocks get the key
// back as the caller wrote it. setObjectToMemory() and objectFormMemoryForKey()
// pass the key unchanged.
//
// Objects on disk are a QVariant in a QDataStream (Qt 6.4 format) after the
// magic "TRKO" and a format version, so maps, lists, byte arrays, numbers
// and texts survive; a file that does not read back whole reads as nothing.
// Pictures are stored as JPEG at full quality.
class TRKCache : public QObject
{
    Q_OBJECT
public:
    using DataBlock = std::function<void(const QByteArray &data, const QString &key)>;
    using ImageBlock = std::function<void(const QImage &image, const QString &key)>;
    using ObjectBlock = std::function<void(const QVariant &object, const QString &key)>;

    static TRKCache *sharedCache();

    // On the folder "VQCache".
    explicit TRKCache(QObject *parent = nullptr);
    // Makes a disk tier on `directory` (which runs its expiry sweep) and
    // uses the shared memory tier.
    explicit TRKCache(const QString &directory, QObject *parent = nullptr);
    ~TRKCache() override;

    // Nothing in the app calls these accessors.
    [[nodiscard]] TRKCacheDisk *cacheDisk() const { return m_cacheDisk; }
    [[nodiscard]] TRKCacheMemory *cacheMemory() const { return m_cacheMemory; }
    [[nodiscard]] double timeoutInterval() const { return m_timeoutInterval; }
    void setTimeoutInterval(double seconds) { m_timeoutInterval = seconds; }

    // false when the disk tier refuses the key or there is nothing to store.
    bool setDataToDiskWithData(const QByteArray &data, const QString &key);
    void setDataToMemoryWithData(const QByteArray &data, const QString &key);
    void dataForKey(const QString &key, DataBlock block);

    bool setImageToDiskWithImage(const QImage &image, const QString &key);
    void setImageToMemoryWithImage(const QImage &image, const QString &key);
    void imageForKey(const QString &key, ImageBlock block);

    bool setObjectToDisk(const QVariant &object, const QString &key);
    void setObjectToMemory(const QVariant &object, const QString &key);
    void setObjectToMemory(const QVariant &object, const QString &key, quint64 costLimit);
    void objectFormDiskForKey(const QString &key, ObjectBlock block);
    // Answers at once, on the calling thread.
    void objectFormMemoryForKey(const QString &key, const ObjectBlock &block);

    void removeDiskCacheDataForKey(const QString &key);
    // Nothing in the app calls it.
    void removeDiskAllData();
    void removeMemoryCacheDataForKey(const QString &key);
    void removeMemoryAllData();

    [[nodiscard]] bool isDataExistOnDiskForKey(const QString &key);
    [[nodiscard]] bool containsMemoryObjectForKey(const QString &key);
    [[nodiscard]] float diskCacheSize();
    [[nodiscard]] quint64 diskCacheFileCount();

    // Pretty-printed JSON of a map or list (QVariantMap/List, QJsonObject,
    // QJsonArray, QJsonDocument); null bytes when it cannot be written.
    [[nodiscard]] static QByteArray dataWithJSONObjectWithObject(const QVariant &object);
    // A QVariantMap or QVariantList; an invalid QVariant when the bytes are
    // not a JSON object or array.
    [[nodiscard]] static QVariant JSONObjectWithDataWithData(const QByteArray &data);

    [[nodiscard]] static QString escapedKey(const QString &key);
    [[nodiscard]] static QString unescapedKey(const QString &key);

    // The stored form of objects on disk (see above).
    [[nodiscard]] static QByteArray archivedObject(const QVariant &object);
    [[nodiscard]] static QVariant unarchivedObject(const QByteArray &data);

private:
    TRKCacheDisk *m_cacheDisk = nullptr;
    TRKCacheMemory *m_cacheMemory = nullptr;
    double m_timeoutInterval = 0;
};
