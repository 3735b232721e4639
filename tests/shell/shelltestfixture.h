#pragma once

// The set-up the shell's server-backed tests share: one development server
// for the whole test case, and for every test function a fresh profile, an
// emptied server and (unless a test keeps the real clock) the manual clock
// at a fixed moment. A test class derives from it next to QObject and calls
// the four steps from its own initTestCase/init/cleanup/cleanupTestCase,
// around what that test sets up itself.
//
// Header-only: each tests/shell/tst_<name>.cpp is its own executable.

#include "support/devserverfixture.h"
#include "support/lastwords.h"
#include "support/replywaits.h"
#include "support/testsupport.h"
#include "support/picturewaits.h"

#include "platform/base/clock.h"

#include <QDateTime>

#include <memory>

namespace qh::test {

class ShellTestFixture
{
public:
    // Where the manual clock starts in every test function.
    static QDateTime startTime() { return QDateTime::fromSecsSinceEpoch(1'800'000'000); }

protected:
    // Each function, and each row of a data-driven one, is bounded on its
    // own, from its beginTest(): QTest's watchdog in Qt 6.4 keeps one
    // deadline over rows that follow one another at once.
    ShellTestFixture()
    {
        lastwords::takeOverWatchdog();
        lastwords::armWatchdog();
    }

    // From initTestCase: false when the server did not come up.
    [[nodiscard]] bool startServer()
    {
        m_server = std::make_unique<DevServerFixture>();
        return m_server->isReady();
    }
    // From cleanupTestCase.
    void stopServer() { m_server.reset(); }

    // First thing in init.
    void beginTest(bool manualClock = true)
    {
        lastwords::armWatchdog();
        m_profile = std::make_unique<TempProfile>();
        m_server->server().reset();
        m_manualClock = manualClock;
        if (m_manualClock)
            Clock::instance()->setManual(true, startTime());
    }
    // Last thing in cleanup, once the test's pages are gone.
    void endTest()
    {
        if (m_manualClock)
            Clock::instance()->setManual(false);
        m_profile.reset();
    }

    [[nodiscard]] dev::DevServer &server() { return m_server->server(); }

private:
    // Pages registered before the first test (their session watches read
    // the user defaults) find a profile too, never HOME's folders.
    TempProfile m_programProfile;
    std::unique_ptr<DevServerFixture> m_server;
    std::unique_ptr<TempProfile> m_profile;
    bool m_manualClock = false;
};

} // namespace qh::test
