#pragma once

// An X display of a program's own (Xvfb), for what only a real window system
// shows: where a window's pixels land on the screen, drawing through the GL
// driver. Made in main() before the application, it lives as long as the
// program and ends with it however that ends (QTest's -functions and -help
// exit at once, an abort runs no destructor), and holds none of the caller's
// output. A window manager may join it, so that windows are framed and
// placed as on a desktop.

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <fcntl.h>
#include <memory>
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
        const char *args[] = {"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", nullptr};
        m_pid = spawn(args, fds[1], fds[0]);
        ::close(fds[1]);
        // Xvfb writes its display number once it accepts clients (nothing,
        // when it could not be started).
        QByteArray number;
        char c = 0;
        while (m_pid > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number.append(c);
        ::close(fds[0]);
        if (!number.isEmpty())
            m_display = ":" + number;
    }
    ~XvfbDisplay()
    {
        end(m_managerPid);
        end(m_pid);
    }
    XvfbDisplay(const XvfbDisplay &) = delete;
    XvfbDisplay &operator=(const XvfbDisplay &) = delete;

    // ":N", or empty when there is no Xvfb.
    [[nodiscard]] QByteArray display() const { return m_display; }

    // Openbox on this display: it frames each window with a title bar and
    // places it, as a desktop does. False when there is no display or no
    // process could be made; whether it runs, hasWindowManager() tells.
    bool startWindowManager()
    {
        if (m_display.isEmpty() || m_managerPid > 0)
            return m_managerPid > 0;
        // Its log and settings go to a folder of its own, never the user's.
        m_managerHome = std::make_unique<QTemporaryDir>();
        if (!m_managerHome->isValid())
            return false;
        const QByteArray home = QFile::encodeName(m_managerHome->path());
        const QByteArray display = "DISPLAY=" + m_display;
        const QByteArray cache = "XDG_CACHE_HOME=" + home;
        const QByteArray config = "XDG_CONFIG_HOME=" + home;
        const QByteArray data = "XDG_DATA_HOME=" + home;
        const char *args[] = {"env",          display.constData(), cache.constData(), config.constData(),
                              data.constData(), "openbox",         "--sm-disable",    nullptr};
        m_managerPid = spawn(args);
        return m_managerPid > 0;
    }

    // The window manager is running (one that could not be run or has
    // ended is not).
    [[nodiscard]] bool hasWindowManager()
    {
        if (m_managerPid > 0 && ::waitpid(m_managerPid, nullptr, WNOHANG) != 0)
            m_managerPid = -1;
        return m_managerPid > 0;
    }

private:
    // Runs `args` (found on the PATH) as a child that ends with this
    // program, its standard streams on /dev/null; `toFd3`, when given, is
    // its descriptor 3 and `closeInChild` is closed in it. -1 when no
    // process could be made.
    static pid_t spawn(const char *const *args, int toFd3 = -1, int closeInChild = -1)
    {
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid != 0)
            return pid;
        // The child, before it execs: system calls only. SIGTERM lets Xvfb
        // take its socket and lock file away as it ends.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(127);
        const int null = ::open("/dev/null", O_RDWR);
        // The descriptor to close may be 3 itself: closed before 3 is made.
        if (closeInChild >= 0)
            ::close(closeInChild);
        if (null < 0 || (toFd3 >= 0 && ::dup2(toFd3, 3) < 0) || ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0
            || ::dup2(null, 2) < 0)
            ::_exit(127);
        ::execvp(args[0], const_cast<char *const *>(args));
        ::_exit(127);
    }

    static void end(pid_t pid)
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }

    pid_t m_pid = -1;
    pid_t m_managerPid = -1;
    std::unique_ptr<QTemporaryDir> m_managerHome;
    QByteArray m_display;
};

} // namespace qh::test
