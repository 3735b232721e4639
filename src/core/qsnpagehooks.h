#pragma once

#include <QObject>

// The two hooks that reach a page from outside: the refresh coordinator and
// a re-tap of the selected tab reload a page through __updateData, and the
// coordinator's one-shot login request opens the login page through
// __goToLogin. A page has a hook by implementing its interface (and naming
// it in Q_INTERFACES); callers find it with qobject_cast, so a page without
// the hook is skipped and one with it cannot lose it to a missing macro.

class QSNUpdateDataPage
{
public:
    virtual ~QSNUpdateDataPage() = default;
    // Reloads after follow, favourite or login state changed elsewhere.
    virtual void __updateData() = 0;
};

class QSNGoToLoginPage
{
public:
    virtual ~QSNGoToLoginPage() = default;
    // Opens the login page (after a password change logged the user out).
    virtual void __goToLogin() = 0;
};

#define QSNUpdateDataPage_iid "com.mirelo.qinghe.QSNUpdateDataPage"
Q_DECLARE_INTERFACE(QSNUpdateDataPage, QSNUpdateDataPage_iid)
#define QSNGoToLoginPage_iid "com.mirelo.qinghe.QSNGoToLoginPage"
Q_DECLARE_INTERFACE(QSNGoToLoginPage, QSNGoToLoginPage_iid)
