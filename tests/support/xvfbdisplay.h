#pragma once

// An X display of a test program's own (Xvfb), for what only a real window
// system shows: where a window's pixels land on the screen, drawing through
// the GL driver. Made in main() before the application, it lives as long as
// the program and ends with it however that ends (QTest's -functions and
// -help exit at once, an abort runs no destructor), and holds none of the
// caller's output. A window manager may join it, so that windows are framed
// and placed as on a desktop.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstring>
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
        if (m_managerPid > 0) {
            ::kill(m_managerPid, SIGTERM);
            ::waitpid(m_managerPid, nullptr, 0);
        }
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    XvfbDisplay(const XvfbDisplay &) = delete;
    XvfbDisplay &operator=(const XvfbDisplay &) = delete;

    // ":N", or empty when there is no Xvfb.
    [[nodiscard]] QByteArray display() const { return m_display; }

    // Openbox on this display: it frames each window with a title bar and
    // places it, as a desktop does. False when there is no display or the
    // program could not be run. Called before the application starts its
    // threads (the child is given its environment, not told it).
    bool startWindowManager()
    {
        if (m_display.isEmpty() || m_managerPid > 0)
            return m_managerPid > 0;
        // Its log and settings go to a folder of its own, never the user's.
        m_managerHome = std::make_unique<QTemporaryDir>();
        if (!m_managerHome->isValid())
            return false;
        const QByteArray home = QFile::encodeName(m_managerHome->path());
        QList<QByteArray> env{"DISPLAY=" + m_display, "XDG_CACHE_HOME=" + home, "XDG_CONFIG_HOME=" + home,
                              "XDG_DATA_HOME=" + home};
        for (char **e = ::environ; *e; ++e) {
            if (::strncmp(*e, "DISPLAY=", 8) != 0 && ::strncmp(*e, "XDG_CACHE_HOME=", 15) != 0
                && ::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0 && ::strncmp(*e, "XDG_DATA_HOME=", 14) != 0)
                env.append(QByteArray(*e));
        }
        QList<char *> envp;
        for (QByteArray &entry : env)
            envp.append(entry.data());
        envp.append(nullptr);
        // Closed by a successful exec: anything read from it is exec's error.
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit(127);
            ::close(fds[0]);
            const int null = ::open("/dev/null", O_RDWR);
            if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0)
                ::_exit(127);
            char *args[] = {const_cast<char *>("openbox"), const_cast<char *>("--sm-disable"), nullptr};
            ::execvpe("openbox", args, envp.data());
            const int error = errno;
            (void)!::write(fds[1], &error, sizeof error);
            ::_exit(127);
        }
        ::close(fds[1]);
        if (pid < 0) {
            ::close(fds[0]);
            return false;
        }
        int error = 0;
        const bool failed = ::read(fds[0], &error, sizeof error) > 0;
        ::close(fds[0]);
        if (failed) {
            ::waitpid(pid, nullptr, 0);
            return false;
        }
        m_managerPid = pid;
        return true;
    }

    // The window manager is still running.
    [[nodiscard]] bool hasWindowManager() const
    {
        return m_managerPid > 0 && ::waitpid(m_managerPid, nullptr, WNOHANG) == 0;
    }

private:
    pid_t m_pid = -1;
    pid_t m_managerPid = -1;
    std::unique_ptr<QTemporaryDir> m_managerHome;
    QByteArray m_display;
};

} // namespace qh::test
