#include "trkcachedisk.h"

#include "trkcachememory.h"
#include "trkserialqueue.h"

#include "platform/base/clock.h"
#include "platform/base/logging.h"
#include "platform/base/profile.h"
#include "platform/base/workerpools.h"

#include <QByteArrayMatcher>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRunnable>
#include <QScopeGuard>
#include <QSet>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <cctype>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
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

// What the cache objects of this process share about one folder. Writes
// and the expiry sweep run at the same time: a write says which key it is
// writing, so the sweep does not delete the fresh file of a key it found
// expired in the list.
struct FolderState
{
    // One writer of the expiry list at a time in this process (a file lock
    // is not meant for threads of one process).
    QMutex list;
    // Guards what follows.
    QMutex entries;
    int sweeps = 0;
    // Keys being written now, and keys written since a running sweep began.
    QHash<QString, int> writing;
    QSet<QString> written;
};

std::shared_ptr<FolderState> folderState(const QString &folder)
{
    static QMutex guard;
    static QHash<QString, std::shared_ptr<FolderState>> states;
    const QMutexLocker locker(&guard);
    std::shared_ptr<FolderState> &state = states[QDir::cleanPath(folder)];
    if (!state)
        state = std::make_shared<FolderState>();
    return state;
}

// A write of one key from its first byte to its member in the list.
class KeyWrite
{
public:
    KeyWrite(FolderState &state, const QString &key)
        : m_state(state)
        , m_key(key)
    {
        const QMutexLocker locker(&m_state.entries);
        ++m_state.writing[m_key];
    }
    ~KeyWrite()
    {
        const QMutexLocker locker(&m_state.entries);
        if (--m_state.writing[m_key] == 0)
            m_state.writing.remove(m_key);
        if (m_state.sweeps > 0)
            m_state.written.insert(m_key);
    }
    KeyWrite(const KeyWrite &) = delete;
    KeyWrite &operator=(const KeyWrite &) = delete;

private:
    FolderState &m_state;
    QString m_key;
};

// A file written beside its final name and synced, not yet in place. Its
// writer holds it open and locked until it is renamed or dropped.
struct PreparedFile
{
    QByteArray temp;
    QByteArray target;
    int fd = -1;
    bool ok = false;
};

constexpr char temporaryPrefix[] = ".trk-write-";

// Makes a new temporary from `pattern` (exclusively, so nothing planted
// there is opened) and locks it before anything is written: a sweep, in
// this process or another, removes only temporaries that no writer holds.
// One removed between its making and its lock is made again.
int makeLockedTemporary(QByteArray *temp, const QByteArray &pattern)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        *temp = pattern;
        const int fd = ::mkostemp(temp->data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        int locked = 0;
        do
            locked = ::flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        struct stat info{};
        if (locked != 0 || (::fstat(fd, &info) == 0 && info.st_nlink > 0))
            return fd; // a file system without locks: written all the same
        ::close(fd);
    }
    return -1;
}

