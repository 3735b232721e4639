#pragma once

#include <QString>

// The follow request of every follow control (the author rows, the author
// space's buttons, the web pages' follow command): a form POST of
// "Zone&a=follow" or "Zone&a=unfollow" with the author's "uid" and the
// session's "token". It goes out on the path of requests that change data
// (QSNChange::followOrder), which the request layer counts as a
// data-changing request.
namespace QSNFollowRequest {

inline const QString kFollowAction = QStringLiteral("Zone&a=follow");
inline const QString kUnfollowAction = QStringLiteral("Zone&a=unfollow");

// How a follow of `uid` is named where requests are kept track of: "+uid"
// for a follow, "-uid" for an unfollow.
[[nodiscard]] QString requestKey(bool follow, const QString &uid);

} // namespace QSNFollowRequest
