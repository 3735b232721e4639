#pragma once

// Where the start-up benches show their windows: on an X display, as a user
// sees the app, the one DISPLAY names or else an Xvfb of the bench's own for
// as long as the bench runs. QH_BENCH_PLATFORM=offscreen measures on the
// offscreen platform instead (no window system, no OpenGL), as does a
// machine without Xvfb, which the bench then says.
//
// Made first thing in main(), before any thread: the Xvfb is started with
// fork and exec and ends with the bench, however the bench ends.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

class BenchDisplay
{
public:
    BenchDisplay()
    {
        if (qgetenv("QH_BENCH_PLATFORM") == "offscreen")
            return;
        const QByteArray named = qgetenv("DISPLAY");
        if (!named.isEmpty()) {
            m_display = named;
            return;
        }
        startXvfb();
        if (m_display.isEmpty())
            std::fprintf(stderr, "no DISPLAY and no Xvfb could start: measuring offscreen\n");
    }
    ~BenchDisplay()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    BenchDisplay(const BenchDisplay &) = delete;
    BenchDisplay &operator=(const BenchDisplay &) = delete;

    [[nodiscard]] bool isX() const { return !m_display.isEmpty(); }

    // The platform a child shows its window on.
    void apply(QProcessEnvironment &env) const
    {
        if (isX()) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            env.insert(QStringLiteral("DISPLAY"), QString::fromLocal8Bit(m_display));
        } else {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        }
    }

    [[nodiscard]] QString describe() const
    {
        if (!isX())
            return QStringLiteral("offscreen platform");
        return QStringLiteral("X display %1%2")
            .arg(QString::fromLocal8Bit(m_display), m_pid > 0 ? QStringLiteral(" (Xvfb of its own)") : QString());
    }

private:
    void startXvfb()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid < 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            return;
        }
        if (pid == 0) {
            // Ends with the bench, even one killed.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit(1);
            ::close(fds[0]);
            if (fds[1] != 3) {
                ::dup2(fds[1], 3);
                ::close(fds[1]);
            }
            const int null = ::open("/dev/null", O_RDWR);
            if (null >= 0) {
                ::dup2(null, 0);
                ::dup2(null, 1);
                ::dup2(null, 2);
            }
            ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                     static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        m_pid = pid;
        // Xvfb writes its display number once it takes clients; an Xvfb
        // that could not start closes the pipe with nothing said.
        QByteArray number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            number.append(c);
        ::close(fds[0]);
        if (!number.isEmpty())
            m_display = ':' + number;
    }

    pid_t m_pid = -1;
    QByteArray m_display;
};
