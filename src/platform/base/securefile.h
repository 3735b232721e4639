#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

namespace qh {

// Owner-only files written atomically; used for stored session state.
namespace SecureFile {
// Writes `bytes` to `path` through a temporary file that is owner-only from
// the start, then renames it into place. Returns false on any failure.
bool write(const QString &path, const QByteArray &bytes);
// Serialises a map with QDataStream (so pictures and dates survive).
bool writeMap(const QString &path, const QVariantMap &map);
// Reads a map written by writeMap; a missing or damaged file reads empty.
[[nodiscard]] QVariantMap readMap(const QString &path);
} // namespace SecureFile

} // namespace qh
