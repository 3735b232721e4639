#pragma once

// A program a test starts as a process of its own (the app's binary, the
// test program itself for a road on a display of its own) is ended by the
// test however the test function leaves: a failed wait or QVERIFY returns
// from the function with the child still running, and a child left behind
// holds its profile's lock, its display and a share of the machine while
// the next functions run. An abort (QTest's watchdog, a crash) runs no
// destructor: the kernel ends the child then (endsWithTest).

#include "support/childprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QPointer>
#include <QProcess>

namespace qh::test {

class EndsProcesses
{
public:
    EndsProcesses() = default;
    // Watches `process`; call before it is started.
    explicit EndsProcesses(QProcess &process) { watch(process); }
    ~EndsProcesses()
    {
        for (const QPointer<QProcess> &process : std::as_const(m_processes)) {
            if (process)
                end(*process);
        }
    }
    EndsProcesses(const EndsProcesses &) = delete;
    EndsProcesses &operator=(const EndsProcesses &) = delete;

    // `process` ends with the test (before it is started) and with this
    // guard; one deleted before the guard goes is passed over.
    void watch(QProcess &process)
    {
        endsWithTest(process);
        m_processes.append(&process);
    }

    // Kills `process` if it still runs and waits until it is gone; true
    // when it is. The program's own end (a signal it handles, a quit) is
    // the test's to ask for first; this one cannot be refused.
    static bool end(QProcess &process)
    {
        if (process.state() == QProcess::NotRunning)
            return true;
        process.kill();
        // SIGKILL ends it as soon as the kernel runs it again: no program
        // work is waited for, only a loaded machine.
        return process.waitForFinished(kKillMs) || process.state() == QProcess::NotRunning;
    }

    // Where the threads of `process` are, one line each ("name state
    // kernel-wait"), for the message of a wait that ran out: a thread
    // asleep in a poll or a futex waits for something, one running works.
    static QByteArray whereItIs(const QProcess &process)
    {
        if (process.state() == QProcess::NotRunning)
            return "(it has ended: exit code " + QByteArray::number(process.exitCode()) + ")\n";
        const QString task = QStringLiteral("/proc/%1/task").arg(process.processId());
        QByteArray where = "its threads (name, state, kernel wait):\n";
        const QStringList threads = QDir(task).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &thread : threads) {
            const QString dir = task + QLatin1Char('/') + thread + QLatin1Char('/');
            const QByteArray stat = read(dir + QStringLiteral("stat"));
            // "pid (name) S ...": the state follows the name's parenthesis.
            const qsizetype close = stat.lastIndexOf(')');
            const QByteArray state = close > 0 ? stat.mid(close + 2, 1) : QByteArray("?");
            where += "  " + read(dir + QStringLiteral("comm")).trimmed() + ' ' + state + ' '
                + read(dir + QStringLiteral("wchan")).trimmed() + '\n';
        }
        return where;
    }

    // Processor time `process` has used so far, all its threads, in clock
    // ticks; -1 once it has ended.
    static qint64 processorTicks(const QProcess &process)
    {
        if (process.state() == QProcess::NotRunning)
            return -1;
        const QByteArray stat = read(QStringLiteral("/proc/%1/stat").arg(process.processId()));
        // utime and stime: the 12th and 13th fields after the name's parenthesis.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        return fields.size() > 12 ? fields.at(11).toLongLong() + fields.at(12).toLongLong() : -1;
    }

private:
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static constexpr int kKillMs = 60000;
    QList<QPointer<QProcess>> m_processes;
};

// Tells a child that works slowly from one that waits for something that
// does not come. On a loaded machine a start may take minutes of wall time
// while it gets a processor now and then; one whose threads all wait uses
// none. Asked again and again by a wait, it says the child stalled once it
// used no processor time at all for `stallMs`.
class Progress
{
public:
    explicit Progress(const QProcess &process, int stallMs = 60000)
        : m_process(process)
        , m_stallMs(stallMs)
    {
        m_since.start();
    }

    [[nodiscard]] bool stalled()
    {
        const qint64 ticks = EndsProcesses::processorTicks(m_process);
        if (ticks != m_ticks) {
            m_ticks = ticks;
            m_since.restart();
        }
        return ticks >= 0 && m_since.elapsed() >= m_stallMs;
    }

    // For a failure's message.
    [[nodiscard]] QByteArray said() const
    {
        return m_since.elapsed() >= m_stallMs
            ? "it used no processor time for the last " + QByteArray::number(m_since.elapsed() / 1000) + " s\n"
            : "it was still working\n";
    }

private:
    const QProcess &m_process;
    int m_stallMs;
    qint64 m_ticks = -2;
    QElapsedTimer m_since;
};

} // namespace qh::test
