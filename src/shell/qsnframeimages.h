#pragma once

#include <QPixmap>
#include <QString>

// Pictures of the app frame: the tab pictures, the tab bar's background and
// the white back arrow of the bars. Drawn on first use (brand colour for the
// selected tab, grey otherwise) and kept in QPixmapCache.
namespace QSNFrameImages {

// "icon50_home", "icon50_home_on", "icon50_concern", "icon50_concern_on",
// "icon50_epaper", "icon50_epaper_on", "icon50_my", "icon50_my_on",
// "icon50_back", "tab_bar_bg". Unknown names give a null pixmap.
[[nodiscard]] QPixmap named(const QString &name);

} // namespace QSNFrameImages
