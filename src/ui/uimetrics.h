#pragma once

#include <QSizeF>

// Size of the main screen in points, as every width- and height-dependent
// layout of the kit reads it.
namespace UIMetrics {

[[nodiscard]] QSizeF screenSize();
[[nodiscard]] inline qreal screenWidth() { return screenSize().width(); }
[[nodiscard]] inline qreal screenHeight() { return screenSize().height(); }

} // namespace UIMetrics
