#pragma once

#include <QImage>
#include <QRect>
#include <QSizeF>

// Crop, orientation fix and scaling of pictures.
// Nothing in the app calls them.
namespace UIImageAddition {

// The orientations a camera picture can carry; the pixels are stored
// unturned and the orientation says how they are shown.
enum Orientation {
    Up = 0,
    Down = 1,
    Left = 2,
    Right = 3,
    UpMirrored = 4,
    DownMirrored = 5,
    LeftMirrored = 6,
    RightMirrored = 7,
};

// The part of the bitmap inside `pixelRect` (pixels), as a picture of scale 1.
[[nodiscard]] QImage cutImage(const QImage &image, const QRect &pixelRect);
// An upright picture that looks as `image` shown with `orientation` looks.
// An orientation outside the eight above is logged as "Invalid image
// orientation" and gives a null image.
[[nodiscard]] QImage rotate(const QImage &image, int orientation);
// The picture stretched into a bitmap of `size` at scale 1.
[[nodiscard]] QImage scaleToSize(const QImage &image, const QSizeF &size);

} // namespace UIImageAddition

// Nothing in the app calls it.
namespace UIImageCategory {

// The picture stretched into width x height pixels (fractions dropped), as
// 32-bit premultiplied pixels with alpha first; null when the source cannot
// be held that way (grey, 16-bit or float components) or the size is empty.
[[nodiscard]] QImage transformWidth(const QImage &image, qreal width, qreal height);

} // namespace UIImageCategory
