#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>

class TRKCacheMemory;
class TRKCacheSweep;
class TRKSerialQueue;
struct TRKCacheFolder;

// The on-disk tier of the two-tier cache: one file per key in a folder of
// the profile's caches directory, and the expiry list "TRKCacheAttributeList"
// beside them (see trkcachelist.h). An entry whose newest member is 7 days
// or more old is past its time: a read answers nothing for it (and drops
// the memory tier's copy of it), and every creation starts a sweep that
// deletes the files of such keys (see trkcachesweep.h); neither the creator
// nor the tier's reads and writes wait for it. The folder's existence,
// size and count and the expiry list are answered once the sweep is done.
// Reads ask the shared memory tier first and keep what they read from a
// file there; the entry's age comes from an index of the list kept in
// memory, which reads only what changed in the file. Writes and removals
// run on the tier's own serial queue; a read runs there too when work is
// queued before it (or it is long), and at once otherwise; read results
// reach the caller on the main thread, always after the call returned.
//
// Any number of cache objects, in this process or others, may share a
// folder: every change to the expiry list holds a lock on it (the kernel's
// lock on the folder itself), so no member is lost or torn; a writer holds
// its new file locked from its making until its member is in the list, so
// a sweep removes neither the temporary of a write under way nor the fresh
// file of a key whose old entry it found expired (see trkcachefile.h).
//
// Entries are written all or nothing (synced, then renamed into place, as a
// plain QSaveFile does), owner-only, and never through a symbolic link;
// only regular files are read (see trkcachefile.h). Each write adds its
// key's member to the end of the list in place (the cost does not grow with
// the keys); a write that finds the list holding more earlier members of
// keys written again than keys writes it whole, one member a key, and the
// sweep writes it whole again when it takes members out.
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
    // On `directory` below the caches directory; starts the expiry sweep.
    explicit TRKCacheDisk(const QString &directory, QObject *parent = nullptr);
    // Stops the sweep where it is (the next start does the rest).
    ~TRKCacheDisk() override;

    [[nodiscard]] QString trk_filePathWithKey(const QString &key) const;

    // Queues the write; false (and nothing queued) for an empty key, empty
    // bytes or a key that cannot be a file name here.
    bool setData(const QByteArray &data, const QString &key);
    // The block runs once on the main thread with the bytes (null when
    // there are none, or the entry is past its time) and the key; at once,
    // on the calling thread, with nothing for an empty key.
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
    // Sweeps the folder now, on the calling thread.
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
    // The list's read, whole write and append, for callers that hold its lock.
    [[nodiscard]] QVariantMap readList(bool *ok = nullptr) const;
    void writeList(const QVariantMap &list);
    void appendMember(const QString &key);
    void waitForSweep() const;
    // A read's work: the entry's age, the memory tier, the file. With a
    // `limit` (a read in place) false, and nothing changed, when that
    // would read more than `limit` bytes of the list or the entry;
    // otherwise true with `bytes` set (null for nothing).
    [[nodiscard]] bool readEntry(const QString &key, double now, double interval, qint64 limit, QByteArray *bytes);
    static void answer(DataBlock &&block, QByteArray &&bytes, const QString &key);

    QString _cacheDiskPath;
    QString _listPath;
    std::unique_ptr<TRKSerialQueue> _diskIoQueue;
    std::shared_ptr<TRKCacheFolder> _folder;
    std::shared_ptr<TRKCacheSweep> _sweep;
    TRKCacheMemory *_memoryCache = nullptr;
    double _timeoutInterval = defaultTimeoutInterval;
};
