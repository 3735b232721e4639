#pragma once

#include <QString>

namespace qh {
// What of an outside URL may go into the log: its scheme and host only.
// Return URLs of partners carry codes, tokens and payment results in the
// path, query, fragment or user info, so none of those is ever written.
[[nodiscard]] QString loggableUrl(const QString &url);
} // namespace qh
