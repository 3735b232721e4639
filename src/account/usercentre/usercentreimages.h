#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

// The pictures of the "我的" tab and its pages ("icon54_wallet",
// "icon140_avatar", "iconLogAvatar", "icon50_set", "icon30_arrow",
// "logo250_qs", "qrcode1", "copyright", ...), drawn once at twice their
// point size. An unknown name gives a null image, as a missing resource would.
namespace UserCentreImages {
[[nodiscard]] QImage image(const QString &name);
[[nodiscard]] QPixmap pixmap(const QString &name);
} // namespace UserCentreImages