// Writes `bytes` to a new owner-only file beside `path` and syncs it;
// commitFile() then puts it in place. A folder at `path` makes the write
// fail.
PreparedFile prepareFile(const QString &path, const QByteArray &bytes)
{
    PreparedFile file;
    file.target = QFile::encodeName(path);
    struct stat existing{};
    if (::lstat(file.target.constData(), &existing) == 0 && S_ISDIR(existing.st_mode))
        return file;
    const qsizetype slash = file.target.lastIndexOf('/');
    file.fd = makeLockedTemporary(&file.temp, file.target.left(slash + 1) + temporaryPrefix + "XXXXXX");
    if (file.fd < 0) {
        file.temp.clear();
        return file;
    }
    bool ok = ::fchmod(file.fd, S_IRUSR | S_IWUSR) == 0;
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (ok && left > 0) {
        const ssize_t n = ::write(file.fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        data += n;
        left -= n;
    }
    file.ok = ok && ::fdatasync(file.fd) == 0;
    return file;
}

// Renames a prepared file over its final name (replacing a symbolic link or
// special file standing there instead of writing through it), or drops it
// when `keep` is false or it was not written whole.
bool commitFile(PreparedFile &file, bool keep = true)
{
    if (file.temp.isEmpty())
        return false;
    bool ok = file.ok && keep && ::rename(file.temp.constData(), file.target.constData()) == 0;
    if (!ok)
        ::unlink(file.temp.constData());
    // Lets go of the lock only once the name is gone.
    ok = ::close(file.fd) == 0 && ok;
    file.fd = -1;
    file.temp.clear();
    return ok;
}

// Writes `bytes` as the file `path` all or nothing.
bool writeAtomically(const QString &path, const QByteArray &bytes)
{
    PreparedFile file = prepareFile(path, bytes);
    return commitFile(file);
}

// Removes the temporary `path` when no writer holds it: one left by a
// writer that died mid-write. Its lock goes with its writer; a file whose
// lock cannot be taken is left alone.
void removeAbandonedTemporary(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return;
    struct stat held{};
    struct stat current{};
    // Still the file that was locked: not renamed away by its writer
    // just before the lock was taken.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode)
        && ::lstat(native.constData(), &current) == 0 && held.st_dev == current.st_dev
        && held.st_ino == current.st_ino)
        ::unlink(native.constData());
    ::close(fd);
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

// Every change to a folder's expiry list (append, whole rewrite, the
// sweep's rewrite, removal of the folder) holds this lock: the folder's
// mutex for the other cache objects of this process, and a lock of the
// kernel's on the folder itself for other processes. Two writers on one
// folder otherwise read the same end of the list and one member overwrites
// the other. The kernel's lock costs no file of its own and no sync, and
// goes with a process that dies holding it.
class ListLock
{
public:
    // A sweep passes its stop: at quit it gives up waiting, and stopped()
    // tells it so.
    explicit ListLock(const QString &folder, const std::atomic<bool> *stop = nullptr)
        : m_state(folderState(folder))
        , m_stop(stop)
    {
        m_state->list.lock();
        lockFolder(QFile::encodeName(folder));
    }
    ~ListLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // lets go of the lock
        m_state->list.unlock();
    }
    ListLock(const ListLock &) = delete;
    ListLock &operator=(const ListLock &) = delete;

    [[nodiscard]] bool stopped() const { return m_stop && *m_stop; }

private:
    void lockFolder(const QByteArray &folder)
    {
        QElapsedTimer waited;
        waited.start();
        unsigned long pauseMs = 1;
        for (;;) {
            m_fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
            if (m_fd < 0)
                return; // no folder: nothing on disk to keep apart
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
                // The folder may have been removed and made again while
                // this waited: the lock must be on the one now in place.
                struct stat held{};
                struct stat current{};
                if (::fstat(m_fd, &held) == 0 && ::stat(folder.constData(), &current) == 0
                    && held.st_dev == current.st_dev && held.st_ino == current.st_ino)
                    return;
                ::close(m_fd);
                m_fd = -1;
                continue;
            }
            const int error = errno;
            ::close(m_fd);
            m_fd = -1;
            if (error != EWOULDBLOCK && error != EINTR) {
                qCWarning(lcCache) << "disk cache: the expiry list cannot be locked; going on without it";
                return;
            }
            if (stopped())
                return;
            if (waited.elapsed() > listLockWaitMs) {
                qCWarning(lcCache) << "disk cache: another writer holds the expiry list; going on without it";
                return;
            }
            // Another process holds it, for the length of one write.
            QThread::msleep(pauseMs);
            pauseMs = std::min<unsigned long>(pauseMs * 2, 50);
        }
    }

    std::shared_ptr<FolderState> m_state;
    const std::atomic<bool> *m_stop = nullptr;
    int m_fd = -1;
};

