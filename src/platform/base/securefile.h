#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

namespace qh {

// Owner-only files written atomically; used for stored session state and
// cached pictures.
namespace SecureFile {
// Writes `bytes` to `path` through a new owner-only temporary file in the
// same folder that is then renamed into place, so the old content stays
// whole until the new one is. A symlink or any other non-regular file at
// `path` is refused (its target is never written). False on any failure;
// `error` then holds its errno.
bool write(const QString &path, const QByteArray &bytes, int *error = nullptr);

// Writes all of `bytes` to the open file `fd`, syncs it (a disk that fills
// may take the bytes into memory and fail only then) and closes it, in
// every case. False on any failure; `error` then holds the first errno.
bool writeAllAndClose(int fd, const QByteArray &bytes, int *error);

// Reads a regular file of at most `maxBytes` without following a symlink
// and without waiting on a FIFO or device. False when it is missing, not a
// regular file, larger than the cap or unreadable.
bool readRegular(const QString &path, qint64 maxBytes, QByteArray *bytes);

// Removes what writers of `path` (and of its ".prev" copy) that died
// mid-write left beside it: their temporaries, whole or partial copies of
// what they wrote. Only for the one process that may write `path` (the
// holder of the profile), since a live writer's temporary looks the same.
// Returns how many went.
int removeLeftovers(const QString &path);

// Serialises a map with QDataStream (so pictures and dates survive) under
// a checksum. The copy it replaces is kept as `path` + ".prev" when it
// still reads whole. `error` as for write().
bool writeMap(const QString &path, const QVariantMap &map, int *error = nullptr);
// Reads a map written by writeMap (or by the earlier format without a
// checksum). A damaged or non-regular file is moved aside to
// `path` + ".damaged-<time>" (never overwritten unkept) and the previous
// good copy is read instead; with none, the map is empty. `ok` tells
// whether a stored map was read (a missing file is not a failure).
[[nodiscard]] QVariantMap readMap(const QString &path, bool *ok = nullptr);
} // namespace SecureFile

} // namespace qh
