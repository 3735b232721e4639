#pragma once

#include <QImage>
#include <QString>

class QPainter;
class QRectF;

// The pictures of the message pages, drawn in code: the bar items
// "icon50_more_red" and "icon50_back_red", the failed mark "icon40_error",
// the blocked-notice icon "icon40_shield" and the avatar placeholder
// "icon140_velto". A null image for other names.
namespace MessageImages {
[[nodiscard]] QImage image(const QString &name);

// The two chat bubbles ("talk_qipao1-1" left, "talk_qipao2.png" right)
// stretch with their text, so they are drawn to the frame they fill: a
// rounded body with a small tail pointing at the avatar. Other names draw
// nothing.
void drawBubble(QPainter &painter, const QString &name, const QRectF &frame);
} // namespace MessageImages
