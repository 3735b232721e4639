#pragma once

#include <QString>

#include <functional>

class QObject;

// The follow and favourite requests as the feed rows and lists use them,
// for the page `owner`: each goes out on the path of requests that change
// data, which tells its answer and outlives the page.
namespace QSNFeedRequests {

using MessageBlock = std::function<void(const QString &message)>;

// Adds (`isFavored`) or removes `docid` in the user's favourites. Success
// and failure receive the reply's "errmsg"; a missing token or a transport
// failure calls neither. The answer is told by the request itself.
void favoredWithId(QObject *owner, const QString &docid, bool isFavored, MessageBlock success, MessageBlock failure);

// Follows (`isFollow`) or unfollows `uid` behind the login gate, with a wait
// over `owner`. Nothing in the app calls it.
void follow(QObject *owner, bool isFollow, const QString &uid, std::function<void()> success, MessageBlock failure);

} // namespace QSNFeedRequests
