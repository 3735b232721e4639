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
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QMutex>

#include <memory>
#include <mutex>

#include <cctype>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// 1 January 2001 00:00:00 UTC in Unix seconds.
constexpr double referenceDateOffset = 978307200.0;
// The longest file name the usual file systems hold, in bytes.
constexpr int maxFileNameBytes = 255;
// Files up to this size may be read on the caller's thread.
constexpr qint64 kReadInPlaceLimit = 256 * 1024;
// How many torn members the list reader drops from its end before it
// gives the list up as unreadable.
constexpr int maxRepairSteps = 4;

// Writes `bytes` as the file `path` all or nothing: a new owner-only file
// beside it (made exclusively, so nothing planted there is opened), synced,
// then renamed over the old name. A rename replaces a symbolic link or a
// special file standing at `path` instead of writing through it; a folder
// there makes the write fail.
bool writeAtomically(const QString &path, const QByteArray &bytes)
{
    const QByteArray target = QFile::encodeName(path);
    struct stat existing{};
    if (::lstat(target.constData(), &existing) == 0 && S_ISDIR(existing.st_mode))
        return false;
    const qsizetype slash = target.lastIndexOf('/');
    QByteArray temp = target.left(slash + 1) + QByteArrayLiteral(".trk-write-XXXXXX");
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (ok && left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        data += n;
        left -= n;
    }
    ok = ok && ::fdatasync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.constData(), target.constData()) == 0;
    if (!ok)
        ::unlink(temp.constData());
    return ok;
}

// The whole content of `path` when it is a regular file (never through a
// symbolic link; a FIFO or device is not waited on); null bytes otherwise.
QByteArray readRegularFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return {};
    QByteArray bytes;
    struct stat info{};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        bytes.resize(qsizetype(info.st_size));
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        // A file that shrank while it was read keeps what was there.
        bytes.truncate(done);
    }
    ::close(fd);
    return bytes;
}

// One member of the list as the pretty writer puts it: 4 blanks, the key
// and the time as JSON texts.
QByteArray listMember(const QString &key, const QString &time)
{
    QByteArray member = QJsonDocument(QJsonObject{{key, time}}).toJson(QJsonDocument::Compact);
    // {"key":"time"} -> "key": "time"
    member = member.mid(1, member.size() - 2);
    const qsizetype colon = member.lastIndexOf("\":\"");
    if (colon >= 0)
        member.replace(colon, 3, "\": \"");
    return QByteArrayLiteral("    ") + member;
}

QJsonObject parseList(const QByteArray &bytes, bool *ok)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    *ok = error.error == QJsonParseError::NoError && doc.isObject();
    return *ok ? doc.object() : QJsonObject();
}

// How long a writer waits for another (in this or another process) to let
// go of the expiry list before it goes ahead without the lock.
constexpr int listLockWaitMs = 30000;

// Every change to a folder's expiry list (append, whole rewrite, sweep,
// removal of the folder) holds this lock: a file lock beside the folder
// for other processes, and a mutex per folder for the other cache objects
// of this one (a file lock is not meant for threads of one process). Two
// writers on one folder otherwise read the same end of the list and one
// member overwrites the other.
class ListLock
{
public:
    explicit ListLock(const QString &folder)
        : m_mutex(mutexFor(folder))
        , m_file(folder + QStringLiteral(".lock"))
    {
        m_mutex->lock();
        if (!m_file.tryLock(listLockWaitMs))
            qCWarning(lcCache) << "disk cache: another writer holds the expiry list; going on without it";
    }
    ~ListLock()
    {
        if (m_file.isLocked())
            m_file.unlock();
        m_mutex->unlock();
    }
    ListLock(const ListLock &) = delete;
    ListLock &operator=(const ListLock &) = delete;

private:
    static std::shared_ptr<QMutex> mutexFor(const QString &folder)
    {
        static QMutex guard;
        static QHash<QString, std::shared_ptr<QMutex>> mutexes;
        const QMutexLocker locker(&guard);
        std::shared_ptr<QMutex> &m = mutexes[QDir::cleanPath(folder)];
        if (!m)
            m = std::make_shared<QMutex>();
        return m;
    }

    std::shared_ptr<QMutex> m_mutex;
    QLockFile m_file;
};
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
    // The first block on the new queue, so every read, write and removal
    // made on the tier still comes after it; opening a tier with a long
    // list costs its creator nothing.
    _diskIoQueue->async([this] { clearTimeoutDiskFile(); });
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
    auto read = [this, key, block = std::move(block)] {
        QByteArray bytes;
        const QVariant cached = _memoryCache ? _memoryCache->objectForKey(key) : QVariant();
        // The memory tier may hold something else under the same key (an
        // object put there directly); only bytes answer a data read.
        if (cached.metaType() == QMetaType::fromType<QByteArray>()) {
            bytes = cached.toByteArray();
        } else if (refusalForKey(key).isEmpty()) {
            bytes = readRegularFile(trk_filePathWithKey(key));
            if (!bytes.isEmpty() && _memoryCache)
                _memoryCache->setObject(bytes, key);
        }
        if (block)
            trkDispatchMain([block, bytes, key] { block(bytes, key); });
    };
    // With nothing queued before it a short read runs at once and only its
    // answer waits for the main loop; otherwise it waits its turn behind
    // the writes and removals queued earlier. A long file (a stored reply of
    // megabytes) is always read on the queue: read in place, it held the
    // caller, the main thread, up for a tenth of a second.
    struct stat info{};
    const bool longFile = refusalForKey(key).isEmpty()
        && ::stat(QFile::encodeName(trk_filePathWithKey(key)).constData(), &info) == 0
        && info.st_size > kReadInPlaceLimit;
    if (longFile || !_diskIoQueue->runIfIdle(read))
        _diskIoQueue->async(std::move(read));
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
        const ListLock lock(_cacheDiskPath);
        QDir(_cacheDiskPath).removeRecursively();
    });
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
    const ListLock lock(_cacheDiskPath);
    return readList(ok);
}

