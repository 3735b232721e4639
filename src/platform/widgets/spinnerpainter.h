#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace qh {

// The activity spinner's twelve spokes inside `mark`, the brightest at
// `step` (0..11): the progress overlay's and the web view's while its
// engine starts.
void paintSpinner(QPainter &painter, const QRectF &mark, int step, const QColor &colour);

} // namespace qh
