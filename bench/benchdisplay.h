#pragma once

// Where the start-up benches show their windows: on an X display, as a user
// sees the app, the one DISPLAY names or else an Xvfb of the bench's own for
// as long as the bench runs. QH_BENCH_PLATFORM=offscreen measures on the
// offscreen platform instead (no window system, no OpenGL), as does a
// machine without Xvfb, which the bench then says.
//
// Made first thing in main(), before any thread: the Xvfb is started with
// fork and exec and ends with the bench, however the bench ends.

#include "../tests/support/xvfbdisplay.h"
#include "platform/base/sessionbus.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

#include <cstdio>
#include <optional>

class BenchDisplay
{
public:
    BenchDisplay()
    {
        // This program, its bare windows and the app it starts ask for the
        // session bus alike (the app's start launches none), so that no side
        // of a ratio pays for a launcher the other does not.
        qh::SessionBus::launchNone();
        if (qgetenv("QH_BENCH_PLATFORM") == "offscreen")
            return;
        const QByteArray named = qgetenv("DISPLAY");
        if (!named.isEmpty()) {
            m_display = named;
            return;
        }
        m_xvfb.emplace();
        m_display = m_xvfb->display();
        if (m_display.isEmpty())
            std::fprintf(stderr, "no DISPLAY and no Xvfb could start: measuring offscreen\n");
    }
    ~BenchDisplay() = default;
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

    // The same for this program, before its application object is made.
    void applyHere() const
    {
        if (isX()) {
            qputenv("QT_QPA_PLATFORM", "xcb");
            qputenv("DISPLAY", m_display);
        } else {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    }

    [[nodiscard]] QString describe() const
    {
        if (!isX())
            return QStringLiteral("offscreen platform");
        return QStringLiteral("X display %1%2")
            .arg(QString::fromLocal8Bit(m_display), m_xvfb ? QStringLiteral(" (Xvfb of its own)") : QString());
    }

private:
    std::optional<qh::test::XvfbDisplay> m_xvfb;
    QByteArray m_display;
};
