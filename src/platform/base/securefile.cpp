/*
 * Keeps small key-value stores in files that hold either a whole, checksummed map or nothing that
 * is read. writeMap() keeps the copy it replaces as "<path>.prev", as a hard link when it can. It
 * writes the new bytes to a hidden temporary file in the same folder, syncs it, and renames it
 * over the path. readMap() falls back to ".prev" when the main file is missing or unreadable, and
 * moves each damaged file aside under a timestamped name. readRegular() and writeAllAndClose() are
 * the low-level steps, also used by other writers.
 */
#include "securefile.h"

#include "logging.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qh::SecureFile {

namespace {
constexpr quint32 kMagicV1 = 0x51480001; // "QH", format 1: no checksum
constexpr quint32 kMagicV2 = 0x51480002; // format 2: length and SHA-256 over the payload
constexpr int kDigestBytes = 32;
// Stores hold a session and a few small values; anything near this is not ours.
constexpr qint64 kMaxStoreBytes = 64ll * 1024 * 1024;

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

// What stands at `path` without following a symlink: 0 when nothing does.
mode_t entryType(const QString &path)
{
    struct stat st {};
    // lstat reports a symlink as S_IFLNK, so a link at a store's path never counts as a regular
    // file.
    if (::lstat(nativePath(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & S_IFMT;
}

QByteArray encodeMap(const QVariantMap &map)
{
    // The map is serialised first, so its length and digest can be written ahead of it.
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << map;
    }
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    // Layout: 4-byte magic and 4-byte length, big-endian as QDataStream writes them by default,
    // then the 32-byte SHA-256, then the payload.
    out << kMagicV2 << quint32(payload.size());
    bytes += QCryptographicHash::hash(payload, QCryptographicHash::Sha256);
    bytes += payload;
    return bytes;
}

bool decodeMap(const QByteArray &bytes, QVariantMap *map)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    in >> magic;
    if (in.status() != QDataStream::Ok)
        return false;
    if (magic == kMagicV1) {
        // Written before stores carried a checksum: read as it stands.
        QVariantMap m;
        in >> m;
        // Bytes left after the map count as damage.
        if (in.status() != QDataStream::Ok || !in.atEnd())
            return false;
        *map = m;
        return true;
    }
    if (magic != kMagicV2)
        return false;
    quint32 length = 0;
    in >> length;
    const qsizetype header = 2 * sizeof(quint32);
    // The total must match exactly: a 100-byte payload needs 8 + 32 + 100 = 140 bytes. Any other
    // size fails before hashing.
    if (in.status() != QDataStream::Ok || bytes.size() != header + kDigestBytes + qsizetype(length))
        return false;
    const QByteArray digest = bytes.mid(header, kDigestBytes);
    const QByteArray payload = bytes.mid(header + kDigestBytes);
    // The digest is checked before parsing, so altered bytes never reach the map decoder.
    if (QCryptographicHash::hash(payload, QCryptographicHash::Sha256) != digest)
        return false;
    QDataStream body(payload);
    body.setVersion(QDataStream::Qt_6_4);
    QVariantMap m;
    body >> m;
    // *map is assigned only after a full, clean read, so a failure leaves the caller's map as it
    // was.
    if (body.status() != QDataStream::Ok || !body.atEnd())
        return false;
    *map = m;
    return true;
}

// Keeps what failed to read beside the store, so a later write cannot
// destroy what might still be recovered.
void moveAside(const QString &path)
{
    const QString stem =
        path + QStringLiteral(".damaged-") + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
    QString aside = stem;
    for (int n = 1; entryType(aside) != 0 && n < 1000; ++n)
        aside = stem + QLatin1Char('-') + QString::number(n);
    if (::rename(nativePath(path).constData(), nativePath(aside).constData()) == 0)
        qCWarning(lcApp).noquote() << "stored file could not be read; kept as" << QFileInfo(aside).fileName();
    else
        qCWarning(lcApp).noquote() << "stored file could not be read nor moved aside:" << QFileInfo(path).fileName();
}

enum class ReadResult { Missing, Read, Damaged };

ReadResult readOne(const QString &path, QVariantMap *map)
{
    const mode_t type = entryType(path);
    if (type == 0)
        return ReadResult::Missing;
    QByteArray bytes;
    // A symlink, directory or FIFO at the path counts as damaged, not missing, so readMap() moves
    // it aside.
    if (type != S_IFREG || !readRegular(path, kMaxStoreBytes, &bytes) || !decodeMap(bytes, map))
        return ReadResult::Damaged;
    return ReadResult::Read;
}

} // namespace

bool readRegular(const QString &path, qint64 maxBytes, QByteArray *bytes)
{
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // fstat checks the file actually opened, so a swap of the name after the open does not matter.
    // Too large a file is refused before any read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxBytes) {
        ::close(fd);
        return false;
    }
    QByteArray data;
    data.resize(qsizetype(st.st_size));
    qint64 done = 0;
    while (done < st.st_size) {
        const ssize_t n = ::read(fd, data.data() + done, size_t(st.st_size - done));
        if (n < 0 && errno == EINTR)
            continue;
        // 0 means the file shrank; done stays short of the size and the read fails.
        if (n <= 0)
            break;
        done += n;
    }
    // A file that grew while it was read is read to the cap only.
    char extra = 0;
    // One extra byte shows growth: fstat gave 10 bytes, the file now has 12, 10 are read, and the
    // extra byte makes it fail.
    const bool grew = done == st.st_size && ::read(fd, &extra, 1) > 0;
    ::close(fd);
    if (done != st.st_size || grew)
        return false;
    *bytes = std::move(data);
    return true;
}

