#pragma once

#include "platform/base/launchoptions.h"

#include <memory>

class QSAppDelegate;

namespace qh {
class IncomingChannel;
}

// The start of the app in its one order: the options it was given, the
// profile they name, the settings, one app per profile, the wiring, the
// delegate. The `qinghe` entry point walks it, and so do the road tests, so
// a test starts the app exactly as a user does. The profile comes first
// because the stores opened by the later steps (the session watch of the
// wiring, the first-start mark) stay where they were opened for the run.
//
// What only a process has (the application object, its attributes, the
// logging rules, the translations) is made by the caller beforehand.
class AppStart
{
public:
    explicit AppStart(qh::LaunchOptions options);
    ~AppStart();

    AppStart(const AppStart &) = delete;
    AppStart &operator=(const AppStart &) = delete;

    // Profile, settings, the profile's lock (or the hand-over of the URLs
    // and notifications to the app that holds it), the wiring. False when
    // this start ends here: the reason has been written to stderr, and
    // exitCode() is what the program returns.
    [[nodiscard]] bool prepare();
    [[nodiscard]] int exitCode() const { return m_exitCode; }

    // Links to other apps and sites go to the desktop's handlers (the
    // default); road tests keep them. Set before launch().
    void setOpensURLsExternally(bool external) { m_opensURLsExternally = external; }

    // The application delegate, made, installed and launched with the
    // options' URLs and notifications. After prepare() returned true.
    QSAppDelegate *launch();
    [[nodiscard]] QSAppDelegate *delegate() const { return m_delegate.get(); }
    // The delegate goes (the window is its caller's to close first); a
    // later launch() starts again as a later start of the program does.
    void endLaunch();

private:
    qh::LaunchOptions m_options;
    int m_exitCode = 0;
    bool m_prepared = false;
    bool m_opensURLsExternally = true;
    std::unique_ptr<qh::IncomingChannel> m_channel;
    std::unique_ptr<QSAppDelegate> m_delegate;
};