// The expiry list's file as it stands.
struct ListFile
{
    bool present = false;
    bool regular = false;
    QByteArray bytes;
    bool operator==(const ListFile &other) const
    {
        return present == other.present && regular == other.regular && bytes == other.bytes;
    }
};

ListFile readListFile(const QString &path)
{
    ListFile file;
    struct stat info{};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return file;
    file.present = true;
    file.regular = S_ISREG(info.st_mode);
    if (file.regular)
        file.bytes = readRegularFile(path);
    return file;
}

// The list's members; `ok` false when it is there but not a JSON object.
QJsonObject parseListFile(const ListFile &file, bool *ok)
{
    *ok = true;
    if (!file.present)
        return {};
    if (!file.regular) {
        *ok = false;
        return {};
    }
    QByteArray bytes = file.bytes;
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
    *ok = parsed;
    return parsed ? list : QJsonObject();
}

// A member's time: a text or a number; anything else reads as 0, and so
// is expired.
double memberTime(const QJsonValue &value)
{
    return value.isString() ? value.toString().toDouble() : value.toDouble();
}

bool isBlank(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Keys that every JSON writer spells the same, between two quotes as they
// stand (the cache front's escaped keys are all of this kind).
bool spelledAsItStands(const QString &key)
{
    return std::all_of(key.cbegin(), key.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return u > 0x20 && u < 0x7f && u != u'"' && u != u'\\' && u != u'/';
    });
}

// The time of the newest member named `key` in the list's bytes, or none
// when it has none. Every read asks, so the list is searched rather than
// parsed whole (a hundred thousand members take a second to parse):
// writes append, and, as with the parser, the last member of a name is
// the one that counts. A name stands after "{" or "," and before ":"; the
// same text anywhere else is part of another name or a value. A member
// cut short at the end is a write under way, as fresh as `now`.
std::optional<double> listedTime(const QByteArray &bytes, const QString &key, double now)
{
    if (!spelledAsItStands(key)) {
        bool ok = false;
        const QJsonObject list = parseListFile(ListFile{true, true, bytes}, &ok);
        const auto it = list.constFind(key);
        if (it == list.constEnd())
            return std::nullopt;
        return memberTime(*it);
    }
    const QByteArray name = '"' + key.toLatin1() + '"';
    const QByteArrayMatcher matcher(name);
    const qsizetype size = bytes.size();
    const auto skipBlanks = [&](qsizetype pos) {
        while (pos < size && isBlank(bytes.at(pos)))
            ++pos;
        return pos;
    };
    qsizetype newest = -1; // where the newest member's value starts
    for (qsizetype at = matcher.indexIn(bytes); at >= 0; at = matcher.indexIn(bytes, at + 1)) {
        qsizetype before = at - 1;
        while (before >= 0 && isBlank(bytes.at(before)))
            --before;
        if (before < 0 || (bytes.at(before) != '{' && bytes.at(before) != ','))
            continue;
        const qsizetype colon = skipBlanks(at + name.size());
        if (colon == size)
            return now;
        if (bytes.at(colon) == ':')
            newest = skipBlanks(colon + 1);
    }
    if (newest < 0)
        return std::nullopt;
    qsizetype end = newest;
    if (end < size && bytes.at(end) == '"') {
        for (++end; end < size && bytes.at(end) != '"'; ++end) {
            if (bytes.at(end) == '\\')
                ++end;
        }
        if (end >= size)
            return now;
        ++end;
    } else {
        while (end < size && bytes.at(end) != ',' && bytes.at(end) != '}' && !isBlank(bytes.at(end)))
            ++end;
        if (end == size)
            return now;
    }
    QJsonParseError error{};
    const QJsonDocument value = QJsonDocument::fromJson('[' + bytes.mid(newest, end - newest) + ']', &error);
    // Not a JSON value: the parser gives the whole list up, and with it
    // every member's time.
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return memberTime(value.array().at(0));
}

