#pragma once

#include <QImage>
#include <QString>

// The live pages' own pictures, drawn once by name: tab icons
// ("icon40_video", "icon40_word" and their "_red" forms), the white
// buttons over video ("icon50_close_white", "icon50_share_white",
// "icon70_flip", "icon70_share"), "icon60_share", "icon140_avatar" and
// "veltologoQS". Other names fall back to the UI kit's and the rows'
// pictures; an unknown name gives a null image.
namespace LivePictures {
[[nodiscard]] QImage image(const QString &name);
}
