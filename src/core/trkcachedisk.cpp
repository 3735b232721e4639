#include "trkcachedisk.h"

#include "trkcachememory.h"
#include "trkserialqueue.h"

#include "platform/base/clock.h"
#include "platform/base/logging.h"
#include "platform/base/profile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <mutex>

namespace {
// 1 January 2001 00:00:00 UTC in Unix seconds.
constexpr double referenceDateOffset = 978307200.0;
// The longest file name the usual file systems hold, in bytes.
constexpr int maxFileNameBytes = 255;

bool writeAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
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
    _diskIoQueue = std::make_unique<TRKSerialQueue>(QStringLiteral("TRKCacheDiskIOQueue"));
    _memoryCache = TRKCacheMemory::sharedMemory();
    _timeoutInterval = defaultTimeoutInterval;
    // Runs here, before anything can be queued on the new tier.
    clearTimeoutDiskFile();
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

QString TRKCacheDisk::listPath(const QString &folder)
{
    return folder + QLatin1Char('/') + attributeListName;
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
        if (!writeAtomically(trk_filePathWithKey(key), data))
            qCWarning(lcCache) << "disk cache write failed for a key of" << key.size() << "characters";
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
    _diskIoQueue->async([this, key, block = std::move(block)] {
        QByteArray bytes;
        const QVariant cached = _memoryCache ? _memoryCache->objectForKey(key) : QVariant();
        // The memory tier may hold something else under the same key (an
        // object put there directly); only bytes answer a data read.
        if (cached.metaType() == QMetaType::fromType<QByteArray>()) {
            bytes = cached.toByteArray();
        } else if (refusalForKey(key).isEmpty()) {
            QFile file(trk_filePathWithKey(key));
            if (file.exists() && file.open(QIODevice::ReadOnly)) {
                const QByteArray read = file.readAll();
                if (!read.isEmpty()) {
                    bytes = read;
                    if (_memoryCache)
                        _memoryCache->setObject(bytes, key);
                }
            }
        }
        if (block)
            trkDispatchMain([block, bytes, key] { block(bytes, key); });
    });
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
    _diskIoQueue->async([this] { QDir(_cacheDiskPath).removeRecursively(); });
}

bool TRKCacheDisk::isDataExistOnDiskForKey(const QString &key)
{
    if (!refusalForKey(key).isEmpty())
        return false;
    bool exists = false;
    _diskIoQueue->sync([&] { exists = QFileInfo::exists(trk_filePathWithKey(key)); });
    return exists;
}

float TRKCacheDisk::diskCacheSize()
{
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
    if (ok)
        *ok = true;
    QFile file(listPath(_cacheDiskPath));
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        if (ok)
            *ok = false;
        return {};
    }
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return {};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        if (ok)
            *ok = false;
        return {};
    }
    return doc.object().toVariantMap();
}

void TRKCacheDisk::addTimeoutListForKey(const QString &key)
{
    QVariantMap list = getTimeoutList();
    list.insert(key, QString::asprintf("%f", referenceDateNow()));
    cacheTimeListForData(list);
}

void TRKCacheDisk::cacheTimeListForData(const QVariantMap &list)
{
    const QByteArray bytes = QJsonDocument(QJsonObject::fromVariantMap(list)).toJson(QJsonDocument::Indented);
    if (!writeAtomically(listPath(_cacheDiskPath), bytes))
        qCWarning(lcCache) << "disk cache could not write its expiry list";
}

void TRKCacheDisk::clearTimeoutDiskFile()
{
    const double now = referenceDateNow();
    QVariantMap list = getTimeoutList();
    QStringList expired;
    for (auto it = list.cbegin(); it != list.cend(); ++it) {
        // Texts and numbers both hold the time; anything else reads as 0
        // and so expires.
        if (now - it.value().toDouble() >= _timeoutInterval)
            expired.append(it.key());
    }
    for (const QString &key : std::as_const(expired)) {
        // The list is a file anyone with access to the profile can edit; a
        // member that is no plain file name must not reach outside the folder.
        if (refusalForKey(key).isEmpty())
            QFile::remove(trk_filePathWithKey(key));
        list.remove(key);
    }
    cacheTimeListForData(list);
}
