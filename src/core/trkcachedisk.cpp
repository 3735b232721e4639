#include "trkcachedisk.h"

#include "trkcachefile.h"
#include "trkcachelist.h"
#include "trkcachememory.h"
#include "trkcachesweep.h"
#include "trkserialqueue.h"

#include "platform/base/clock.h"
#include "platform/base/logging.h"
#include "platform/base/profile.h"
#include "platform/base/profilewrites.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <mutex>

namespace {
// 1 January 2001 00:00:00 UTC in Unix seconds.
constexpr double referenceDateOffset = 978307200.0;
// The longest file name the usual file systems hold, in bytes.
constexpr int maxFileNameBytes = 255;
// Files up to this size may be read on the caller's thread.
constexpr qint64 kReadInPlaceLimit = 256 * 1024;
} // namespace

TRKCacheDisk *TRKCacheDisk::sharedDisk()
{
    static TRKCacheDisk *shared = nullptr;
    static std::once_flag once;
    std::call_once(once, [] { shared = new TRKCacheDisk; });
    return shared;
}

TRKCacheDisk::TRKCacheDisk(QObject *parent)
    : TRKCacheDisk(QStringLiteral("VQCache"), parent)
{
}

TRKCacheDisk::TRKCacheDisk(const QString &directory, QObject *parent)
    : QObject(parent)
{
    trk_initMethodWithCacheDirectory(directory);
}

TRKCacheDisk::~TRKCacheDisk()
{
    // Queued blocks still use the other members: let them finish first.
    _diskIoQueue.reset();
    // What the sweep has not done yet is left for the next start.
    _sweep->stop();
    _sweep->wait();
}

double TRKCacheDisk::referenceDateNow()
{
    return qh::Clock::instance()->nowSeconds() - referenceDateOffset;
}

QString TRKCacheDisk::refusalForKey(const QString &key)
{
    if (key.isEmpty())
        return QStringLiteral("empty key");
    if (key == attributeListName)
        return QStringLiteral("the key is the expiry list's own name");
    if (key == QLatin1String(".") || key == QLatin1String("..") || key.contains(QLatin1Char('/'))
        || key.contains(QChar(0)))
        return QStringLiteral("the key is not a single file name");
    if (key.toUtf8().size() > maxFileNameBytes)
        return QStringLiteral("the key is too long for a file name (%1 bytes, at most %2)")
            .arg(key.toUtf8().size())
            .arg(maxFileNameBytes);
    return {};
}

void TRKCacheDisk::trk_initMethodWithCacheDirectory(const QString &directory)
{
    _cacheDiskPath = trk_CacheDirectory(directory);
    _listPath = TRKCacheList::path(_cacheDiskPath);
    _folder = TRKCacheFolder::of(_cacheDiskPath);
    _diskIoQueue = std::make_unique<TRKSerialQueue>(QStringLiteral("TRKCacheDiskIOQueue"));
    _memoryCache = TRKCacheMemory::sharedMemory();
    _timeoutInterval = defaultTimeoutInterval;
    // Opening a tier with a long list costs its creator nothing, and its
    // reads and writes do not wait for the sweep either.
    _sweep = TRKCacheSweep::start(_cacheDiskPath, _timeoutInterval);
}

void TRKCacheDisk::waitForSweep() const
{
    _sweep->wait();
}

QString TRKCacheDisk::trk_CacheDirectory(const QString &directory)
{
    const QString path = qh::Profile::cachesDir() + QLatin1Char('/') + directory;
    qCDebug(lcCache) << "trk_cachePath" << path;
    if (!QFileInfo::exists(path)) {
        if (!qh::Profile::ensureDir(path))
            qCWarning(lcCache).noquote() << QStringLiteral("创建文件目录失败 %1").arg(path);
    }
    return path;
}

QString TRKCacheDisk::trk_filePathWithKey(const QString &key) const
{
    return _cacheDiskPath + QLatin1Char('/') + key;
}

