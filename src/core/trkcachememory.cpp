/*
 * Implements the memory tier: one process-wide instance, made once, empties its maps on the app
 * events it observes, and keeps each stored object in step with a bookkeeping node under the same
 * key. Every public operation takes the one mutex. Eviction runs only inside a store, before the
 * new entry goes in, so a store never evicts the entry it adds.
 */
#include "trkcachememory.h"

#include "platform/base/notificationcenter.h"

#include <QCoreApplication>
#include <QThread>

#include <mutex>

TRKCacheMemory *TRKCacheMemory::sharedMemory()
{
    static TRKCacheMemory *shared = nullptr;
    static std::once_flag once;
    // Made exactly once, even when threads race to ask for it, and never deleted.
    std::call_once(once, [] { shared = new TRKCacheMemory; });
    return shared;
}

TRKCacheMemory::TRKCacheMemory(QObject *parent)
    : QObject(parent)
{
    QCoreApplication *app = QCoreApplication::instance();
    // With no application object, or on the main thread, the observers are added at once.
    if (!app || QThread::currentThread() == app->thread()) {
        observeApplicationEvents();
    } else if (!parent) {
        // Made first from a worker (the disk tier's read-through): observers
        // and the object itself belong on the main thread.
        moveToThread(app->thread());
        // Queued so that it runs on the main thread, after the object has moved there.
        QMetaObject::invokeMethod(this, [this] { observeApplicationEvents(); }, Qt::QueuedConnection);
    }
}

TRKCacheMemory::~TRKCacheMemory() = default;

void TRKCacheMemory::observeApplicationEvents()
{
    auto *center = qh::NotificationCenter::defaultCenter();
    const auto empty = [this](const qh::Notification &) { removeAllData(); };
    center->addObserver(this, qh::AppEvent::MemoryWarning, empty);
    center->addObserver(this, qh::AppEvent::WillResignActive, empty);
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { removeAllData(); });
}

void TRKCacheMemory::setObject(const QVariant &object, const QString &key)
{
    setObject(object, key, false, _memoryCacheCostLimit);
}

void TRKCacheMemory::setObject(const QVariant &object, const QString &key, bool isEvitable, quint64 costLimit)
{
    // An empty key or an invalid object is ignored without a word.
    if (key.isEmpty() || !object.isValid())
        return;
    {
        QMutexLocker lock(&_mutex);
        // The replaced entry's reads stay in the total on purpose: the
        // threshold reflects how much the tier has been read overall.
        if (_objects.contains(key)) {
            // Taken out first, so the old entry does not count toward the size that decides
            // eviction.
            _objects.remove(key);
            _cacheNode.remove(key);
        }
        cacheObjectManagerWithcostLimit(costLimit);
        _objects.insert(key, object);
        // The node starts at 1, a count the total never receives.
        _cacheNode.insert(key, TRKMemoryCacheNode{key, 1, isEvitable});
    }
}

QVariant TRKCacheMemory::objectForKey(const QString &key)
{
    if (key.isEmpty())
        return {};
    QMutexLocker lock(&_mutex);
    const auto it = _objects.constFind(key);
    if (it == _objects.cend())
        return {};
    // A node always exists beside each stored object, so this finds it and does not create one.
    ++_cacheNode[key]._accessedCount;
    ++_totalAccessed;
    return *it;
}

bool TRKCacheMemory::containsDataForKey(const QString &key)
{
    if (key.isEmpty())
        return false;
    QMutexLocker lock(&_mutex);
    return _objects.contains(key);
}

void TRKCacheMemory::removeDataForKey(const QString &key)
{
    if (key.isEmpty())
        return;
    QMutexLocker lock(&_mutex);
    // Run before the node is removed, since it reads that node's count.
    setTotalAccessed(key);
    _objects.remove(key);
    _cacheNode.remove(key);
}

void TRKCacheMemory::removeAllData()
{
    QMutexLocker lock(&_mutex);
    _objects.clear();
    _cacheNode.clear();
    _totalAccessed = 0;
}

quint64 TRKCacheMemory::totalAccessed()
{
    QMutexLocker lock(&_mutex);
    return _totalAccessed;
}

int TRKCacheMemory::count()
{
    QMutexLocker lock(&_mutex);
    return int(_objects.size());
}

void TRKCacheMemory::setTotalAccessed(const QString &key)
{
    const auto it = _cacheNode.constFind(key);
    if (it == _cacheNode.cend())
        return;
    // An entry's count includes the 1 it was stored with, which the total
    // never received; stop at zero instead of wrapping to a huge threshold
    // that would protect every entry from eviction.
    const quint64 count = it->_accessedCount;
    // Example: a total of 5 and a count of 7 leave 0, not a wrapped value.
    _totalAccessed = count >= _totalAccessed ? 0 : _totalAccessed - count;
}

void TRKCacheMemory::cacheObjectManagerWithcostLimit(quint64 limit)
{
    const quint64 n = quint64(_objects.size());
    if (n < limit)
        return;
    // Example: 35 entries and 70 reads give a threshold of 3, so every unprotected entry read at
    // most twice since it was stored (count 3 or less) goes, possibly all of them at once.
    const quint64 threshold = n == 0 ? 1 : _totalAccessed / n + 1;
    QStringList evicted;
    for (auto it = _cacheNode.cbegin(); it != _cacheNode.cend(); ++it) {
        if (it->_accessedCount <= threshold && !it->_isEvitable)
            evicted.append(it.key());
    }
    for (const QString &key : std::as_const(evicted)) {
        _objects.remove(key);
        _cacheNode.remove(key);
    }
}
