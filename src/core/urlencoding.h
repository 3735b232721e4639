#pragma once

#include <QString>

namespace URLEncoding {
// The text percent-escaped in UTF-8 so it can stand as one value of a
// query: besides what a URL cannot hold, ";/?:@&=$+{}<>," are escaped.
[[nodiscard]] QString urlEncodeString(const QString &text);
} // namespace URLEncoding
