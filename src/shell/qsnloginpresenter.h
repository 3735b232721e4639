#pragma once

#include "core/appuserinformation.h"

#include <QMetaType>

#include <functional>

// The blocks a login page is given: run after a successful login, and kept
// for a cancel that the page never runs.
using QSLoginBlock = std::function<void()>;
Q_DECLARE_METATYPE(QSLoginBlock)

// Shows the login page for the login gate. The page is the one registered
// under "QSLoginaViewController" in the page registry; it receives its blocks
// through an invokable
//     Q_INVOKABLE void initWithIsLogin(QSLoginBlock loginBlock, QSLoginBlock cancelLogin);
// It is shown in its own QSNavigationController, presented over the page the
// gate names (or the tab bar's selected stack), with a white "取消" on the
// left that closes it. Without a registered page the gate is told that no
// login page is available.
class QSNLoginPresenter : public AppLoginPresenter
{
public:
    static inline const QString kLoginPageClassName = QStringLiteral("QSLoginaViewController");

    // Gives the session this presenter unless it already has one.
    static void install();

    QObject *presentLogin(QObject *fromPage, std::function<void()> loginBlock,
                          std::function<void()> cancelBlock) override;
    void dismissLogin(QObject *loginPage) override;
};
