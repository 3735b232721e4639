#pragma once

#include <QObject>
#include <QString>

// A page opened afresh after a login that a follow asked for (the article
// page): it is told that the follow is out, and then how the service
// answered, so that it can show the state the service took. The command
// object reaches it with qobject_cast and knows whether the page took it.
class QSNFollowAfterLogin
{
public:
    virtual ~QSNFollowAfterLogin() = default;
    // A follow (`follow`) or unfollow of `uid` was sent for this page.
    virtual void followSent(bool follow, const QString &uid) = 0;
    // Its answer came; `taken` when the service took it.
    virtual void followAnswered(bool taken) = 0;
};

#define QSNFollowAfterLogin_iid "com.mirelo.qinghe.QSNFollowAfterLogin"
Q_DECLARE_INTERFACE(QSNFollowAfterLogin, QSNFollowAfterLogin_iid)
