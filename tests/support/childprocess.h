#pragma once

// A program a test starts (the app, a helper server) ends with the test,
// however the test ends: on an abort (QTest's watchdog, a crash, a failed
// assertion) no destructor runs, and a child left behind would hold a
// port, a profile's lock or the caller's output for good.

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace qh::test {

// Asks the kernel to kill the child `process` starts once this process is
// gone. Call before start(). The test's own end of a child (terminate(),
// a signal) is unchanged.
inline void endsWithTest(QProcess &process)
{
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        // Runs in the child before it becomes the program: system calls only.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The test may have ended before the line above took hold.
        if (::getppid() != parent)
            ::_exit(127);
    });
}

} // namespace qh::test
