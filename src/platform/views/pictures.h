#pragma once

#include <QImage>
#include <QMargins>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

class QPainter;
class QRectF;

namespace qh {

// The app's own pictures (icons, buttons, placeholders, marks), one file
// each under resources/pictures, compiled in and found by name here. A
// name may carry the phone's ".png" and "@2x" endings ("sad.png",
// "lock-on@2x"): they name the same picture. Files are decoded on first
// use, in the variant that fits the screen's pixel ratio (a "@2x" file is
// drawn at twice its size in points), and kept for the run.
namespace Pictures {

// The picture at its natural size. An unknown name logs a warning and
// gives a null image, as a missing resource would.
[[nodiscard]] QImage image(const QString &name);
[[nodiscard]] QPixmap pixmap(const QString &name);
// Drawn to `size` points for the screen, for views that show a picture at
// their own size (null for an unknown name or an empty size).
[[nodiscard]] QPixmap pixmap(const QString &name, const QSize &size);
// Natural size in points (empty for an unknown name).
[[nodiscard]] QSize naturalSize(const QString &name);
[[nodiscard]] bool contains(const QString &name);
// Every name the app's pictures answer to, without endings.
[[nodiscard]] QStringList names();
// Decodes these pictures on a worker of the global pool, for screens that
// come soon (called on the main thread): the first use takes the result,
// waits for a decoding already under way, and decodes a picture the worker
// has not begun itself.
void decodeAhead(const QStringList &names);

// Pictures that stretch over the frame they fill (the chat bubbles): the
// margins keep the corners and the tail at their size; the rest stretches.
[[nodiscard]] QMargins stretchMargins(const QString &name);
void drawStretched(QPainter &painter, const QString &name, const QRectF &frame);

} // namespace Pictures
} // namespace qh
