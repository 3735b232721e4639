#pragma once

#include <QString>

#include <functional>

class TRKModel;

// Sends a comment ("Comment&a=post") for the article page and the comment
// list alike, on the path of requests that change data: the spinner
// "评论发表中" and the service's word after it. A post refused for want of
// a session ("请先登录") leads through the login page and then goes out
// again with the new session, so what the user typed is not lost. The user
// may leave the spinner (Esc, back): the sheet opens again with the text,
// and the post's answer is still read, since the service may have taken
// it: taken, the sheet holding those words closes and the comment shows
// once; the same words sent again meanwhile wait for that answer rather
// than going out twice. The service may have forgotten a session the app
// still keeps (it started afresh since the login): that session is
// dropped, or the login page would never show.
namespace QSNCommentPost {

// `sender` is the page's model that asks; `posted` runs after the service
// took the comment.
void post(TRKModel *sender, const QString &docid, const QString &text, std::function<void()> posted = {});

} // namespace QSNCommentPost
