#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

#include <sys/types.h>

// The disk tier's expiry list "TRKCacheAttributeList": a JSON object from
// key to the time of its last write (seconds since 1 January 2001 UTC,
// written "%f" as a text), pretty-printed. Each write appends its key's
// member in place of the closing brace; a key's last member is the one
// that counts, as with any JSON reader. A writer that finds the list
// holding more earlier members than keys writes it whole again, one member
// a key, so that a key written often does not make the list grow without
// bound. Other processes and older versions of the app read and write the
// same file, so its name and form stay.
namespace TRKCacheList {

// The list's file in `folder` (named TRKCacheDisk::attributeListName).
[[nodiscard]] QString path(const QString &folder);

// The list's file as it stands.
struct File
{
    bool present = false;
    bool regular = false;
    QByteArray bytes;
    bool operator==(const File &other) const = default;
};
[[nodiscard]] File readFile(const QString &path);

// What a list's bytes hold, read with the one JSON reader.
struct Parsed
{
    // false: there is something, but no JSON object (not even once a torn
    // end is dropped).
    bool readable = true;
    // The whole members.
    QJsonObject members;
    // Names of a last member cut short (a write under way, or one a crash
    // cut off): what the reader cannot date.
    QSet<QString> torn;
    // A torn end was dropped.
    bool repaired = false;
    // Where the next member goes (just after the last one), or -1 when the
    // bytes do not end with the object's closing brace.
    qsizetype end = -1;
};
[[nodiscard]] Parsed parse(const QByteArray &bytes);

// The members' times of a whole list, the last member of a key counting,
// as parse() and memberTime() give them, read straight from the bytes
// without building a JSON object (a list of 100,000 keys in a tenth of the
// time). Only a list in the form this cache writes (an object of text
// members) is read so; false for anything else (a torn end, numbers, not
// JSON), which parse() then reads. `members` counts every member, a key's
// earlier ones too.
struct Times
{
    QHash<QString, double> times;
    qsizetype members = 0;
    qsizetype end = -1;
};
[[nodiscard]] bool scan(const QByteArray &bytes, Times *out);

// A member's time: a text or a number; anything else reads as 0, and so
// is past its time.
[[nodiscard]] double memberTime(const QJsonValue &value);
// The time text of a member written at `referenceSeconds`.
[[nodiscard]] QString timeText(double referenceSeconds);
// The whole list as it is stored.
[[nodiscard]] QByteArray bytes(const QJsonObject &list);
// Adds one member to the end of the list file in place, with one write, so
// a write costs the same however many keys the list holds. false when
// there is no list or one whose end this cannot find (then it is written
// whole). The caller holds the list's lock.
bool append(const QString &path, const QString &key, const QString &time);

} // namespace TRKCacheList

// Which members of a folder's expiry list stand now, in memory: it follows
// the list file, reading again only what changed (nothing when its size
// and times are as last seen, the appended end after an append, the whole
// file after a rewrite), so a read's age check costs one stat of the list.
class TRKCacheExpiryIndex
{
public:
    // The newest time the list at `path` gives `key` as it stands now;
    // `now` for a member being written; none when it has no member or the
    // list is unreadable.
    [[nodiscard]] std::optional<double> newestTime(const QString &path, const QString &key, double now);
    // The same, by the whole members alone: for the sweep, which deletes
    // only files no writer holds (a writer holds its file until its member
    // is whole in the list), so a member cut short is one a crash left.
    [[nodiscard]] std::optional<double> newestWholeTime(const QString &path, const QString &key);
    // newestTime() for a read made in place: true with `time` set when
    // that reads at most `maxBytes` of the list (one look at the list when
    // it is as last seen); false, with nothing read, when it would read
    // more or another thread is reading the list now.
    [[nodiscard]] bool newestTimeWithin(const QString &path, const QString &key, double now, qint64 maxBytes,
                                        std::optional<double> *time);
    // Bytes a look at the list would read now: 0 when it is as last seen,
    // and a great many when another thread is reading it.
    [[nodiscard]] qint64 pendingBytes(const QString &path);
    // Whether the list at `path` holds so many earlier members of keys
    // written again (each write adds one) that it is worth writing it whole
    // with one member a key: more than as many as there are keys, and a
    // few hundred besides, so that rewriting stays rare against the writes.
    [[nodiscard]] bool wantsCompacting(const QString &path);

private:
    struct Stamp
    {
        bool present = false;
        bool regular = false;
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        qint64 mtimeNs = 0;
        qint64 ctimeNs = 0;
        bool operator==(const Stamp &other) const = default;
    };
    static Stamp stampOf(const QString &path);
    [[nodiscard]] qint64 pendingFor(const Stamp &stamp) const;
    void refresh(const QString &path);
    void refresh(const QString &path, const Stamp &looked);
    bool followAppend(int fd, const Stamp &stamp);
    void load(int fd, const Stamp &stamp);
    [[nodiscard]] std::optional<double> lookUp(const QString &key, std::optional<double> tornTime) const;

    QMutex m_mutex;
    bool m_loaded = false;
    Stamp m_seen;
    bool m_readable = true;
    QHash<QString, double> m_times;
    // Members in the file as read, earlier members of a key included.
    qsizetype m_members = 0;
    QSet<QString> m_torn;
    // Where appends go, and the bytes just before it as they were read: an
    // append leaves them as they are.
    qint64 m_end = -1;
    QByteArray m_anchor;
};

// What the cache objects of this process share about one folder.
struct TRKCacheFolder
{
    // One writer of the expiry list at a time in this process (the
    // kernel's file lock is not meant for threads of one process).
    QMutex list;
    TRKCacheExpiryIndex index;

    static std::shared_ptr<TRKCacheFolder> of(const QString &folder);
};

// Every change to a folder's expiry list and to the entries it dates (a
// write putting its file in place and its member in the list, the sweep's
// deletions and rewrite, removing the folder) holds this lock: the folder's
// mutex for the other cache objects of this process, and a lock of the
// kernel's on the folder itself for other processes. The kernel's lock
// costs no file of its own and no sync, and goes with a process that dies
// holding it.
class TRKCacheListLock
{
public:
    // A sweep passes its stop: at quit it gives up waiting, and stopped()
    // tells it so.
    explicit TRKCacheListLock(const QString &folder, const std::atomic<bool> *stop = nullptr);
    ~TRKCacheListLock();
    TRKCacheListLock(const TRKCacheListLock &) = delete;
    TRKCacheListLock &operator=(const TRKCacheListLock &) = delete;

    [[nodiscard]] bool stopped() const { return m_stop && *m_stop; }

private:
    void lockFolder(const QByteArray &folder);

    std::shared_ptr<TRKCacheFolder> m_folder;
    const std::atomic<bool> *m_stop = nullptr;
    int m_fd = -1;
};