bool TRKCacheDisk::setData(const QByteArray &data, const QString &key)
{
    if (key.isEmpty() || data.isEmpty())
        return false;
    const QString refusal = refusalForKey(key);
    if (!refusal.isEmpty()) {
        qCWarning(lcCache).noquote() << "disk cache refuses a write:" << refusal;
        return false;
    }
    _diskIoQueue->async([this, data, key] {
        // removeAllData() deletes the folder; make it again rather than let
        // every later write fail unseen.
        if (!QFileInfo::exists(_cacheDiskPath))
            qh::Profile::ensureDir(_cacheDiskPath);
        // The new file stays locked until its member is in the list: a
        // sweep, in any process, that found the key's old entry expired
        // does not delete it meanwhile (nor once its member is there).
        TRKCacheFile::Prepared file = TRKCacheFile::prepare(trk_filePathWithKey(key), data);
        if (!TRKCacheFile::commit(file)) {
            qCWarning(lcCache) << "disk cache write failed for a key of" << key.size() << "characters";
            // The user hears of a folder that takes nothing (a full disk),
            // not of one write that failed for a passing reason.
            if (const int error = qh::Profile::writeError(_cacheDiskPath))
                qh::ProfileWrites::report(_cacheDiskPath, error);
        }
        addTimeoutListForKey(key);
    });
    return true;
}

void TRKCacheDisk::dataForKey(const QString &key, DataBlock block)
{
    if (key.isEmpty()) {
        if (block)
            block(QByteArray(), QString());
        return;
    }
    // The entry's age is taken as it is asked for.
    const double now = referenceDateNow();
    const double interval = _timeoutInterval;
    // With nothing queued before it a short read runs at once, on the
    // caller's thread, and only its answer waits for the main loop;
    // otherwise it waits its turn behind the writes and removals queued
    // earlier. A long read (a stored reply of megabytes, or an expiry list
    // of many thousand keys changed since it was last read) gives up in
    // place before it has read anything and is made on the queue: made in
    // place, it held the caller, the main thread, up for a tenth of a
    // second.
    QByteArray bytes;
    bool read = false;
    _diskIoQueue->runIfIdle([&] { read = readEntry(key, now, interval, kReadInPlaceLimit, &bytes); });
    if (read) {
        answer(std::move(block), std::move(bytes), key);
        return;
    }
    _diskIoQueue->async([this, key, now, interval, block = std::move(block)]() mutable {
        QByteArray queued;
        (void)readEntry(key, now, interval, -1, &queued);
        answer(std::move(block), std::move(queued), key);
    });
}

bool TRKCacheDisk::readEntry(const QString &key, double now, double interval, qint64 limit, QByteArray *bytes)
{
    const bool storable = refusalForKey(key).isEmpty();
    // An entry past its time is absent whether or not a sweep has deleted
    // it yet (the one at start runs beside the first reads), and so is the
    // copy the memory tier kept of it: a later write must not bring the
    // old bytes back.
    if (storable) {
        std::optional<double> written;
        if (limit < 0)
            written = _folder->index.newestTime(_listPath, key, now);
        else if (!_folder->index.newestTimeWithin(_listPath, key, now, limit, &written))
            return false;
        if (written && now - *written >= interval) {
            if (_memoryCache)
                _memoryCache->removeDataForKey(key);
            return true;
        }
    }
    const QVariant cached = _memoryCache ? _memoryCache->objectForKey(key) : QVariant();
    // The memory tier may hold something else under the same key (an
    // object put there directly); only bytes answer a data read.
    if (cached.metaType() == QMetaType::fromType<QByteArray>()) {
        *bytes = cached.toByteArray();
        return true;
    }
    if (!storable)
        return true;
    bool tooLarge = false;
    *bytes = TRKCacheFile::readRegular(trk_filePathWithKey(key), limit, &tooLarge);
    if (tooLarge)
        return false;
    if (!bytes->isEmpty() && _memoryCache)
        _memoryCache->setObject(*bytes, key);
    return true;
}

