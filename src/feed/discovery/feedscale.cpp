/*
 * Divides the screen height by 568 when it is over 480, and scales lengths by that factor in
 * float.
 */
#include "feed/discovery/feedscale.h"

#include "platform/views/screenmetrics.h"

namespace FeedScale {

float s()
{
    const float h = float(qh::ScreenMetrics::height());
    return h > 480.f ? h / 568.f : 1.f;
}

double scaled(double v)
{
    return double(float(v) * s());
}

} // namespace FeedScale
