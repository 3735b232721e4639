/*
 * Builds the key that names a pending follow or unfollow request.
 */
#include "qsnfollowrequest.h"

namespace QSNFollowRequest {

QString requestKey(bool follow, const QString &uid)
{
    // The sign keeps both directions apart: uid "42" gives "+42" to follow and "-42" to unfollow.
    return (follow ? QLatin1Char('+') : QLatin1Char('-')) + uid;
}

} // namespace QSNFollowRequest
