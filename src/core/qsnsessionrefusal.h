#pragma once

#include <QObject>
#include <QString>

// Watches the services' replies for a session they no longer know: a reply
// that says "请先登录" (errcode 1010) to a request that carried the session
// the app still holds. Such a session is of no more use, and every page
// that needs it would come up empty without a word; the shell tells the
// user once and offers the login.
class QSNSessionRefusal : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kNeedLogin = 1010;

    static QSNSessionRefusal *instance();

    // The reply `bytes` of a request sent with `sentToken`. Told only after
    // the replies handed to the reply reader before it have been answered:
    // a caller that deals with the refusal itself (drops the session and
    // leads to the login) is left to it.
    void check(const QString &sentToken, const QByteArray &bytes);

    // Whether `bytes` is a reply that says the service wants a login.
    [[nodiscard]] static bool isLoginRefusal(const QByteArray &bytes);

Q_SIGNALS:
    // The session the app holds is not known to the service; emitted once
    // for each such session.
    void sessionRefused(const QString &token);

private:
    QSNSessionRefusal() = default;
    QString m_told;
};
