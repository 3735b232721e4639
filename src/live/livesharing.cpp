/*
 * Pairs the share alert's button titles with platform keys by position; both lists name the same
 * five choices in the same order.
 */
#include "live/livesharing.h"

namespace LiveSharing {

QStringList buttonTitles()
{
    return {QStringLiteral("微信"), QStringLiteral("微信朋友圈"), QStringLiteral("微博"), QStringLiteral("QQ"),
            QStringLiteral("QQ空间")};
}

QString platformForIndex(int index)
{
    static const QStringList platforms = {QStringLiteral("wxsession"), QStringLiteral("wxtimeline"),
                                          QStringLiteral("sina"), QStringLiteral("qq"), QStringLiteral("qzone")};
    // Index 1 reads entry 0. Index 0 (cancel), negatives and 6 or more give an empty string.
    return index >= 1 && index <= platforms.size() ? platforms.at(index - 1) : QString();
}

} // namespace LiveSharing