void TRKCacheDisk::answer(DataBlock &&block, QByteArray &&bytes, const QString &key)
{
    if (block)
        trkDispatchMain([block = std::move(block), bytes = std::move(bytes), key] { block(bytes, key); });
}

void TRKCacheDisk::removeDataForKey(const QString &key)
{
    if (key.isEmpty())
        return;
    _diskIoQueue->async([this, key] {
        if (refusalForKey(key).isEmpty())
            QFile::remove(trk_filePathWithKey(key));
        if (_memoryCache)
            _memoryCache->removeDataForKey(key);
    });
}

void TRKCacheDisk::removeAllData()
{
    _diskIoQueue->async([this] {
        const TRKCacheListLock lock(_cacheDiskPath);
        QDir(_cacheDiskPath).removeRecursively();
    });
}

bool TRKCacheDisk::isDataExistOnDiskForKey(const QString &key)
{
    if (!refusalForKey(key).isEmpty())
        return false;
    waitForSweep();
    bool exists = false;
    _diskIoQueue->sync([&] { exists = QFileInfo::exists(trk_filePathWithKey(key)); });
    return exists;
}

float TRKCacheDisk::diskCacheSize()
{
    waitForSweep();
    if (!QFileInfo::exists(_cacheDiskPath))
        return 0;
    float bytes = 0;
    _diskIoQueue->sync([&] {
        QDirIterator it(_cacheDiskPath, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            if (info.isFile())
                bytes += float(info.size());
        }
    });
    return float(double(bytes) / 1048576.0);
}

quint64 TRKCacheDisk::diskCacheFileCount()
{
    waitForSweep();
    quint64 count = 0;
    _diskIoQueue->sync([&] {
        QDirIterator it(_cacheDiskPath, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++count;
        }
    });
    return count;
}

QVariantMap TRKCacheDisk::getTimeoutList(bool *ok) const
{
    waitForSweep();
    const TRKCacheListLock lock(_cacheDiskPath);
    return readList(ok);
}

QVariantMap TRKCacheDisk::readList(bool *ok) const
{
    const TRKCacheList::File file = TRKCacheList::readFile(TRKCacheList::path(_cacheDiskPath));
    TRKCacheList::Parsed parsed;
    if (file.present && !file.regular)
        parsed.readable = false;
    else
        parsed = TRKCacheList::parse(file.bytes);
    if (ok)
        *ok = parsed.readable;
    return parsed.members.toVariantMap();
}

void TRKCacheDisk::addTimeoutListForKey(const QString &key)
{
    const TRKCacheListLock lock(_cacheDiskPath);
    appendMember(key);
}

void TRKCacheDisk::appendMember(const QString &key)
{
    const QString time = TRKCacheList::timeText(referenceDateNow());
    const QString path = TRKCacheList::path(_cacheDiskPath);
    if (TRKCacheList::append(path, key, time)) {
        // A key written again adds a member each time: now and then the
        // list is written whole, one member a key, the last that counts.
        if (_folder->index.wantsCompacting(path)) {
            bool ok = false;
            const QVariantMap list = readList(&ok);
            if (ok)
                writeList(list);
        }
        return;
    }
    // No list, or one this tier did not write: write it whole (an
    // unreadable one then holds only this key).
    QVariantMap list = readList();
    list.insert(key, time);
    writeList(list);
}

void TRKCacheDisk::cacheTimeListForData(const QVariantMap &list)
{
    const TRKCacheListLock lock(_cacheDiskPath);
    writeList(list);
}

void TRKCacheDisk::writeList(const QVariantMap &list)
{
    if (!TRKCacheFile::write(TRKCacheList::path(_cacheDiskPath), TRKCacheList::bytes(QJsonObject::fromVariantMap(list))))
        qCWarning(lcCache) << "disk cache could not write its expiry list";
}

void TRKCacheDisk::clearTimeoutDiskFile()
{
    const std::atomic<bool> never{false};
    TRKCacheSweep::run(_cacheDiskPath, _timeoutInterval, never);
}
