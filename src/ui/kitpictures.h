#pragma once

#include <QImage>
#include <QString>

// Pictures of the headers and the zooming views ("veltologo",
// "pic_default", "image"): the kit's shared picture if it has one by that
// name, else drawn here in the brand colour.
namespace KitPictures {
[[nodiscard]] QImage image(const QString &name);
} // namespace KitPictures
