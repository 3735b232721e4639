#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace qh {

// A new file for the user (a picture saved to the album), written whole or
// not at all.
namespace NewFile {

// Writes `bytes` as a new file in `folder` (made when missing) under the
// first name `nameFor(0)`, `nameFor(1)`, ... (at most `tries`) that no file
// has, never replacing one, another program's of the same name included.
// The bytes go to a hidden temporary file in the folder first, are synced
// to the disk and only then take their name, so a full disk or a failed
// write leaves no empty or partial file behind. Returns the path written;
// empty on failure, with the errno in `error`.
[[nodiscard]] QString write(const QString &folder, const std::function<QString(int)> &nameFor, int tries,
                            const QByteArray &bytes, int *error = nullptr);

} // namespace NewFile

} // namespace qh
