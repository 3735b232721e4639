#pragma once

#include <QImage>

class QWidget;

namespace qh {

namespace Snapshot {
// What `widget` shows, as an image at `scale` pixels per point (0: the
// scale of the widget's screen). The image's device pixel ratio is the
// scale, so it paints back at the widget's size.
[[nodiscard]] QImage of(QWidget *widget, qreal scale = 0);
// The whole window of `widget`.
[[nodiscard]] QImage ofWindow(QWidget *widget, qreal scale = 0);
} // namespace Snapshot

} // namespace qh
