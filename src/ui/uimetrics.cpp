/*
 * Reads the main screen's size in points from the platform screen metrics.
 */
#include "uimetrics.h"

#include "platform/views/screenmetrics.h"

namespace UIMetrics {

QSizeF screenSize()
{
    return qh::ScreenMetrics::size();
}

} // namespace UIMetrics
