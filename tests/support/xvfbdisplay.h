#pragma once

// An X display of a test program's own (Xvfb), for what only a real window
// system shows: where a window's pixels land on the screen, drawing through
// the GL driver. Made in main() before the application, it lives as long as
// the program and ends with it however that ends (QTest's -functions and
// -help exit at once, an abort runs no destructor), and holds none of the
// caller's output.

#include <QByteArray>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qh::test {

class XvfbDisplay
{
public:
    // `screen` as Xvfb takes it: "WxHxDEPTH".
    explicit XvfbDisplay(const char *screen = "1280x1024x24")
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        const pid_t parent = ::getpid();
        m_pid = ::fork();
        if (m_pid == 0) {
            // The child, before it becomes Xvfb: system calls only. SIGTERM
            // lets Xvfb take its socket and lock file away as it ends.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit(127);
            const int null = ::open("/dev/null", O_RDWR);
            // The read end may be descriptor 3 itself: closed before 3 is made.
            ::close(fds[0]);
            if (null < 0 || ::dup2(fds[1], 3) < 0 || ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0)
                ::_exit(127);
            char *args[] = {const_cast<char *>("Xvfb"), const_cast<char *>("-displayfd"), const_cast<char *>("3"),
                            const_cast<char *>("-screen"), const_cast<char *>("0"), const_cast<char *>(screen),
                            const_cast<char *>("-nolisten"), const_cast<char *>("tcp"), nullptr};
            ::execvp("Xvfb", args);
            ::_exit(127);
        }
        ::close(fds[1]);
        if (m_pid < 0) {
            ::close(fds[0]);
            return;
        }
        // Xvfb writes its display number once it accepts clients (nothing,
        // when it could not be started).
        QByteArray number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            number.append(c);
        ::close(fds[0]);
        if (!number.isEmpty())
            m_display = ":" + number;
    }
    ~XvfbDisplay()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    XvfbDisplay(const XvfbDisplay &) = delete;
    XvfbDisplay &operator=(const XvfbDisplay &) = delete;

    // ":N", or empty when there is no Xvfb.
    [[nodiscard]] QByteArray display() const { return m_display; }

private:
    pid_t m_pid = -1;
    QByteArray m_display;
};

} // namespace qh::test
