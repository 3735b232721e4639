// The bound of a long test: each function, and each row of a data-driven
// one (the walker's seeds), is bounded on its own, and a row that runs past
// it is the one named. The rows run in a child started from this program,
// whose end is what is checked.
#include "support/lastwords.h"
#include "support/waits.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr char kChild[] = "QH_WATCHDOG_CHILD";
constexpr char kRowMs[] = "QH_WATCHDOG_ROW_MS";
constexpr char kHang[] = "QH_WATCHDOG_HANG";

} // namespace

// The child: three rows, each taking QH_WATCHDOG_ROW_MS of real time (the
// passing of time is what the bound is about), and the row named by
// QH_WATCHDOG_HANG never returning.
class Rows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { qh::test::lastwords::install(); }
    void init()
    {
        qh::test::lastwords::setText(QByteArray("in the row ") + QTest::currentDataTag() + "\n");
        qh::test::lastwords::armWatchdog();
    }
    void cleanup() { qh::test::lastwords::disarmWatchdog(); }
    void rows_data()
    {
        QTest::addColumn<int>("unused");
        QTest::newRow("first") << 0;
        QTest::newRow("second") << 0;
        QTest::newRow("third") << 0;
    }
    void rows()
    {
        if (qgetenv(kHang) == QTest::currentDataTag()) {
            QEventLoop never;
            never.exec();
        }
        QTest::qWait(qEnvironmentVariableIntValue(kRowMs));
    }
};

class TestWatchdog : public QObject
{
    Q_OBJECT

    struct Ended
    {
        int code = -1;
        bool crashed = false;
        QByteArray output;
    };

    // Runs the rows in a child with `timeoutMs` as the function timeout.
    static Ended runRows(int timeoutMs, int rowMs, const QByteArray &hang = {})
    {
        QTemporaryDir folder;
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        // Where a core dump would go, and none is made.
        child.setWorkingDirectory(folder.path());
        const pid_t parent = ::getpid();
        child.setChildProcessModifier([parent] {
            // No core dump; and the child ends with this program, however
            // it ends.
            const rlimit none{0, 0};
            ::setrlimit(RLIMIT_CORE, &none);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(127);
        });
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChild), QStringLiteral("1"));
        env.insert(QString::fromLatin1(kRowMs), QString::number(rowMs));
        env.insert(QString::fromLatin1(kHang), QString::fromLatin1(hang));
        env.insert(QStringLiteral("QTEST_FUNCTION_TIMEOUT"), QString::number(timeoutMs));
        // QTest's crash report would attach a debugger for a stack.
        env.insert(QStringLiteral("QTEST_DISABLE_STACK_DUMP"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        Ended ended;
        if (!child.waitForFinished(qh::test::kClaimMs + 3 * timeoutMs))
            return ended;
        ended.code = child.exitCode();
        ended.crashed = child.exitStatus() == QProcess::CrashExit;
        ended.output = child.readAll();
        return ended;
    }

private Q_SLOTS:
    // Rows that each take well under the bound pass, however long they
    // take together.
    void rowsAreBoundedOneByOne()
    {
        const Ended ended = runRows(10000, 4000);
        QVERIFY2(!ended.crashed && ended.code == 0, ended.output.constData());
        QVERIFY2(ended.output.contains("PASS   : Rows::rows(third)"), ended.output.constData());
    }

    // A row that never returns ends the program once its own bound has
    // passed, and that row is the one named, with what the test said of
    // where it stood.
    void aRowPastItsBoundIsNamed()
    {
        const Ended ended = runRows(3000, 0, "second");
        QVERIFY2(ended.crashed || ended.code != 0, ended.output.constData());
        QVERIFY2(ended.output.contains("PASS   : Rows::rows(first)"), ended.output.constData());
        QVERIFY2(ended.output.contains("past the 3 s it is allowed"), ended.output.constData());
        QVERIFY2(ended.output.contains("in the row second"), ended.output.constData());
        QVERIFY2(ended.output.contains("FAIL!  : Rows::rows(second)"), ended.output.constData());
        QVERIFY2(!ended.output.contains("Rows::rows(third)"), ended.output.constData());
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kChild)) {
        qh::test::lastwords::takeOverWatchdog();
        Rows rows;
        return QTest::qExec(&rows, argc, argv);
    }
    TestWatchdog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_watchdog.moc"