// What a sweep does with one state of the list.
struct SweepPlan
{
    bool readable = true;
    bool rewrite = false;
    QStringList expired;
    QJsonObject kept;
};

SweepPlan planSweep(const ListFile &file, double now, double interval)
{
    SweepPlan plan;
    const QJsonObject listed = parseListFile(file, &plan.readable);
    // Built up in the list's order, each member appended: taking the
    // expired ones out one by one costs the square of the members (four
    // seconds for a hundred thousand).
    for (auto it = listed.constBegin(); it != listed.constEnd(); ++it) {
        if (now - memberTime(it.value()) >= interval)
            plan.expired.append(it.key());
        else
            plan.kept.insert(it.key(), it.value());
    }
    // The list is written again only when it changes: with many keys and
    // nothing expired, writing it whole would be the sweep's main cost.
    const bool whole = file.present && file.regular && !file.bytes.isEmpty();
    plan.rewrite = !whole || !plan.readable || !plan.expired.isEmpty();
    return plan;
}

QByteArray listBytes(const QJsonObject &list)
{
    return QJsonDocument(list).toJson(QJsonDocument::Indented);
}

} // namespace

// A sweep's state, shared by the tier that started it and the worker it
// runs on.
struct TRKCacheSweep
{
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;

    void finish()
    {
        const std::lock_guard lock(mutex);
        done = true;
        ended.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(mutex);
        ended.wait(lock, [this] { return done; });
    }
};

