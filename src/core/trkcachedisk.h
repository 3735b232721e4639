#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class TRKCacheMemory;
class TRKSerialQueue;

// The on-disk tier of the two-tier cache: one file per key in a folder of
// the profile's caches directory, and the expiry list "TRKCacheAttributeList"
// beside them (a JSON object from key to the time of its last write, in
// seconds since 1 January 2001 UTC, written "%f"). Every creation deletes
// the file of each key last written 7 days or more before, as the first
// block on the tier's queue (so before any work made on the tier, and
// without holding up its creator); reads do not check the age. Reads ask
// the shared memory tier first and keep what they read from a file there.
// Writes and removals run on the tier's own serial queue; a read runs there
// too when work is queued before it, and at once otherwise; read results
// reach the caller on the main thread.
//
// Any number of cache objects, in this process or others, may share a
// folder: every change to the expiry list holds a lock on it (a lock file
// beside the folder, "<folder>.lock"), so no member is lost or torn.
//
// Entries are written all or nothing, owner-only, and never through a
// symbolic link; only regular files are read. Each write adds its key's
// member to the end of the expiry list in place (the cost does not grow with
// the keys); the sweep at creation writes the list whole again when it takes
// members out, and leaves it alone otherwise.
//
// Keys must already be single file names (the cache front escapes them).
// The list's own name, names the file system cannot hold (longer than 255
// bytes, "/", ".", "..") are refused: setData() answers false and logs why.
class TRKCacheDisk : public QObject
{
    Q_OBJECT
public:
    using DataBlock = std::function<void(const QByteArray &data, const QString &key)>;

    static inline const QString attributeListName = QStringLiteral("TRKCacheAttributeList");
    static constexpr double defaultTimeoutInterval = 604800.0;

    // Nothing in the app calls it.
    static TRKCacheDisk *sharedDisk();

    // On the folder "VQCache".
    explicit TRKCacheDisk(QObject *parent = nullptr);
    // On `directory` below the caches directory; runs the expiry sweep.
    explicit TRKCacheDisk(const QString &directory, QObject *parent = nullptr);
    ~TRKCacheDisk() override;

    [[nodiscard]] QString trk_filePathWithKey(const QString &key) const;

    // Queues the write; false (and nothing queued) for an empty key, empty
    // bytes or a key that cannot be a file name here.
    bool setData(const QByteArray &data, const QString &key);
    // The block runs once on the main thread with the bytes (null when
    // there are none) and the key; at once, on the calling thread, with
    // nothing for an empty key.
    void dataForKey(const QString &key, DataBlock block);
    void removeDataForKey(const QString &key);
    // Nothing in the app calls it (nor TRKCache::removeDiskAllData, which passes it on).
    void removeAllData();

    [[nodiscard]] bool isDataExistOnDiskForKey(const QString &key);
    // Megabytes (bytes / 1048576) of everything in the folder.
    [[nodiscard]] float diskCacheSize();
    // Entries in the folder, the expiry list included.
    [[nodiscard]] quint64 diskCacheFileCount();

    // The expiry list as stored; an empty map when there is no list file,
    // and `ok` false when the file does not hold a JSON object.
    [[nodiscard]] QVariantMap getTimeoutList(bool *ok = nullptr) const;
    void addTimeoutListForKey(const QString &key);
    void cacheTimeListForData(const QVariantMap &list);
    void clearTimeoutDiskFile();

    // Nothing in the app calls these accessors.
    [[nodiscard]] QString cacheDiskPath() const { return _cacheDiskPath; }
    [[nodiscard]] TRKSerialQueue *diskIoQueue() const { return _diskIoQueue.get(); }
    [[nodiscard]] TRKCacheMemory *memoryCache() const { return _memoryCache; }
    void setMemoryCache(TRKCacheMemory *memory) { _memoryCache = memory; }
    [[nodiscard]] double timeoutInterval() const { return _timeoutInterval; }
    void setTimeoutInterval(double seconds) { _timeoutInterval = seconds; }

    // Seconds since 1 January 2001 UTC by the app's clock.
    [[nodiscard]] static double referenceDateNow();
    // Why a key cannot be stored, or empty when it can.
    [[nodiscard]] static QString refusalForKey(const QString &key);

private:
    void trk_initMethodWithCacheDirectory(const QString &directory);
    QString trk_CacheDirectory(const QString &directory);
    static QString listPath(const QString &folder);
    // The list's read and whole write, for callers that hold its lock.
    [[nodiscard]] QVariantMap readList(bool *ok = nullptr) const;
    void writeList(const QVariantMap &list);

    QString _cacheDiskPath;
    std::unique_ptr<TRKSerialQueue> _diskIoQueue;
    TRKCacheMemory *_memoryCache = nullptr;
    double _timeoutInterval = defaultTimeoutInterval;
};
