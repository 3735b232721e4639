#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class TRKModel;
namespace qh {
class Page;
}

// Sends a comment ("Comment&a=post") for the article page and the comment
// list alike, on the path of requests that change data: the spinner
// "评论发表中" and the service's word after it. A post refused for want of
// a session ("请先登录") leads through the login page and then goes out
// again with the new session, so what the user typed is not lost. The user
// may leave the spinner (Esc, back): the sheet opens again with the text,
// and the post's answer is still read, since the service may have taken
// it: taken, the sheet holding those words closes and the comment shows
// once. While it is out, the same words sent again wait for that answer
// rather than going out twice, and other words on the same article are
// refused with the reason (a comment cannot be taken back, so the words
// edited away would be posted too); the sheet comes back with them. The
// service may have forgotten a session the app still keeps (it started
// afresh since the login): that session is dropped, or the login page
// would never show.
// Words that never reached the service (a transport failure, or no answer
// and the article's newest comments read back without them) are back in
// the sheet while the page that asked is in front; read back with them,
// the comment was taken.
namespace QSNCommentPost {

// `sender` is the page's model that asks, `page` the page; `shownIds` the
// ids of the comments the page shows (a comment of the same words among
// them is an earlier one); `posted` runs after the service took the
// comment.
void post(qh::Page *page, TRKModel *sender, const QString &docid, const QString &text, const QStringList &shownIds = {},
          std::function<void()> posted = {});

// The reading back of a comment of `text` by the user `uid` on the newest
// comments `reply` ("Comment&a=latest", page 1): taken when one not among
// `shownIds` is there; nothing when the reply is no list of comments.
[[nodiscard]] std::optional<bool> foundIn(const QVariant &reply, const QString &uid, const QString &text,
                                          const QStringList &shownIds);

} // namespace QSNCommentPost
