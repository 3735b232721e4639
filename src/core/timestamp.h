#pragma once

#include <QString>

// Relative times of list cells.
namespace TimeStamp {
// "刚刚" under 4 minutes (and for future times), "N分钟前", "N小时前", and
// from a day on the date "yyyy-MM-dd" in the device's time zone.
[[nodiscard]] QString TimePromptWithTimeStamp(qint64 timestamp);
} // namespace TimeStamp
