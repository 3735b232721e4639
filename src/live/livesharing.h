#pragma once

#include <QString>
#include <QStringList>

// The share choices the live pages offer in their "分享到" alert, by the
// alert's button index (1 to 5; 0 is "取消").
namespace LiveSharing {
[[nodiscard]] QStringList buttonTitles(); // "微信", "微信朋友圈", "微博", "QQ", "QQ空间"
// "wxsession", "wxtimeline", "sina", "qq", "qzone"; empty for other indexes.
[[nodiscard]] QString platformForIndex(int index);
}
