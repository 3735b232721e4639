#pragma once

#include <QString>

#include <functional>

class QObject;

// The follow and favourite requests as the feed rows and lists use them:
// each call goes through a command dispatcher of its own, which lives until
// its reply has been handled (or, at the latest, as long as `owner`).
namespace QSNFeedRequests {

using MessageBlock = std::function<void(const QString &message)>;

// Adds (`isFavored`) or removes `docid` in the user's favourites. Success
// and failure receive the reply's "errmsg"; a missing token or a transport
// failure is shown by the request itself and calls neither.
void favoredWithId(QObject *owner, const QString &docid, bool isFavored, MessageBlock success, MessageBlock failure);

// Follows (`isFollow`) or unfollows `uid` behind the login gate.
void follow(QObject *owner, bool isFollow, const QString &uid, std::function<void()> success, MessageBlock failure);

} // namespace QSNFeedRequests