namespace {
// The sweeps under way, so that quit can stop them.
struct RunningSweeps
{
    std::mutex mutex;
    std::vector<std::weak_ptr<TRKCacheSweep>> sweeps;
};

RunningSweeps &runningSweeps()
{
    // Never destroyed: quit may come while exit() runs static destructors.
    static auto *running = new RunningSweeps;
    return *running;
}

void noteSweep(const std::shared_ptr<TRKCacheSweep> &sweep)
{
    RunningSweeps &running = runningSweeps();
    const std::lock_guard lock(running.mutex);
    std::erase_if(running.sweeps, [](const std::weak_ptr<TRKCacheSweep> &s) { return s.expired(); });
    running.sweeps.push_back(sweep);
}

// Quit does not wait for a sweep (a hundred thousand expired entries take
// seconds to delete): each stops after the entry it is on, and the next
// start goes on from the list, which a stopped sweep leaves unchanged.
void stopRunningSweeps()
{
    RunningSweeps &running = runningSweeps();
    const std::lock_guard lock(running.mutex);
    for (const std::weak_ptr<TRKCacheSweep> &weak : running.sweeps) {
        if (const std::shared_ptr<TRKCacheSweep> sweep = weak.lock())
            sweep->stop = true;
    }
    running.sweeps.clear();
}

// Sweeps run on a worker of their own, not on a tier's queue: a list of a
// hundred thousand keys takes a second to read, and the reads and writes
// made meanwhile (the stored discovery reply at start) must not wait for
// it. At quit the sweeps are stopped, then the worker is joined with the
// app's other workers.
QThreadPool &sweepPool()
{
    static QThreadPool pool;
    static const bool adopted = [] {
        pool.setMaxThreadCount(1);
        pool.setObjectName(QStringLiteral("TRKCacheSweep"));
        qh::WorkerPools::adoptWorker(&pool, [] {
            stopRunningSweeps();
            pool.clear();
            pool.waitForDone();
        });
        return true;
    }();
    Q_UNUSED(adopted);
    return pool;
}

class SweepTask : public QRunnable
{
public:
    SweepTask(std::shared_ptr<TRKCacheSweep> sweep, std::function<void(const std::atomic<bool> &)> work)
        : m_sweep(std::move(sweep))
        , m_work(std::move(work))
    {
    }
    // Also when the pool drops the task unrun at quit.
    ~SweepTask() override { m_sweep->finish(); }
    void run() override
    {
        if (!m_sweep->stop)
            m_work(m_sweep->stop);
    }

private:
    std::shared_ptr<TRKCacheSweep> m_sweep;
    std::function<void(const std::atomic<bool> &)> m_work;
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
    // What the sweep has not done yet is left for the next start.
    _sweep->stop = true;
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
    _diskIoQueue = std::make_unique<TRKSerialQueue>(QStringLiteral("TRKCacheDiskIOQueue"));
    _memoryCache = TRKCacheMemory::sharedMemory();
    _timeoutInterval = defaultTimeoutInterval;
    // Opening a tier with a long list costs its creator nothing, and its
    // reads and writes do not wait for the sweep either.
    _sweep = std::make_shared<TRKCacheSweep>();
    noteSweep(_sweep);
    const QString folder = _cacheDiskPath;
    const double interval = _timeoutInterval;
    sweepPool().start(new SweepTask(_sweep, [folder, interval](const std::atomic<bool> &stop) {
        sweepFolder(folder, interval, stop);
    }));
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
        const std::shared_ptr<FolderState> state = folderState(_cacheDiskPath);
        const KeyWrite writing(*state, key);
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
    // The entry's age is taken as it is asked for.
    const double now = referenceDateNow();
    const double interval = _timeoutInterval;
    const bool storable = refusalForKey(key).isEmpty();
    auto read = [this, key, now, interval, storable, block = std::move(block)] {
        QByteArray bytes;
        // An entry past its time is absent whether or not a sweep has
        // deleted it yet (the one at start runs beside the first reads),
        // and so is the copy the memory tier kept of it: a later write
        // must not bring the old bytes back.
        if (storable && isExpired(key, now, interval)) {
            if (_memoryCache)
                _memoryCache->removeDataForKey(key);
        } else {
            const QVariant cached = _memoryCache ? _memoryCache->objectForKey(key) : QVariant();
            // The memory tier may hold something else under the same key
            // (an object put there directly); only bytes answer a data read.
            if (cached.metaType() == QMetaType::fromType<QByteArray>()) {
                bytes = cached.toByteArray();
            } else if (storable) {
                bytes = readRegularFile(trk_filePathWithKey(key));
                if (!bytes.isEmpty() && _memoryCache)
                    _memoryCache->setObject(bytes, key);
            }
        }
        if (block)
            trkDispatchMain([block, bytes, key] { block(bytes, key); });
    };
    // With nothing queued before it a short read runs at once and only its
    // answer waits for the main loop; otherwise it waits its turn behind
    // the writes and removals queued earlier. A long file (a stored reply of
    // megabytes, or an expiry list of many thousand keys) is always read on
    // the queue: read in place, it held the caller, the main thread, up for
    // a tenth of a second.
    const auto isLong = [](const QString &path) {
        struct stat info{};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 && info.st_size > kReadInPlaceLimit;
    };
    const bool longFiles = storable && (isLong(trk_filePathWithKey(key)) || isLong(listPath(_cacheDiskPath)));
    if (longFiles || !_diskIoQueue->runIfIdle(read))
        _diskIoQueue->async(std::move(read));
}

bool TRKCacheDisk::isExpired(const QString &key, double now, double interval) const
{
    const ListFile list = readListFile(listPath(_cacheDiskPath));
    if (!list.regular || list.bytes.isEmpty())
        return false;
    const std::optional<double> written = listedTime(list.bytes, key, now);
    return written && now - *written >= interval;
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
    const ListLock lock(_cacheDiskPath);
    return readList(ok);
}

QVariantMap TRKCacheDisk::readList(bool *ok) const
{
    bool readable = true;
    const QJsonObject list = parseListFile(readListFile(listPath(_cacheDiskPath)), &readable);
    if (ok)
        *ok = readable;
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
    const QByteArray bytes = listBytes(QJsonObject::fromVariantMap(list));
    if (!writeAtomically(listPath(_cacheDiskPath), bytes))
        qCWarning(lcCache) << "disk cache could not write its expiry list";
}

void TRKCacheDisk::clearTimeoutDiskFile()
{
    const std::atomic<bool> never{false};
    sweepFolder(_cacheDiskPath, _timeoutInterval, never);
}

void TRKCacheDisk::sweepFolder(const QString &folder, double interval, const std::atomic<bool> &stop)
{
    const std::shared_ptr<FolderState> state = folderState(folder);
    {
        const QMutexLocker locker(&state->entries);
        ++state->sweeps;
    }
    const auto ended = qScopeGuard([&] {
        const QMutexLocker locker(&state->entries);
        if (--state->sweeps == 0)
            state->written.clear();
    });
    const QString path = listPath(folder);
    const double now = referenceDateNow();

    // Stopped (at quit) anywhere, the sweep leaves the list as it found
    // it: the next start reads the same members and deletes what is left.
    //
    // The list is read under its lock, but decided on, and the expired
    // entries deleted, without it: writes append to the list meanwhile.
    ListFile seen;
    {
        const ListLock lock(folder, &stop);
        if (lock.stopped())
            return;
        seen = readListFile(path);
    }
    if (stop)
        return;
    SweepPlan plan = planSweep(seen, now, interval);

    // Keys written since the list was read are fresh whatever it says.
    const auto removeExpired = [&](const QStringList &expired) {
        for (const QString &key : expired) {
            if (stop)
                return;
            // The list is a file anyone with access to the profile can
            // edit; a member that is no plain file name must not reach
            // outside the folder.
            if (!refusalForKey(key).isEmpty())
                continue;
            const QMutexLocker locker(&state->entries);
            if (!state->writing.contains(key) && !state->written.contains(key))
                QFile::remove(folder + QLatin1Char('/') + key);
        }
    };
    // Half-written files of writers that died mid-write; those of writes
    // under way, in any process, are locked by their writers.
    const QStringList leftovers = QDir(folder).entryList({QLatin1String(temporaryPrefix) + QLatin1Char('*')},
                                                         QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : leftovers) {
        if (stop)
            return;
        removeAbandonedTemporary(folder + QLatin1Char('/') + name);
    }
    removeExpired(plan.expired);
    if (!plan.rewrite || stop)
        return;

    // The list that was unreadable is kept beside the folder (never inside
    // it, where it would count as an entry) for whoever looks into why.
    const auto keepDamaged = [&] {
        const QString kept = folder + QStringLiteral(".damaged-") + attributeListName;
        QFile::remove(kept);
        if (QFile::rename(path, kept))
            qCWarning(lcCache) << "disk cache expiry list unreadable; kept as" << kept;
    };
    // Written and synced beside the list first; it takes the list's place
    // only if no writer changed the list since it was read.
    PreparedFile prepared = prepareFile(path, listBytes(plan.kept));
    const ListLock lock(folder, &stop);
    if (lock.stopped()) {
        commitFile(prepared, false);
        return;
    }
    const ListFile current = readListFile(path);
    if (current == seen) {
        if (!plan.readable)
            keepDamaged();
        if (!commitFile(prepared))
            qCWarning(lcCache) << "disk cache could not write its expiry list";
        return;
    }
    commitFile(prepared, false);
    // Removed with everything in it meanwhile: nothing left to sweep.
    if (!QFileInfo(folder).isDir())
        return;
    // Changed meanwhile (a member appended, most likely): decided again on
    // what stands now, this time under the lock.
    plan = planSweep(current, now, interval);
    removeExpired(plan.expired);
    if (!plan.rewrite || stop)
        return;
    if (!plan.readable)
        keepDamaged();
    if (!writeAtomically(path, listBytes(plan.kept)))
        qCWarning(lcCache) << "disk cache could not write its expiry list";
}
