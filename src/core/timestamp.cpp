/*
 * Formats how long ago a Unix timestamp was, against the clock's current seconds.
 */
#include "timestamp.h"

#include "platform/base/clock.h"

#include <QDateTime>

#include <cmath>

namespace TimeStamp {

QString TimePromptWithTimeStamp(qint64 timestamp)
{
    const double d = qh::Clock::instance()->nowSeconds() - double(timestamp);
    // Compared as doubles: a wild timestamp must not overflow the counts.
    const double hours = std::trunc(d / 3600.0);
    const double minutes = std::trunc(d / 60.0);
    // For example, d = 7500 gives hours 2 and "2小时前"; d = 200 gives minutes 3, not above 3, so
    // "刚刚". A future timestamp gives negative counts and also "刚刚".
    if (hours >= 24) {
        const QDateTime when = QDateTime::fromSecsSinceEpoch(timestamp);
        return when.isValid() ? when.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    }
    if (hours > 0)
        return QStringLiteral("%1小时前").arg(qint64(hours));
    if (minutes > 3)
        return QStringLiteral("%1分钟前").arg(int(minutes));
    return QStringLiteral("刚刚");
}

} // namespace TimeStamp
