#pragma once

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariant>

#include <atomic>

// Bookkeeping of one memory-tier entry.
struct TRKMemoryCacheNode
{
    QString _key;
    // 1 when stored, plus 1 for every read that finds the entry.
    quint64 _accessedCount = 0;
    // true keeps the entry out of every eviction; callers pass false.
    bool _isEvitable = false;
};

// The in-memory tier of the two-tier cache: objects under text keys, at
// most `memoryCacheCostLimit` entries (35), evicting the entries read least
// often. Emptied on a memory warning, when the app resigns the active
// state and when it quits. One mutex guards its maps, so every operation
// takes effect at once, in the order it was called: a read made after an
// insert from any thread sees the insert.
class TRKCacheMemory : public QObject
{
    Q_OBJECT
public:
    static TRKCacheMemory *sharedMemory();

    // A tier of its own (tests, benchmarks); the app uses sharedMemory().
    explicit TRKCacheMemory(QObject *parent = nullptr);
    ~TRKCacheMemory() override;

    void setObject(const QVariant &object, const QString &key);
    void setObject(const QVariant &object, const QString &key, bool isEvitable, quint64 costLimit);
    // An invalid QVariant when the key is not stored.
    [[nodiscard]] QVariant objectForKey(const QString &key);
    [[nodiscard]] bool containsDataForKey(const QString &key);
    void removeDataForKey(const QString &key);
    void removeAllData();

    [[nodiscard]] quint64 memoryCacheCostLimit() const { return _memoryCacheCostLimit; }
    // Nothing in the app calls it.
    void setMemoryCacheCostLimit(quint64 limit) { _memoryCacheCostLimit = limit; }

    // Successful reads since the tier was last emptied, less the counts of
    // entries removed by key (never below zero).
    [[nodiscard]] quint64 totalAccessed();
    [[nodiscard]] int count();

private:
    // Both run only with the mutex held.
    void setTotalAccessed(const QString &key);
    void cacheObjectManagerWithcostLimit(quint64 limit);
    void observeApplicationEvents();

    QHash<QString, QVariant> _objects;
    QHash<QString, TRKMemoryCacheNode> _cacheNode;
    quint64 _totalAccessed = 0;
    std::atomic<quint64> _memoryCacheCostLimit{35};
    mutable QMutex _mutex;
};
