#pragma once

#include <QImage>
#include <QString>

// The read button's pictures, drawn in code once: "btn150_read_on" offers
// reading (idle or paused), "btn150_read_off" shows a reading going on. Any
// other name is the reading pages' own.
namespace NewspaperImages {
[[nodiscard]] QImage image(const QString &name);
}