bool writeAllAndClose(int fd, const QByteArray &bytes, int *error)
{
    // Only the first errno is kept; a later close error does not hide the write error.
    int cause = 0;
    const auto fail = [&](int code) {
        if (cause == 0)
            cause = code != 0 ? code : EIO;
        return false;
    };
    bool ok = true;
    qint64 done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write that returns 0 counts as a full disk.
        if (n <= 0)
            ok = fail(n < 0 ? errno : ENOSPC);
        else
            done += n;
    }
    // Synced only when every byte was written, so data reaches the disk before the caller renames
    // the file into place.
    ok = ok && (::fsync(fd) == 0 || fail(errno));
    // close runs even after a failure: this function owns `fd` in every case.
    ok = (::close(fd) == 0 || fail(errno)) && ok;
    if (error)
        *error = ok ? 0 : cause;
    return ok;
}

bool write(const QString &path, const QByteArray &bytes, int *error)
{
    int cause = 0;
    const auto fail = [&](int code) {
        if (cause == 0)
            cause = code;
        return false;
    };
    const mode_t type = entryType(path);
    // Any existing entry other than a regular file is refused and reported as EISDIR, whatever its
    // type.
    if (type != 0 && type != S_IFREG) {
        qCWarning(lcApp).noquote() << "not a regular file; not written:" << QFileInfo(path).fileName();
        if (error)
            *error = EISDIR;
        return false;
    }
    const QFileInfo info(path);
    // Hidden and in the same folder, so the rename stays on one file system; removeLeftovers()
    // matches these names.
    QByteArray temp = nativePath(info.absolutePath() + QLatin1String("/.") + info.fileName() + QLatin1String(".XXXXXX"));
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = errno;
        return false;
    }
    // The file is owner-only (0600) before a byte of content goes into it.
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 || fail(errno);
    // writeAllAndClose() is skipped, so the descriptor is closed here.
    if (!ok) {
        ::close(fd);
    } else {
        int written = 0;
        ok = writeAllAndClose(fd, bytes, &written) || fail(written);
    }
    // rename() replaces a directory entry: a symlink put there meanwhile is
    // replaced, never followed.
    ok = ok && (::rename(temp.constData(), nativePath(path).constData()) == 0 || fail(errno));
    // On any failure the temporary file goes and the target keeps its old content; a failure
    // without an errno reports EIO.
    if (!ok) {
        ::unlink(temp.constData());
        if (error)
            *error = cause != 0 ? cause : EIO;
    }
    return ok;
}

int removeLeftovers(const QString &path)
{
    const QFileInfo info(path);
    QDir folder = info.absoluteDir();
    // The names write() gives its temporaries: "." + the file's name + "."
    // + the six characters mkostemp() fills in.
    const QString stem = QLatin1Char('.') + info.fileName();
    // Hidden and system entries are listed too, since every temporary name starts with a dot.
    const QStringList candidates = folder.entryList({stem + QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System);
    int removed = 0;
    for (const QString &name : candidates) {
        QStringView rest = QStringView(name).mid(stem.size());
        // Temporaries of the ".prev" copy look like ".keychain.dat.prev.Xy12Z9". Dropping ".prev"
        // leaves ".Xy12Z9", which then matches like the main file's temporaries.
        if (rest.startsWith(QLatin1String(".prev.")))
            rest = rest.mid(5);
        // Exactly a dot and six ASCII letters or digits. Longer tails such as ".prev" itself are
        // never removed.
        const bool temporary = rest.size() == 7 && rest.front() == QLatin1Char('.')
            && std::all_of(rest.begin() + 1, rest.end(), [](QChar c) {
                   return c.isDigit() || (c.unicode() < 128 && c.isLetter());
               });
        // Only successful unlinks are counted.
        if (temporary && ::unlink(nativePath(folder.filePath(name)).constData()) == 0)
            ++removed;
    }
    if (removed > 0)
        qCInfo(lcApp).noquote() << "removed" << removed << "unfinished copies of" << info.fileName() << "left by a writer that ended";
    return removed;
}

bool writeMap(const QString &path, const QVariantMap &map, int *error)
{
    const QString prev = path + QStringLiteral(".prev");
    QVariantMap current;
    // Only a current copy that reads cleanly becomes the fallback; a damaged one leaves the older
    // ".prev" in place.
    if (readOne(path, &current) == ReadResult::Read) {
        // The copy being replaced becomes the fallback.
        ::unlink(nativePath(prev).constData());
        // A hard link shares the bytes without copying. Where linking fails, the decoded map is
        // encoded and written anew, and the result of that write is not checked.
        if (::link(nativePath(path).constData(), nativePath(prev).constData()) != 0)
            write(prev, encodeMap(current));
    }
    // Only the main write's result and errno reach the caller.
    return write(path, encodeMap(map), error);
}

QVariantMap readMap(const QString &path, bool *ok)
{
    QVariantMap map;
    const ReadResult main = readOne(path, &map);
    if (main == ReadResult::Read) {
        if (ok)
            *ok = true;
        return map;
    }
    if (main == ReadResult::Damaged)
        moveAside(path);
    const QString prev = path + QStringLiteral(".prev");
    map.clear();
    // The previous copy is tried whether the main file was missing or damaged.
    const ReadResult fallback = readOne(prev, &map);
    if (fallback == ReadResult::Read) {
        if (main == ReadResult::Damaged)
            qCWarning(lcApp).noquote() << "read the previous copy of" << QFileInfo(path).fileName();
        if (ok)
            *ok = true;
        return map;
    }
    if (fallback == ReadResult::Damaged)
        moveAside(prev);
    if (ok)
        *ok = main == ReadResult::Missing && fallback == ReadResult::Missing;
    return {};
}

} // namespace qh::SecureFile
