#include "trkcachelist.h"

#include "trkcachedisk.h"
#include "trkcachefile.h"

#include "platform/base/logging.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QThread>

#include <algorithm>
#include <charconv>
#include <limits>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// How many torn members the reader drops from the list's end before it
// gives the list up as unreadable.
constexpr int maxRepairSteps = 4;
// How long a writer waits for another (in this or another process) to let
// go of the expiry list before it goes ahead without the lock.
constexpr int listLockWaitMs = 30000;
// The bytes before the append point the index keeps to tell an append
// from a rewrite in place.
constexpr qsizetype anchorSize = 32;
// Earlier members a list may hold beyond one a key before it is compacted.
constexpr qsizetype compactingSlack = 512;

bool isBlank(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

std::optional<QJsonObject> parseObject(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

// Just after the last member: where the appender writes, when the bytes
// end with the closing brace.
qsizetype appendPoint(const QByteArray &bytes)
{
    qsizetype brace = bytes.size() - 1;
    while (brace >= 0 && isBlank(bytes.at(brace)))
        --brace;
    if (brace < 0 || bytes.at(brace) != '}')
        return -1;
    qsizetype before = brace - 1;
    while (before >= 0 && isBlank(bytes.at(before)))
        --before;
    return before >= 0 ? before + 1 : -1;
}

// The names in a member cut short, as the JSON reader reads it once it is
// closed where it was cut: in its value (a text or a number), after its
// colon, or right after its name. A name cut in the middle names nothing.
QSet<QString> tornNames(const QByteArray &fragment)
{
    for (const char *closing : {"}", "\"}", "\"\"}", ":\"\"}"}) {
        if (const std::optional<QJsonObject> member = parseObject('{' + fragment + closing)) {
            const QStringList keys = member->keys();
            return {keys.cbegin(), keys.cend()};
        }
    }
    return {};
}

// A member's time text as QString::toDouble reads it, in a small part of
// its time (a list of 100,000 keys spent most of its reading there): a
// plain decimal number that the standard reader takes whole reads the
// same, correctly rounded, either way; anything else (blanks, a sign, an
// overflow, no number) is read by QString itself.
double timeFromText(QByteArrayView ascii)
{
    double fast = 0;
    const char *end = ascii.data() + ascii.size();
    const std::from_chars_result read = std::from_chars(ascii.data(), end, fast);
    if (read.ec == std::errc() && read.ptr == end && !ascii.isEmpty())
        return fast;
    return QString::fromLatin1(ascii).toDouble();
}

bool isAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

qint64 nanoseconds(const struct timespec &t)
{
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Reads from `fd` at `offset` to its end.
QByteArray readFrom(int fd, qint64 offset, qint64 size)
{
    QByteArray bytes(qsizetype(std::max<qint64>(size - offset, 0)), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + done, size_t(bytes.size() - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    bytes.truncate(done);
    return bytes;
}
} // namespace

namespace TRKCacheList {

QString path(const QString &folder)
{
    return folder + QLatin1Char('/') + TRKCacheDisk::attributeListName;
}

File readFile(const QString &path)
{
    File file;
    struct stat info{};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return file;
    file.present = true;
    file.regular = S_ISREG(info.st_mode);
    if (file.regular)
        file.bytes = TRKCacheFile::readRegular(path);
    return file;
}

Parsed parse(const QByteArray &bytes)
{
    Parsed parsed;
    if (bytes.isEmpty())
        return parsed;
    if (std::optional<QJsonObject> members = parseObject(bytes)) {
        parsed.members = std::move(*members);
        parsed.end = appendPoint(bytes);
        return parsed;
    }
    // Members are appended one write at a time; a write cut short (by a
    // crash, or still under way) leaves a torn last member, which is
    // dropped. JSON texts hold no raw line break, so ",\n" stands only
    // between members.
    QByteArray whole = bytes;
    for (int step = 0; step < maxRepairSteps; ++step) {
        const qsizetype cut = whole.lastIndexOf(",\n");
        if (cut < 0)
            break;
        if (step == 0)
            parsed.torn = tornNames(whole.mid(cut + 2));
        whole.truncate(cut);
        if (std::optional<QJsonObject> members = parseObject(whole + QByteArrayLiteral("\n}\n"))) {
            parsed.members = std::move(*members);
            parsed.repaired = true;
            return parsed;
        }
    }
    parsed.readable = false;
    parsed.torn.clear();
    return parsed;
}

namespace {

// A JSON text from `at` (its opening quote) to its closing quote; `at` is
// left after it. Plain ASCII is taken as it stands, anything else (escapes,
// other bytes) is read by the JSON reader itself, so both agree. `plainOut`
// gets the ASCII bytes when it was plain.
std::optional<QString> scanText(const QByteArray &bytes, qsizetype &at, QByteArrayView *plainOut = nullptr)
{
    const char *data = bytes.constData();
    const qsizetype size = bytes.size();
    if (at >= size || data[at] != '"')
        return std::nullopt;
    bool plain = true;
    qsizetype close = at + 1;
    for (; close < size; ++close) {
        const uchar c = uchar(data[close]);
        if (c == '"')
            break;
        if (c == '\\') {
            plain = false;
            ++close; // the escaped character
        } else if (c < 0x20 || c >= 0x80) {
            plain = false;
        }
    }
    if (close >= size)
        return std::nullopt;
    const qsizetype start = at;
    at = close + 1;
    if (plain) {
        if (plainOut) {
            *plainOut = QByteArrayView(data + start + 1, close - start - 1);
            return QString();
        }
        return QString::fromLatin1(data + start + 1, close - start - 1);
    }
    const std::optional<QJsonObject> one = parseObject("{\"\":" + bytes.mid(start, close + 1 - start) + '}');
    if (!one || !one->begin()->isString())
        return std::nullopt;
    return one->begin()->toString();
}

void skipBlanks(const QByteArray &bytes, qsizetype &at)
{
    while (at < bytes.size() && isBlank(bytes.at(at)))
        ++at;
}

} // namespace

bool scan(const QByteArray &bytes, Times *out)
{
    Times read;
    // A member as this cache writes it takes some 40 bytes.
    read.times.reserve(bytes.size() / 40);
    qsizetype at = 0;
    skipBlanks(bytes, at);
    if (at >= bytes.size() || bytes.at(at) != '{')
        return false;
    ++at;
    skipBlanks(bytes, at);
    if (at < bytes.size() && bytes.at(at) != '}') {
        for (;;) {
            const std::optional<QString> key = scanText(bytes, at);
            if (!key)
                return false;
            skipBlanks(bytes, at);
            if (at >= bytes.size() || bytes.at(at) != ':')
                return false;
            ++at;
            skipBlanks(bytes, at);
            QByteArrayView plainTime;
            const std::optional<QString> time = scanText(bytes, at, &plainTime);
            if (!time)
                return false;
            read.times.insert(*key, time->isNull() ? timeFromText(plainTime) : time->toDouble());
            ++read.members;
            skipBlanks(bytes, at);
            if (at < bytes.size() && bytes.at(at) == ',') {
                ++at;
                skipBlanks(bytes, at);
                continue;
            }
            break;
        }
    }
    if (at >= bytes.size() || bytes.at(at) != '}')
        return false;
    ++at;
    skipBlanks(bytes, at);
    if (at != bytes.size())
        return false;
    read.end = appendPoint(bytes);
    *out = std::move(read);
    return true;
}

double memberTime(const QJsonValue &value)
{
    if (!value.isString())
        return value.toDouble();
    const QString text = value.toString();
    return isAscii(text) ? timeFromText(text.toLatin1()) : text.toDouble();
}

QString timeText(double referenceSeconds)
{
    return QString::asprintf("%f", referenceSeconds);
}

QByteArray bytes(const QJsonObject &list)
{
    return QJsonDocument(list).toJson(QJsonDocument::Indented);
}

namespace {
// One member as the pretty writer puts it: 4 blanks, the key and the time
// as JSON texts.
QByteArray memberBytes(const QString &key, const QString &time)
{
    QByteArray member = QJsonDocument(QJsonObject{{key, time}}).toJson(QJsonDocument::Compact);
    // {"key":"time"} -> "key": "time"
    member = member.mid(1, member.size() - 2);
    const qsizetype colon = member.lastIndexOf("\":\"");
    if (colon >= 0)
        member.replace(colon, 3, "\": \"");
    return QByteArrayLiteral("    ") + member;
}
} // namespace

bool append(const QString &path, const QString &key, const QString &time)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    bool appended = false;
    struct stat info{};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        const off_t tailStart = info.st_size > 256 ? info.st_size - 256 : 0;
        const QByteArray tail = readFrom(fd, tailStart, info.st_size);
        const qsizetype at = tail.size() == info.st_size - tailStart ? appendPoint(tail) : -1;
        if (at > 0) {
            const bool empty = tail.at(at - 1) == '{';
            const QByteArray out = (empty ? QByteArrayLiteral("\n") : QByteArrayLiteral(",\n")) + memberBytes(key, time)
                + QByteArrayLiteral("\n}\n");
            appended = ::pwrite(fd, out.constData(), size_t(out.size()), tailStart + at) == out.size();
        }
    }
    ::close(fd);
    return appended;
}

} // namespace TRKCacheList

TRKCacheExpiryIndex::Stamp TRKCacheExpiryIndex::stampOf(const QString &path)
{
    Stamp stamp;
    struct stat info{};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return stamp;
    stamp.present = true;
    stamp.regular = S_ISREG(info.st_mode);
    stamp.dev = info.st_dev;
    stamp.ino = info.st_ino;
    stamp.size = info.st_size;
    stamp.mtimeNs = nanoseconds(info.st_mtim);
    stamp.ctimeNs = nanoseconds(info.st_ctim);
    return stamp;
}

std::optional<double> TRKCacheExpiryIndex::newestTime(const QString &path, const QString &key, double now)
{
    const QMutexLocker locker(&m_mutex);
    refresh(path);
    return lookUp(key, now);
}

std::optional<double> TRKCacheExpiryIndex::newestWholeTime(const QString &path, const QString &key)
{
    const QMutexLocker locker(&m_mutex);
    refresh(path);
    return lookUp(key, std::nullopt);
}

bool TRKCacheExpiryIndex::wantsCompacting(const QString &path)
{
    const QMutexLocker locker(&m_mutex);
    refresh(path);
    return m_loaded && m_readable && m_members > 2 * m_times.size() + compactingSlack;
}

bool TRKCacheExpiryIndex::newestTimeWithin(const QString &path, const QString &key, double now, qint64 maxBytes,
                                           std::optional<double> *time)
{
    if (!m_mutex.tryLock())
        return false;
    const Stamp stamp = stampOf(path);
    const bool within = pendingFor(stamp) <= maxBytes;
    if (within) {
        refresh(path, stamp);
        *time = lookUp(key, now);
    }
    m_mutex.unlock();
    return within;
}

qint64 TRKCacheExpiryIndex::pendingBytes(const QString &path)
{
    if (!m_mutex.tryLock())
        return std::numeric_limits<qint64>::max();
    const qint64 pending = pendingFor(stampOf(path));
    m_mutex.unlock();
    return pending;
}

qint64 TRKCacheExpiryIndex::pendingFor(const Stamp &stamp) const
{
    if (m_loaded && stamp == m_seen)
        return 0;
    const bool appended = m_loaded && m_end > 0 && stamp.dev == m_seen.dev && stamp.ino == m_seen.ino
        && stamp.size >= m_end;
    return appended ? qint64(stamp.size) - m_end : qint64(stamp.size);
}

std::optional<double> TRKCacheExpiryIndex::lookUp(const QString &key, std::optional<double> tornTime) const
{
    if (!m_readable)
        return std::nullopt;
    if (tornTime && m_torn.contains(key))
        return tornTime;
    const auto it = m_times.constFind(key);
    if (it == m_times.constEnd())
        return std::nullopt;
    return *it;
}

void TRKCacheExpiryIndex::refresh(const QString &path)
{
    refresh(path, stampOf(path));
}

void TRKCacheExpiryIndex::refresh(const QString &path, const Stamp &looked)
{
    if (m_loaded && looked == m_seen)
        return;
    m_loaded = true;
    if (!looked.present || !looked.regular) {
        // No list: nothing is dated. Something else in its place: nothing
        // can be read from it.
        m_seen = looked;
        m_readable = looked.regular || !looked.present;
        m_times.clear();
        m_torn.clear();
        m_end = -1;
        m_anchor.clear();
        return;
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat info{};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        // Replaced meanwhile: the next look reads it.
        m_loaded = false;
        return;
    }
    // The stamp of what is read, taken before it is read: a change made
    // while it is read is read again at the next look.
    Stamp stamp;
    stamp.present = stamp.regular = true;
    stamp.dev = info.st_dev;
    stamp.ino = info.st_ino;
    stamp.size = info.st_size;
    stamp.mtimeNs = nanoseconds(info.st_mtim);
    stamp.ctimeNs = nanoseconds(info.st_ctim);
    const bool sameFile = m_seen.present && m_seen.regular && stamp.dev == m_seen.dev && stamp.ino == m_seen.ino;
    if (!(sameFile && m_end > 0 && m_readable && followAppend(fd, stamp)))
        load(fd, stamp);
    ::close(fd);
}

bool TRKCacheExpiryIndex::followAppend(int fd, const Stamp &stamp)
{
    if (stamp.size < m_end)
        return false;
    const qint64 start = m_end - m_anchor.size();
    const QByteArray read = readFrom(fd, start, stamp.size);
    if (!read.startsWith(m_anchor))
        return false;
    const QByteArray tail = read.mid(m_anchor.size());
    // ",\n    \"key\": \"time\"\n}\n" after a member, "\n    \"key\"..." after
    // the opening brace, "\n}\n" when nothing was added.
    qsizetype first = 0;
    while (first < tail.size() && isBlank(tail.at(first)))
        ++first;
    const qsizetype from = first < tail.size() && tail.at(first) == ',' ? first + 1 : first;
    const TRKCacheList::Parsed added = TRKCacheList::parse('{' + tail.mid(from));
    if (!added.readable)
        return false;
    for (auto it = added.members.constBegin(); it != added.members.constEnd(); ++it)
        m_times.insert(it.key(), TRKCacheList::memberTime(it.value()));
    m_members += added.members.size();
    m_torn = added.torn;
    if (added.end < 0) {
        // A member being written: the next change is read whole.
        m_end = -1;
        m_anchor.clear();
    } else if (!added.members.isEmpty()) {
        // Byte i >= 1 of what was parsed stands at m_end + from + i - 1.
        const qint64 end = m_end + from + added.end - 1;
        const qint64 anchorStart = std::max<qint64>(start, end - anchorSize);
        m_anchor = read.mid(qsizetype(anchorStart - start), qsizetype(end - anchorStart));
        m_end = end;
    }
    m_seen = stamp;
    return true;
}

void TRKCacheExpiryIndex::load(int fd, const Stamp &stamp)
{
    const QByteArray bytes = readFrom(fd, 0, stamp.size);
    m_seen = stamp;
    TRKCacheList::Times scanned;
    if (TRKCacheList::scan(bytes, &scanned)) {
        m_readable = true;
        m_torn.clear();
        m_times = std::move(scanned.times);
        m_members = scanned.members;
        m_end = scanned.end;
    } else {
        const TRKCacheList::Parsed parsed = TRKCacheList::parse(bytes);
        m_readable = parsed.readable;
        m_torn = parsed.torn;
        m_times.clear();
        m_times.reserve(parsed.members.size());
        for (auto it = parsed.members.constBegin(); it != parsed.members.constEnd(); ++it)
            m_times.insert(it.key(), TRKCacheList::memberTime(it.value()));
        // A torn or foreign list: counted as compact, it is left as it is.
        m_members = parsed.members.size();
        m_end = parsed.end;
    }
    m_anchor = m_end > 0 ? bytes.mid(std::max<qsizetype>(0, m_end - anchorSize),
                                     m_end - std::max<qsizetype>(0, m_end - anchorSize))
                         : QByteArray();
}

std::shared_ptr<TRKCacheFolder> TRKCacheFolder::of(const QString &folder)
{
    static QMutex guard;
    static QHash<QString, std::shared_ptr<TRKCacheFolder>> folders;
    const QMutexLocker locker(&guard);
    std::shared_ptr<TRKCacheFolder> &state = folders[QDir::cleanPath(folder)];
    if (!state)
        state = std::make_shared<TRKCacheFolder>();
    return state;
}

TRKCacheListLock::TRKCacheListLock(const QString &folder, const std::atomic<bool> *stop)
    : m_folder(TRKCacheFolder::of(folder))
    , m_stop(stop)
{
    m_folder->list.lock();
    lockFolder(QFile::encodeName(folder));
}

TRKCacheListLock::~TRKCacheListLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // lets go of the lock
    m_folder->list.unlock();
}

void TRKCacheListLock::lockFolder(const QByteArray &folder)
{
    QElapsedTimer waited;
    waited.start();
    unsigned long pauseMs = 1;
    for (;;) {
        m_fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        if (m_fd < 0)
            return; // no folder: nothing on disk to keep apart
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            // The folder may have been removed and made again while this
            // waited: the lock must be on the one now in place.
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
