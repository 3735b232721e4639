#pragma once

#include <QColor>

namespace qh {

// The brand colour, RGB(238,85,88).
inline QColor brandColor() { return QColor(238, 85, 88); }

// Colours are given as 0-255 components, or one grey level for all three.
inline QColor rgb(int r, int g, int b, qreal alpha = 1.0)
{
    QColor c(r, g, b);
    c.setAlphaF(alpha);
    return c;
}
inline QColor grey(int level, qreal alpha = 1.0) { return rgb(level, level, level, alpha); }

} // namespace qh
