#pragma once

#include "qsnhttp.h"

#include <QObject>
#include <QString>
#include <QVariant>

// Watches the services' replies for a session they no longer know: a reply
// that says "请先登录" (QSNReplyEnvelope::isSessionRefusal, either service)
// to a request that carried the session the app still holds. Such a session
// is of no more use, and every page that needs it would come up empty
// without a word; the shell tells the user once and offers the login.
class QSNSessionRefusal : public QObject
{
    Q_OBJECT
public:
    static QSNSessionRefusal *instance();

    // `completion` of a request sent with `sentToken`, its answer watched:
    // every request that carries the session hands its completion through
    // this, whichever class sends it. A refusal is known before the caller
    // reads the answer, so that the page knows the notice speaks for it
    // (speaksFor()), and told only after the replies handed to the reply
    // reader by then have been answered: a caller that deals with the
    // refusal itself (drops the session and leads to the login) is left to
    // it.
    [[nodiscard]] static QSNHttp::Completion watched(const QString &sentToken, QSNHttp::Completion completion);

    // Whether `bytes` is a reply that says the service wants a login.
    [[nodiscard]] static bool isLoginRefusal(const QByteArray &bytes);

    // Whether `reply` refuses for want of a session while the user is being
    // told that the session is gone (the notice is on its way or on screen):
    // the page that asked says nothing of its own, or its "请先登录" would
    // lie over the notice and its login button.
    [[nodiscard]] bool speaksFor(const QVariant &reply) const;

    // The shell's notice is on screen, or gone.
    void setNoticeShowing(bool showing) { m_showing = showing; }

Q_SIGNALS:
    // The session the app holds is not known to the service; emitted once
    // for each such session.
    void sessionRefused(const QString &token);

private:
    QSNSessionRefusal() = default;
    // Whether the answer `bytes` to a request sent with `sentToken` is to
    // be told; counted as pending from here.
    bool refuses(const QString &sentToken, const QByteArray &bytes);
    void tellAfterPendingReplies(const QString &sentToken);
    QString m_told;
    // Refusals checked and not yet told (or found moot).
    int m_pending = 0;
    bool m_showing = false;
};
