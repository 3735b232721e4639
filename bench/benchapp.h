#pragma once

// What the benches that start the real app (or a child of their own that
// runs its pages) share: where the app is, a profile whose welcome pages
// were seen, the environment it runs in, and running a child to its end.

#include "benchdisplay.h"

#include "platform/base/profile.h"
#include "platform/base/userdefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTimer>

// The `qinghe` built beside the benches.
inline QString appProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../src/app/qinghe"));
}

// Makes `profile` one whose welcome pages were seen, so that a start shows
// the advertisement and then "首页"; this process's own profile is left
// unset again.
inline void markWelcomeSeen(const QString &profile)
{
    qh::Profile::setRoot(profile);
    qh::UserDefaults::standard()->reload();
    qh::UserDefaults::standard()->setValue(QStringLiteral("QSNWelcomeViewControllerFristStartKey"),
                                           QStringLiteral("QSNWelcomeViewControllerFristStartKey"));
    qh::UserDefaults::standard()->synchronize();
    qh::Profile::setRoot({});
}

// The environment a started app runs in: on `display` (or offscreen with
// no display), the web engine's sandbox off (the benches run as any user),
// and only its own lines that say what was measured.
inline QProcessEnvironment appEnvironment(const BenchDisplay *display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (display) {
        display->apply(env);
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
    }
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false;*.info=false;*.warning=false"));
    return env;
}

// Runs this bench program again with `arguments` in `env` until it ends
// (killed after `timeoutMs`), its errors passed through; what it printed.
// `crashed` says whether it did not end on its own.
inline QByteArray runSelf(const QStringList &arguments, const QProcessEnvironment &env, int timeoutMs, bool *crashed)
{
    QProcess proc;
    proc.setProcessEnvironment(env);
    proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QEventLoop loop;
    QObject::connect(&proc, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&proc, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    proc.start(QCoreApplication::applicationFilePath(), arguments);
    loop.exec();
    if (proc.state() != QProcess::NotRunning) {
        proc.kill();
        proc.waitForFinished();
    }
    *crashed = proc.exitStatus() != QProcess::NormalExit;
    return proc.readAllStandardOutput();
}
