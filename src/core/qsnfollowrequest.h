#pragma once

#include <QString>
#include <QVariant>

#include <functional>

class QObject;

// The follow request of every follow control (the author rows, the author
// space's buttons, the web pages' follow command): a form POST of
// "Zone&a=follow" or "Zone&a=unfollow" with the author's "uid" and the
// session's "token", through the request layer, which counts it as a
// data-changing request. Callers keep their own login gate and say what
// happened in their own way.
namespace QSNFollowRequest {

inline const QString kFollowAction = QStringLiteral("Zone&a=follow");
inline const QString kUnfollowAction = QStringLiteral("Zone&a=unfollow");

// What came back. `reply` is the reply as the app's reply reader reads it
// (invalid when the body is not JSON). After a transport failure
// `transportFailed` is set, `reply` is invalid and `failure` holds the
// request layer's text for it.
struct Answer
{
    QVariant reply;
    bool transportFailed = false;
    QString failure;

    // The service took the request: a content reply whose "errcode" reads 0.
    [[nodiscard]] bool taken() const;
};

// Follows (`follow`) or unfollows `uid`. `done` hears the answer on the
// main thread, unless `context` (when given) is gone by then. `ended`, when
// given, runs once the request is no longer out: just before `done`, or
// when it ends without an answer (the user left the wait it was sent
// under, or `context` went).
void send(bool follow, const QString &uid, QObject *context, std::function<void(const Answer &answer)> done,
          std::function<void()> ended = {});

// How callers that keep track of their requests name one: "+uid" for a
// follow of `uid`, "-uid" for an unfollow.
[[nodiscard]] QString requestKey(bool follow, const QString &uid);

} // namespace QSNFollowRequest
