#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

// The kit's own pictures (empty-data kinds, badges, placeholders, refresh
// arrows, logos). They are drawn in the brand colour on first use and kept
// in QPixmapCache, so pages ask for them by the names the screens use.
namespace UIImages {

// A picture by its resource name ("sad.png", "icon350_pl", "dot_red", ...).
// An unknown name gives a null pixmap, as a missing resource would.
[[nodiscard]] QPixmap named(const QString &name);

// The same picture as an image (for image views).
[[nodiscard]] QImage image(const QString &name);

// Natural size, in points, of a named picture (empty for unknown names).
[[nodiscard]] QSize naturalSize(const QString &name);

} // namespace UIImages