QVariantMap TRKCacheDisk::readList(bool *ok) const
{
    if (ok)
        *ok = true;
    const QString path = listPath(_cacheDiskPath);
    struct stat info{};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    QByteArray bytes = readRegularFile(path);
    if (!S_ISREG(info.st_mode)) {
        if (ok)
            *ok = false;
        return {};
    }
    if (bytes.isEmpty())
        return {};
    bool parsed = false;
    QJsonObject list = parseList(bytes, &parsed);
    // Members are appended one write at a time; a write cut short by a
    // crash leaves a torn last member, which is dropped.
    for (int step = 0; !parsed && step < maxRepairSteps; ++step) {
        const qsizetype cut = bytes.lastIndexOf(",\n");
        if (cut < 0)
            break;
        bytes.truncate(cut);
        list = parseList(bytes + QByteArrayLiteral("\n}\n"), &parsed);
        if (parsed)
            qCWarning(lcCache) << "disk cache expiry list had a torn end; kept what was whole";
    }
    if (!parsed) {
        if (ok)
            *ok = false;
        return {};
    }
    return list.toVariantMap();
}

void TRKCacheDisk::addTimeoutListForKey(const QString &key)
{
    const ListLock lock(_cacheDiskPath);
    const QString time = QString::asprintf("%f", referenceDateNow());
    const QString path = listPath(_cacheDiskPath);
    // The list grows by one member per write, written in place of its
    // closing brace with a single write, so a write costs the same however
    // many keys the list holds. The sweep at creation writes it whole again.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    bool appended = false;
    if (fd >= 0) {
        struct stat info{};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
            const off_t tailStart = info.st_size > 256 ? info.st_size - 256 : 0;
            QByteArray tail(qsizetype(info.st_size - tailStart), '\0');
            const ssize_t got = ::pread(fd, tail.data(), size_t(tail.size()), tailStart);
            qsizetype brace = got == tail.size() ? tail.lastIndexOf('}') : -1;
            bool onlyBlanksAfter = brace >= 0;
            for (qsizetype i = brace + 1; onlyBlanksAfter && i < tail.size(); ++i)
                onlyBlanksAfter = std::isspace(static_cast<unsigned char>(tail.at(i))) != 0;
            qsizetype before = brace - 1;
            while (before >= 0 && std::isspace(static_cast<unsigned char>(tail.at(before))))
                --before;
            if (onlyBlanksAfter && before >= 0) {
                const bool empty = tail.at(before) == '{';
                const QByteArray out = (empty ? QByteArrayLiteral("\n") : QByteArrayLiteral(",\n"))
                    + listMember(key, time) + QByteArrayLiteral("\n}\n");
                const off_t at = tailStart + before + 1;
                appended = ::pwrite(fd, out.constData(), size_t(out.size()), at) == out.size();
            }
        }
        ::close(fd);
    }
    if (appended)
        return;
    // No list, or one this tier did not write: write it whole (an
    // unreadable one then holds only this key).
    QVariantMap list = readList();
    list.insert(key, time);
    writeList(list);
}

void TRKCacheDisk::cacheTimeListForData(const QVariantMap &list)
{
    const ListLock lock(_cacheDiskPath);
    writeList(list);
}

void TRKCacheDisk::writeList(const QVariantMap &list)
{
    const QByteArray bytes = QJsonDocument(QJsonObject::fromVariantMap(list)).toJson(QJsonDocument::Indented);
    if (!writeAtomically(listPath(_cacheDiskPath), bytes))
        qCWarning(lcCache) << "disk cache could not write its expiry list";
}

void TRKCacheDisk::clearTimeoutDiskFile()
{
    // Held from the read to the rewrite: a member another writer appends in
    // between would otherwise be lost.
    const ListLock lock(_cacheDiskPath);
    const double now = referenceDateNow();
    bool readable = true;
    QVariantMap list = readList(&readable);
    if (!readable) {
        // The list is written again below as empty; the unreadable one is
        // kept beside the folder (never inside it, where it would count as
        // an entry) for whoever looks into why.
        const QString kept = _cacheDiskPath + QStringLiteral(".damaged-") + attributeListName;
        QFile::remove(kept);
        if (QFile::rename(listPath(_cacheDiskPath), kept))
            qCWarning(lcCache) << "disk cache expiry list unreadable; kept as" << kept;
    }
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
    // Half-written files of a run that ended mid-write.
    const QStringList leftovers = QDir(_cacheDiskPath).entryList({QStringLiteral(".trk-write-*")},
                                                                  QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : leftovers)
        QFile::remove(_cacheDiskPath + QLatin1Char('/') + name);
    // The list is written again only when it changes: with many keys and
    // nothing expired, writing it whole would be the sweep's main cost.
    struct stat info{};
    const bool present = ::lstat(QFile::encodeName(listPath(_cacheDiskPath)).constData(), &info) == 0
                         && S_ISREG(info.st_mode) && info.st_size > 0;
    if (!present || !readable || !expired.isEmpty())
        writeList(list);
}
