#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The disk tier's files: entries and the expiry list are written all or
// nothing (synced beside their final name, then renamed into place, as a
// plain QSaveFile does), owner-only, and never through a symbolic link;
// only regular files are read.
//
// Files are locked with the kernel's file lock, which goes with a process
// that dies holding it. A writer holds its new file locked from its making
// until it lets go of it (after it has put its key's member in the expiry
// list), and the file it replaces while it renames over it; a clearing
// (the expiry sweep, in this process or another) deletes a file only while
// it holds it locked and it still stands at its name. So a clearing never
// deletes a write under way or one it did not look at, and can tell the
// temporary of a write under way from the leftover of a writer that died.
namespace TRKCacheFile {

// Temporaries are hidden files of this prefix beside their final name.
inline constexpr char temporaryPrefix[] = ".trk-write-";

// A file written and synced beside its final name, until it is let go of.
struct Prepared
{
    // Empty once it is in place or dropped.
    QByteArray temp;
    QByteArray target;
    // Open and locked until it is let go of.
    int fd = -1;
    bool ok = false;

    Prepared() = default;
    Prepared(Prepared &&other) noexcept;
    Prepared &operator=(Prepared &&other) noexcept;
    Prepared(const Prepared &) = delete;
    Prepared &operator=(const Prepared &) = delete;
    // Drops a file never committed, and lets go of the lock.
    ~Prepared();
    // Lets go of the file and its lock (a file not committed is dropped).
    void release();
};

// Writes `bytes` to a new owner-only temporary beside `path` and syncs its
// data; commit() then puts it in place. A folder standing at `path` makes
// the write fail.
[[nodiscard]] Prepared prepare(const QString &path, const QByteArray &bytes);
// Renames a prepared file over its final name (replacing a symbolic link or
// special file standing there instead of writing through it), holding the
// file it replaces locked meanwhile; or drops it when `keep` is false or it
// was not written whole. True when it is in place; it stays locked until it
// is let go of.
bool commit(Prepared &file, bool keep = true);
// prepare() and commit() in one, letting go at once.
bool write(const QString &path, const QByteArray &bytes);

// Deletes the regular file `path` when `stillToGo` says so while the file
// is held locked and still stands at its name; a file someone else holds
// (a writer putting a new one in place, or replacing this one, or one
// writing the temporary `path`) is left.
// True when it was deleted.
bool removeIfUnheld(const QString &path, const std::function<bool()> &stillToGo);

// The whole content of `path` when it is a regular file (never through a
// symbolic link; a FIFO or device is not waited on); null bytes otherwise.
[[nodiscard]] QByteArray readRegular(const QString &path);
// The same for a file of at most `limit` bytes; a larger one is not read
// and sets `tooLarge`.
[[nodiscard]] QByteArray readRegular(const QString &path, qint64 limit, bool *tooLarge);

} // namespace TRKCacheFile
