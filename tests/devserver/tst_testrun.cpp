// The folder a test program's run keeps its temporary files in: gone when
// the run ends, left by a run that is killed and removed by the next run
// that starts beside it, never while its run still goes. The runs are
// children started from this program, all in one temporary folder of their
// own, as two suites side by side share TMPDIR.
#include "support/childprocess.h"
#include "support/waits.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr char kChild[] = "QH_TESTRUN_CHILD";

// The child: says where its temporary files go, puts one there, and ends
// having removed it ("pass") or leaving it ("leave"), or waits to be killed
// ("hold").
int child()
{
    const QString root = QDir::tempPath();
    QFile file(root + QStringLiteral("/work"));
    if (!file.open(QIODevice::WriteOnly) || file.write("x") != 1)
        return 3;
    file.close();
    std::printf("%s\n", QFile::encodeName(root).constData());
    std::fflush(stdout);
    const QByteArray mode = qgetenv(kChild);
    if (mode == "hold") {
        for (;;)
            ::pause();
    }
    if (mode == "pass" && !file.remove())
        return 4;
    return 0;
}

} // namespace

class TestTestRun : public QObject
{
    Q_OBJECT

    // Starts a run with `shared` as its TMPDIR; its root once it said it.
    static QString start(QProcess &run, const QString &shared, const QByteArray &mode)
    {
        qh::test::endsWithTest(run);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChild), QString::fromLatin1(mode));
        env.insert(QStringLiteral("TMPDIR"), shared);
        run.setProcessEnvironment(env);
        run.start(QCoreApplication::applicationFilePath(), {});
        if (!run.waitForStarted(qh::test::kClaimMs))
            return {};
        QByteArray said;
        if (!QTest::qWaitFor([&] { return (said += run.readAllStandardOutput()).contains('\n'); }, qh::test::kClaimMs))
            return {};
        return QString::fromLocal8Bit(said.left(said.indexOf('\n')));
    }

    // A run that passes: ended, its root gone.
    static bool passingRun(const QString &shared)
    {
        QProcess run;
        const QString root = start(run, shared, "pass");
        return !root.isEmpty() && run.waitForFinished(qh::test::kClaimMs) && run.exitStatus() == QProcess::NormalExit
               && run.exitCode() == 0 && !QFileInfo::exists(root);
    }

    static QStringList contents(const QString &folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private Q_SLOTS:
    void aRunsFolderGoesWithItsEnd()
    {
        QTemporaryDir shared;
        QVERIFY(shared.isValid());
        QProcess run;
        const QString root = start(run, shared.path(), "pass");
        QVERIFY2(root.startsWith(shared.path() + QStringLiteral("/qh-run-")), qPrintable(root));
        QVERIFY(run.waitForFinished(qh::test::kClaimMs));
        QCOMPARE(run.exitCode(), 0);
        QCOMPARE(contents(shared.path()), QStringList());
    }

    // What a run that ends normally left stays in sight (a check of TMPDIR
    // after it sees it) and goes with the next run.
    void aRunsLeftFilesStayInSightUntilTheNextRun()
    {
        QTemporaryDir shared;
        QVERIFY(shared.isValid());
        QProcess run;
        const QString root = start(run, shared.path(), "leave");
        QVERIFY(!root.isEmpty());
        QVERIFY(run.waitForFinished(qh::test::kClaimMs));
        QCOMPARE(run.exitCode(), 0);
        QVERIFY(QFileInfo::exists(root + QStringLiteral("/work")));
        QVERIFY2(run.readAllStandardError().contains("left in TMPDIR by this program: work"), "the program did not say what it left");

        QVERIFY(passingRun(shared.path()));
        QCOMPARE(contents(shared.path()), QStringList());
    }

    // A killed run's root stays until a later run starts; a run still
    // going keeps its root whatever starts beside it.
    void aKilledRunsFolderGoesWithTheNextRun()
    {
        QTemporaryDir shared;
        QVERIFY(shared.isValid());
        QProcess held;
        const QString root = start(held, shared.path(), "hold");
        QVERIFY(!root.isEmpty());
        QVERIFY(QFileInfo::exists(root + QStringLiteral("/work")));

        QVERIFY(passingRun(shared.path()));
        QVERIFY2(QFileInfo::exists(root + QStringLiteral("/work")), "a run still going lost its folder");

        held.kill();
        QVERIFY(held.waitForFinished(qh::test::kClaimMs));
        QCOMPARE(held.exitStatus(), QProcess::CrashExit);
        QVERIFY(QFileInfo::exists(root + QStringLiteral("/work")));

        QVERIFY(passingRun(shared.path()));
        QCOMPARE(contents(shared.path()), QStringList());
    }
};

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(kChild))
        return child();
    QCoreApplication app(argc, argv);
    TestTestRun test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_testrun.moc"
