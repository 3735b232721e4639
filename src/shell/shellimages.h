#pragma once

#include <QImage>
#include <QString>

// The start-up screens' own pictures (welcome pages "yd1.png" to "yd4.png",
// the enter button "btn320_enter" and the launch pictures
// "loadingpage2_..."), drawn here on first use and kept for the run, so the
// screens ask for them by the names they use. An unknown name gives a null
// image, as a missing resource would.
namespace ShellImages {

[[nodiscard]] QImage named(const QString &name);

} // namespace ShellImages
