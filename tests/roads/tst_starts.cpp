// Starts of the real qinghe program: each --profile keeps everything the
// app stores (nothing lands under HOME, a fresh profile starts with the
// welcome pages and logged out, whatever another profile holds), and a
// start that cannot hand over to the app holding its profile says why at
// once, and so does one whose profile cannot be written. SIGTERM and
// SIGINT end a run as Ctrl+Q does; --help and --version answer as a Qt
// program does. Also: every page the app makes by name is registered by
// the start itself, none by a static initialiser before it, a session that
// cannot be stored is told, a store that takes nothing is told once, and
// every area logs under one prefix.

#include "roadfixture.h"

#include "core/appuserinformation.h"
#include "core/qsnhttp.h"
#include "platform/base/appconfig.h"
#include "platform/base/keychain.h"
#include "platform/base/profile.h"
#include "platform/base/securefile.h"
#include "platform/base/userdefaults.h"
#include "platform/kits/incomingchannel.h"
#include "platform/views/pageregistry.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/imageloader.h"
#include "shell/qsnwelcomeviewcontroller.h"
#include "support/appprocess.h"
#include "support/devserverfixture.h"
#include "support/login.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Page names known before main() ran, that is, registered by static
// initialisers of the libraries.
QStringList g_registeredBeforeMain;

// The program's environment for a user whose home is `home`: no XDG folder
// points elsewhere, so the standard locations all lie under it.
QProcessEnvironment environmentWithHome(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    for (const char *name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qinghe.app.info=true"));
    return env;
}

// A temporary of a user-defaults writer that was killed mid-write, in the
// name SecureFile gives it.
QString plantKilledWritersCopy(const QString &profile)
{
    const QString data = profile + QStringLiteral("/data");
    qh::Profile::ensureDir(data);
    const QString path = data + QStringLiteral("/.userdefaults.dat.Kx9q2Z");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("a copy of the store, with a session token");
    return path;
}


// Where a sanitizer's report begins in a run's output (its "==PID=="
// banner, or the line that names the sanitizer), or -1 for none.
qsizetype sanitizerReportAt(const QByteArray &output)
{
    static const QRegularExpression first(
        QStringLiteral("^(==\\d+==\\s*(ERROR|WARNING)|.*(AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|"
                       "ThreadSanitizer)|.*: runtime error: )"),
        QRegularExpression::MultilineOption);
    const QString text = QString::fromLocal8Bit(output);
    const QRegularExpressionMatch match = first.match(text);
    if (!match.hasMatch())
        return -1;
    // Back to the start of its line, counted in bytes.
    return QString(text.left(match.capturedStart())).toLocal8Bit().size();
}

// Writes all of `text` to the test's error output under a heading: a
// test's own message is cut after a few hundred characters.
void showWhole(const char *heading, const QByteArray &text)
{
    std::fprintf(stderr, "---- %s (%lld bytes) ----\n", heading, static_cast<long long>(text.size()));
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fprintf(stderr, "\n---- end of %s ----\n", heading);
    std::fflush(stderr);
}

// The child run of requestLayerEndsWithTheApplication.
constexpr char kRequestsAtQuitArgument[] = "--child-requests-at-quit";

// Names of the threads of this process.
QStringList threadNames()
{
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromLocal8Bit(comm.readAll().trimmed());
    }
    return names;
}

// An application that ends while the request layer and the image loader
// each wait for a server that took their request and never answers (a
// start ended by a signal while its first requests are out), then says
// which threads outlived it. A network thread left running here goes on
// handling its connections while exit() tears down the libraries under it.
int requestsAtQuit(int argc, char **argv)
{
    // The image loader keeps what it loads in the profile's caches: a
    // profile of its own, not the standard folders under HOME.
    QTemporaryDir profile;
    if (!profile.isValid())
        return 2;
    qh::Profile::setRoot(profile.path());
    {
        QApplication app(argc, argv);
        QTcpServer silent;
        if (!silent.listen(QHostAddress::LocalHost))
            return 2;
        const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort());
        QSNHttp::send(QSNHttp::Method::Post, QUrl(base + QStringLiteral("msg.php")), "a=1",
                      "application/x-www-form-urlencoded", nullptr, {});
        qh::ImageLoader::shared()->load(QUrl(base + QStringLiteral("picture.png")), nullptr, {});
        // Both requests are out: the server has their connections.
        QList<QTcpSocket *> taken;
        while (taken.size() < 2 && silent.waitForNewConnection(60000)) {
            while (QTcpSocket *socket = silent.nextPendingConnection())
                taken << socket;
        }
        if (taken.size() < 2)
            return 3;
        std::printf("requests out\n");
    }
    std::printf("threads after the application: %s\n", qPrintable(threadNames().join(QLatin1Char(','))));
    std::fflush(stdout);
    return 0;
}

QStringList everythingUnder(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

QVariantMap storedDefaults(const QString &profile)
{
    return qh::SecureFile::readMap(profile + QStringLiteral("/data/userdefaults.dat"));
}

QString storedToken(const QVariantMap &defaults)
{
    return defaults.value(AppUserInformation::kUserInformationKey).toMap().value(QStringLiteral("token")).toString();
}

} // namespace

class TestStarts : public QObject
{
    Q_OBJECT

    // A start of the program in `home` on `profile`, and what it said so far.
    struct Run
    {
        std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
        // Gone first: however the function leaves, the program does not outlive it.
        qh::test::EndsProcesses ends{*process};
        QByteArray said;
        bool saysOrEnds(const QByteArray &text)
        {
            said += process->readAllStandardError();
            return said.contains(text) || process->state() == QProcess::NotRunning;
        }
    };

    std::unique_ptr<Run> start(const QString &home, const QString &profile, const QStringList &more = {})
    {
        auto run = std::make_unique<Run>();
        run->process->setProcessEnvironment(environmentWithHome(home));
        run->process->start(QStringLiteral(QH_APP_BINARY),
                            QStringList{QStringLiteral("--config"), m_server->settingsFile(), QStringLiteral("--profile"),
                                        profile}
                                + more);
        return run;
    }

    static void stop(Run &run)
    {
        if (run.process->state() != QProcess::NotRunning) {
            run.process->terminate();
            if (!run.process->waitForFinished(qh::test::kClaimMs))
                run.process->kill();
            run.process->waitForFinished(10000);
        }
    }

    // The token the start-up data request of the running start carried;
    // none until it came.
    std::optional<QString> initToken() const
    {
        const auto init = m_server->server().lastRequest(QStringLiteral("App&a=init"));
        if (!init)
            return std::nullopt;
        return init->form.value(QStringLiteral("token"));
    }

    std::unique_ptr<qh::test::TempProfile> m_ownProfile;
    std::unique_ptr<qh::test::DevServerFixture> m_server;

private Q_SLOTS:
    void initTestCase()
    {
        m_ownProfile = std::make_unique<qh::test::TempProfile>();
        m_server = std::make_unique<qh::test::DevServerFixture>();
        QVERIFY(m_server->isReady());
    }
    // The roads and profiles of other functions point the app's settings
    // and profile elsewhere when they end: each function starts on the
    // program's own.
    void init()
    {
        qh::Profile::setRoot(m_ownProfile->path());
        qh::UserDefaults::standard()->reload();
        qh::Keychain::setStore(nullptr);
        QVERIFY(qh::AppConfig::instance().load(m_server->settingsFile()));
    }
    void cleanupTestCase()
    {
        m_server.reset();
        m_ownProfile.reset();
    }

    // Two fresh profiles under one home, the first with a logged-in user:
    // each start reads and writes its own profile only.
    void eachProfileKeepsItsOwn()
    {
        QTemporaryDir home;
        QTemporaryDir first;
        QTemporaryDir second;
        QVERIFY(home.isValid() && first.isValid() && second.isValid());

        // The first profile's user logged in earlier, as the login page
        // leaves the session (the program's window takes no taps from here).
        qh::Profile::setRoot(first.path());
        qh::UserDefaults::standard()->reload();
        const QString token = qh::test::loginSampleUser();
        QVERIFY(!token.isEmpty());
        qh::Profile::setRoot(m_ownProfile->path());
        qh::UserDefaults::standard()->reload();

        // A writer of the first profile's store was killed mid-write.
        const QString killedWritersCopy = plantKilledWritersCopy(first.path());

        // The first profile's first start: the welcome pages, its user's session.
        m_server->server().clearRequests();
        std::unique_ptr<Run> a = start(home.path(), first.path());
        auto stopA = qScopeGuard([&] { stop(*a); });
        QH_TRY_VERIFY(a->saysOrEnds("first screen:"), 120000);
        QVERIFY2(a->process->state() == QProcess::Running, a->said.constData());
        QVERIFY2(a->said.contains("first screen: QSNWelcomeViewController"), a->said.constData());
        QH_TRY_VERIFY(initToken().has_value(), 120000);
        QCOMPARE(*initToken(), token);
        stop(*a);
        QVERIFY2(!QFile::exists(killedWritersCopy), "the copy a killed writer left is still there");

        // The second profile's first start: the welcome pages, nobody logged
        // in. Asked to end after the first rows, it says that it waits for
        // the welcome pages to be passed.
        m_server->server().clearRequests();
        std::unique_ptr<Run> b = start(home.path(), second.path(), {QStringLiteral("--quit-after-first-paint")});
        auto stopB = qScopeGuard([&] { stop(*b); });
        QH_TRY_VERIFY(b->saysOrEnds("shows the welcome pages"), 120000);
        QVERIFY2(b->process->state() == QProcess::Running, b->said.constData());
        QVERIFY2(b->said.contains("first screen: QSNWelcomeViewController"), b->said.constData());
        QVERIFY2(b->said.contains("qinghe: --quit-after-first-paint: this profile's first start shows the welcome "
                                  "pages; the app ends once they are passed"),
                 b->said.constData());
        QH_TRY_VERIFY(initToken().has_value(), 120000);
        QVERIFY(initToken()->isEmpty());
        stop(*b);

        // Its next start reads the mark the first one left: the
        // advertisement (none today), the feed; it ends by itself.
        m_server->server().clearRequests();
        m_server->server().setReply(QStringLiteral("Adv&a=startup"), R"({"errcode":0,"errmsg":"成功","ads":[]})");
        std::unique_ptr<Run> again = start(home.path(), second.path(), {QStringLiteral("--quit-after-first-paint")});
        auto stopAgain = qScopeGuard([&] { stop(*again); });
        QVERIFY(again->process->waitForFinished(180000));
        again->said += again->process->readAllStandardError();
        QVERIFY2(again->process->exitStatus() == QProcess::NormalExit && again->process->exitCode() == 0,
                 again->said.constData());
        QVERIFY2(again->said.contains("first screen: QSNAdvertiseViewController"), again->said.constData());
        QVERIFY2(again->said.contains("first rows painted"), again->said.constData());
        QVERIFY(initToken().has_value() && initToken()->isEmpty());

        // A link opens an article in a web page: the web engine's storage
        // is the profile's from its first moment.
        m_server->server().clearRequests();
        std::unique_ptr<Run> web = start(home.path(), second.path(), {QStringLiteral("com.mirelo.qhz://1001")});
        auto stopWeb = qScopeGuard([&] { stop(*web); });
        QH_TRY_VERIFY(m_server->server().lastRequest(QStringLiteral("/static/article.html")).has_value()
                                     || web->process->state() == QProcess::NotRunning,
                                 180000);
        web->said += web->process->readAllStandardError();
        QVERIFY2(web->process->state() == QProcess::Running, web->said.constData());
        stop(*web);
        m_server->server().reset();

        const QStringList underHome = everythingUnder(home.path());
        QVERIFY2(underHome.isEmpty(), qPrintable(underHome.join(QLatin1Char('\n'))));
        const QVariantMap firstDefaults = storedDefaults(first.path());
        const QVariantMap secondDefaults = storedDefaults(second.path());
        QCOMPARE(storedToken(firstDefaults), token);
        QVERIFY(firstDefaults.contains(QSNWelcomeViewController::kFristStartKey));
        QVERIFY(secondDefaults.contains(QSNWelcomeViewController::kFristStartKey));
        QVERIFY(!secondDefaults.contains(AppUserInformation::kUserInformationKey));
    }

    // The profile is held by an app, and no private folder for the
    // hand-over socket exists (the profile folder is open to others, no
    // runtime folder, the temporary folder's place taken by a link): the
    // start says so and ends, without waiting for an answer that cannot come.
    void refusedHandOverSaysWhyAtOnce()
    {
        qh::test::TempProfile profile;
        qh::IncomingChannel holder;
        QVERIFY(holder.claim());
        const QByteArray data = QFile::encodeName(qh::Profile::dataDir());
        QVERIFY(::chmod(data.constData(), 0755) == 0);
        auto privateAgain = qScopeGuard([&] { ::chmod(data.constData(), 0700); });
        QTemporaryDir temp;
        QTemporaryDir elsewhere;
        QVERIFY(temp.isValid() && elsewhere.isValid());
        QVERIFY(QFile::link(elsewhere.path(), temp.filePath(QStringLiteral("qinghe-%1").arg(::geteuid()))));

        QProcess second;
        QProcessEnvironment env = environmentWithHome(temp.path());
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.insert(QStringLiteral("TMPDIR"), temp.path());
        // The waiting loop's own line shows up if it ever runs.
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qinghe.*.debug=true"));
        second.setProcessEnvironment(env);
        qh::test::EndsProcesses endsSecond(second);
        second.start(QStringLiteral(QH_APP_BINARY), {QStringLiteral("--config"), m_server->settingsFile(),
                                                     QStringLiteral("--profile"), profile.path()});
        QVERIFY(second.waitForFinished(120000));
        const QByteArray said = second.readAllStandardError();
        QCOMPARE(second.exitCode(), 4);
        QVERIFY2(said.contains("cannot hand over"), said.constData());
        QVERIFY2(said.contains("XDG_RUNTIME_DIR is not set"), said.constData());
        QVERIFY2(!said.contains("did not answer"), said.constData());
        QVERIFY2(!said.contains("does not listen yet"), said.constData());
    }

    // The lock a qinghe that is gone left in a profile names a process id
    // that another qinghe, running on a profile of its own, has by now (ids
    // are soon reused). The start takes the profile at once: it waits for
    // no answer and says nobody is in the way. The other qinghe runs on.
    void lockWhosePidAnotherQingheHasIsTakenAtOnce()
    {
        QTemporaryDir home;
        QTemporaryDir otherProfile;
        QTemporaryDir profile;
        QTemporaryDir scratch;
        QVERIFY(home.isValid() && otherProfile.isValid() && profile.isValid() && scratch.isValid());
        std::unique_ptr<Run> other = start(home.path(), otherProfile.path());
        auto stopOther = qScopeGuard([&] { stop(*other); });
        QH_TRY_VERIFY(other->saysOrEnds("first screen:"), 120000);
        QVERIFY2(other->process->state() == QProcess::Running, other->said.constData());
        const qint64 otherPid = other->process->processId();

        // What a lock file says, as Qt writes it, with the other qinghe's id
        // and program name in place of this test's: what a qinghe killed
        // earlier left, once its id went to the other one.
        QByteArray says;
        {
            QLockFile made(scratch.filePath(QStringLiteral("made.lock")));
            QVERIFY(made.tryLock(0));
            QFile written(scratch.filePath(QStringLiteral("made.lock")));
            QVERIFY(written.open(QIODevice::ReadOnly));
            says = written.readAll();
        }
        QList<QByteArray> lines = says.split('\n');
        QVERIFY2(lines.size() >= 3, says.constData());
        lines[0] = QByteArray::number(otherPid);
        lines[1] = QFile::encodeName(QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(otherPid))).fileName());
        QCOMPARE(lines[1], QByteArray("qinghe"));
        QVERIFY(qh::Profile::ensureDir(profile.filePath(QStringLiteral("data"))));
        const QString lock = profile.filePath(QStringLiteral("data/instance.lock"));
        {
            QFile left(lock);
            QVERIFY(left.open(QIODevice::WriteOnly));
            QVERIFY(left.write(lines.join('\n')) > 0);
        }

        QProcessEnvironment env = environmentWithHome(home.path());
        // The hand-over wait's own line shows if it ever runs.
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qinghe.app.info=true;qinghe.kit.debug=true"));
        Run run;
        run.process->setProcessEnvironment(env);
        run.process->start(QStringLiteral(QH_APP_BINARY), {QStringLiteral("--config"), m_server->settingsFile(),
                                                           QStringLiteral("--profile"), profile.path()});
        auto stopRun = qScopeGuard([&] { stop(run); });
        QH_TRY_VERIFY(run.saysOrEnds("first screen:"), 120000);
        QVERIFY2(run.process->state() == QProcess::Running, run.said.constData());
        QVERIFY2(!run.said.contains("does not listen yet"), run.said.constData());
        QVERIFY2(!run.said.contains("another qinghe"), run.said.constData());
        // The profile's lock is the new start's now.
        QFile taken(lock);
        QVERIFY(taken.open(QIODevice::ReadOnly));
        QCOMPARE(taken.readLine().trimmed(), QByteArray::number(run.process->processId()));
        QVERIFY2(other->process->state() == QProcess::Running, other->said.constData());
    }

    // A lock file nobody holds the kernel's lock of, whatever it says: empty
    // (the machine stopped between its making and its first write), cut
    // short to garbage, or the lone id of a process that ended. The start
    // takes the profile at once, as above.
    void lockLeftByAGoneHolderIsTakenAtOnce_data()
    {
        QTest::addColumn<QByteArray>("says");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbage") << QByteArray("\x01\xfe\xff\n\n#", 6);
        QTest::newRow("a lone id of a process that ended") << QByteArray("ended");
    }
    void lockLeftByAGoneHolderIsTakenAtOnce()
    {
        QFETCH(QByteArray, says);
        if (says == "ended") {
            QProcess ended;
            ended.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")});
            QVERIFY(ended.waitForFinished(30000));
            says = ended.readAll().trimmed();
            QVERIFY(!says.isEmpty());
        }
        QTemporaryDir home;
        QTemporaryDir profile;
        QVERIFY(home.isValid() && profile.isValid());
        QVERIFY(qh::Profile::ensureDir(profile.filePath(QStringLiteral("data"))));
        const QString lock = profile.filePath(QStringLiteral("data/instance.lock"));
        {
            QFile left(lock);
            QVERIFY(left.open(QIODevice::WriteOnly));
            QCOMPARE(left.write(says), says.size());
        }

        QProcessEnvironment env = environmentWithHome(home.path());
        // The hand-over wait's own line shows if it ever runs.
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qinghe.app.info=true;qinghe.kit.debug=true"));
        Run run;
        run.process->setProcessEnvironment(env);
        run.process->start(QStringLiteral(QH_APP_BINARY), {QStringLiteral("--config"), m_server->settingsFile(),
                                                           QStringLiteral("--profile"), profile.path()});
        auto stopRun = qScopeGuard([&] { stop(run); });
        QH_TRY_VERIFY(run.saysOrEnds("first screen:"), 120000);
        QVERIFY2(run.process->state() == QProcess::Running, run.said.constData());
        QVERIFY2(!run.said.contains("does not listen yet"), run.said.constData());
        QVERIFY2(!run.said.contains("another qinghe"), run.said.constData());
        QFile taken(lock);
        QVERIFY(taken.open(QIODevice::ReadOnly));
        QCOMPARE(taken.readLine().trimmed(), QByteArray::number(run.process->processId()));
    }

    // A second ./scripts/run.sh answers before it installs or builds
    // anything: while an app runs on its profile, that app is handed the
    // run's link and the run ends; while none runs there but a development
    // server keeps the accounts file, the run says so and ends. With
    // neither, it goes on to install (here: a stand-in that only says it
    // was reached), and the look at the profile left nothing in it.
    void secondRunShAnswersBeforeBuilding_data()
    {
        QTest::addColumn<QString>("busy");
        QTest::newRow("an app runs on the profile") << "app";
        QTest::newRow("a server keeps the accounts") << "server";
        QTest::newRow("neither") << "";
    }
    void secondRunShAnswersBeforeBuilding()
    {
        QFETCH(QString, busy);
        QTemporaryDir tree;
        QTemporaryDir home;
        QTemporaryDir profile;
        QTemporaryDir kept;
        QVERIFY(tree.isValid() && home.isValid() && profile.isValid() && kept.isValid());
        // The script from the source, an installer that only says it was
        // reached, and a build folder holding the app built for the tests.
        QVERIFY(QDir().mkpath(tree.filePath(QStringLiteral("scripts"))));
        QVERIFY(QFile::copy(QStringLiteral(QH_SOURCE_DIR "/scripts/run.sh"), tree.filePath(QStringLiteral("scripts/run.sh"))));
        {
            QFile installer(tree.filePath(QStringLiteral("scripts/install-deps.sh")));
            QVERIFY(installer.open(QIODevice::WriteOnly));
            installer.write("#!/bin/sh\necho 'install-deps reached' >&2\nexit 97\n");
        }
        QVERIFY(QFile::setPermissions(tree.filePath(QStringLiteral("scripts/install-deps.sh")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QDir().mkpath(tree.filePath(QStringLiteral("build/src/app"))));
        QVERIFY(QFile::link(QStringLiteral(QH_APP_BINARY), tree.filePath(QStringLiteral("build/src/app/qinghe"))));
        const QString accounts = kept.filePath(QStringLiteral("accounts.json"));

        std::unique_ptr<Run> app;
        auto stopApp = qScopeGuard([&] {
            if (app)
                stop(*app);
        });
        std::optional<qh::test::DevServerFixture> keeper;
        if (busy == QLatin1String("app")) {
            QProcessEnvironment env = environmentWithHome(home.path());
            env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qinghe.app.info=true;qinghe.kit.info=true"));
            app = std::make_unique<Run>();
            app->process->setProcessEnvironment(env);
            app->process->start(QStringLiteral(QH_APP_BINARY), {QStringLiteral("--config"), m_server->settingsFile(),
                                                                QStringLiteral("--profile"), profile.path()});
            QH_TRY_VERIFY(app->saysOrEnds("first screen:"), 120000);
            QVERIFY2(app->process->state() == QProcess::Running, app->said.constData());
        } else if (busy == QLatin1String("server")) {
            keeper.emplace();
            QVERIFY(keeper->isReady());
            QVERIFY(keeper->server().keepAccountsIn(accounts));
        }

        QProcess script;
        QProcessEnvironment env = environmentWithHome(home.path());
        env.insert(QStringLiteral("QH_PROFILE_DIR"), profile.path());
        env.insert(QStringLiteral("QH_SERVER_ACCOUNTS"), accounts);
        env.insert(QStringLiteral("QH_RUN_BUILD_DIR"), tree.filePath(QStringLiteral("build")));
        script.setProcessEnvironment(env);
        script.setProcessChannelMode(QProcess::MergedChannels);
        qh::test::EndsProcesses endsScript(script);
        script.start(QStringLiteral("bash"), {tree.filePath(QStringLiteral("scripts/run.sh")), QStringLiteral("com.mirelo.qhz://1002")});
        QVERIFY(script.waitForFinished(qh::test::kClaimMs));
        const QByteArray said = script.readAll();
        if (busy.isEmpty()) {
            QCOMPARE(script.exitCode(), 97);
            QVERIFY2(said.contains("install-deps reached"), said.constData());
            const QStringList left = everythingUnder(profile.path());
            QVERIFY2(!left.contains(profile.filePath(QStringLiteral("data/instance.lock"))), qPrintable(left.join(QLatin1Char('\n'))));
            return;
        }
        QVERIFY2(!said.contains("install-deps reached"), said.constData());
        if (busy == QLatin1String("app")) {
            QVERIFY2(script.exitCode() == 0, said.constData());
            QVERIFY2(said.contains("qinghe already runs on"), said.constData());
            QH_TRY_VERIFY(app->saysOrEnds("incoming URL com.mirelo.qhz://1002"), qh::test::kClaimMs);
            QVERIFY2(app->process->state() == QProcess::Running, app->said.constData());
        } else {
            QVERIFY2(script.exitCode() == 1, said.constData());
            QVERIFY2(said.contains("keeps its accounts in " + QFile::encodeName(accounts)), said.constData());
            QVERIFY2(said.contains("(process " + QByteArray::number(QCoreApplication::applicationPid()) + ")"),
                     said.constData());
        }
    }

    // A profile in which not even the lock file can be made: the start says
    // at once that the profile cannot be written, where and why, instead of
    // waiting for another app that does not exist. A folder that would lie
    // inside a regular file stops root too; a read-only folder stops
    // everyone else.
    void unwritableProfileIsToldAtOnce_data()
    {
        QTest::addColumn<bool>("underAFile");
        QTest::newRow("under a file") << true;
        QTest::newRow("read-only folder") << false;
    }
    void unwritableProfileIsToldAtOnce()
    {
        QFETCH(bool, underAFile);
        QTemporaryDir home;
        QTemporaryDir place;
        QVERIFY(home.isValid() && place.isValid());
        QString profile;
        if (underAFile) {
            QFile blocker(place.filePath(QStringLiteral("blocker")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            profile = place.filePath(QStringLiteral("blocker/profile"));
        } else {
            if (::geteuid() == 0)
                QSKIP("root writes into a read-only folder");
            profile = place.filePath(QStringLiteral("profile"));
            QVERIFY(QDir().mkpath(profile));
            QVERIFY(::chmod(QFile::encodeName(profile).constData(), 0500) == 0);
        }
        auto writable = qScopeGuard([&] { ::chmod(QFile::encodeName(profile).constData(), 0700); });

        QProcess app;
        app.setProcessEnvironment(environmentWithHome(home.path()));
        qh::test::EndsProcesses endsApp(app);
        app.start(QStringLiteral(QH_APP_BINARY),
                  {QStringLiteral("--config"), m_server->settingsFile(), QStringLiteral("--profile"), profile});
        QVERIFY(app.waitForFinished(120000));
        const QByteArray said = app.readAllStandardError();
        QCOMPARE(app.exitCode(), 4);
        QVERIFY2(said.contains("this profile cannot be written (" + QFile::encodeName(profile)), said.constData());
        QVERIFY2(said.contains(underAFile ? "Not a directory" : "Permission denied"), said.constData());
        QVERIFY2(!said.contains("another qinghe"), said.constData());
        QVERIFY2(!said.contains("did not answer"), said.constData());
    }

    // SIGTERM (a desktop session ending) and SIGINT (Ctrl+C) end the run
    // as Ctrl+Q does: the event loop ends, everything after it runs, the
    // program exits normally and frees its profile.
    void stopSignalsEndTheRunAsCtrlQDoes_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("webPage");
        QTest::newRow("SIGTERM") << int(SIGTERM) << false;
        QTest::newRow("SIGINT") << int(SIGINT) << false;
        // Also once the web engine runs, whose start could set them back.
        QTest::newRow("SIGTERM, a web page open") << int(SIGTERM) << true;
        QTest::newRow("SIGINT, a web page open") << int(SIGINT) << true;
    }
    void stopSignalsEndTheRunAsCtrlQDoes()
    {
        QFETCH(int, signal);
        QFETCH(bool, webPage);
        QTemporaryDir home;
        QTemporaryDir profile;
        QVERIFY(home.isValid() && profile.isValid());
        if (webPage) {
            // Past the welcome pages, so that the link opens its article at once.
            QVERIFY(qh::Profile::ensureDir(profile.filePath(QStringLiteral("data"))));
            QVERIFY(qh::SecureFile::writeMap(profile.filePath(QStringLiteral("data/userdefaults.dat")),
                                             {{QSNWelcomeViewController::kFristStartKey,
                                               QSNWelcomeViewController::kFristStartKey}}));
            m_server->server().setReply(QStringLiteral("Adv&a=startup"), R"({"errcode":0,"errmsg":"成功","ads":[]})");
        }
        auto noReplies = qScopeGuard([&] { m_server->server().reset(); });
        m_server->server().clearRequests();
        std::unique_ptr<Run> run = start(home.path(), profile.path(),
                                         webPage ? QStringList{QStringLiteral("com.mirelo.qhz://1001")} : QStringList{});
        auto stopRun = qScopeGuard([&] { stop(*run); });
        QH_TRY_VERIFY(run->saysOrEnds("first screen:"), 120000);
        QVERIFY2(run->process->state() == QProcess::Running, run->said.constData());
        if (webPage) {
            QH_TRY_VERIFY(m_server->server().lastRequest(QStringLiteral("/static/article.html")).has_value()
                                         || run->process->state() == QProcess::NotRunning,
                                     180000);
        }
        const QString lock = profile.filePath(QStringLiteral("data/instance.lock"));
        QVERIFY(QFile::exists(lock));

        QVERIFY(::kill(pid_t(run->process->processId()), signal) == 0);
        QVERIFY2(run->process->waitForFinished(qh::test::kClaimMs), "the run did not end on the signal");
        run->said += run->process->readAllStandardError();
        // A sanitizer's report may come from a thread while the program
        // still ends with 0, and it runs far past what a test message
        // holds: the whole of it is shown, from its first line.
        const qsizetype report = sanitizerReportAt(run->said);
        if (report >= 0) {
            showWhole("the run's output", run->said);
            QFAIL(qPrintable(QStringLiteral("a sanitizer reported a fault, from byte %1 of the output shown above: %2")
                                 .arg(report)
                                 .arg(QString::fromLocal8Bit(run->said.mid(report, 300)))));
        }
        if (run->process->exitStatus() != QProcess::NormalExit || run->process->exitCode() != 0) {
            showWhole("the run's output", run->said);
            QFAIL(qPrintable(QStringLiteral("the run did not end with 0 (status %1, code %2)")
                                 .arg(int(run->process->exitStatus()))
                                 .arg(run->process->exitCode())));
        }
        QVERIFY2(!QFile::exists(lock), "the profile is still locked");
    }

    // --help and --version answer as a Qt program does, without a display;
    // the help names every option the README does. An unknown option is
    // refused with the usage.
    void helpAndVersionAnswerAsAQtProgram()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        const auto run = [&](const QString &argument, QByteArray *out, QByteArray *err) {
            QProcess app;
            app.setProcessEnvironment(env);
            qh::test::EndsProcesses endsApp(app);
            app.start(QStringLiteral(QH_APP_BINARY), {argument});
            if (!app.waitForFinished(120000))
                return -1;
            *out = app.readAllStandardOutput();
            *err = app.readAllStandardError();
            return app.exitStatus() == QProcess::NormalExit ? app.exitCode() : -1;
        };
        QByteArray out;
        QByteArray err;
        for (const QString &help : {QStringLiteral("--help"), QStringLiteral("-h")}) {
            QCOMPARE(run(help, &out, &err), 0);
            for (const char *option : {"--config <FILE>", "--profile <DIR>", "--notify <JSON>",
                                       "--quit-after-first-paint", "--hand-over", "[URL...]", "--version", "--help"})
                QVERIFY2(out.contains(option), out.constData());
        }
        for (const QString &version : {QStringLiteral("--version"), QStringLiteral("-v")}) {
            QCOMPARE(run(version, &out, &err), 0);
            QVERIFY2(QRegularExpression(QStringLiteral("^qinghe \\d+(\\.\\d+)*\n$")).match(QString::fromUtf8(out)).hasMatch(),
                     out.constData());
        }
        QCOMPARE(run(QStringLiteral("--bogus"), &out, &err), 2);
        QVERIFY2(err.contains("bogus") && err.contains("usage: qinghe"), err.constData());
    }

    // Qt's file dialog keeps its folders and history in the profile, not
    // in the user's "QtProject" file that every profile would share.
    void fileDialogSettingsStayInTheProfile()
    {
        qh::test::TempProfile profile;
        QTemporaryDir pictures;
        QVERIFY(pictures.isValid());
        {
            QFileDialog dialog(nullptr, QStringLiteral("选择图片"), pictures.path());
            dialog.setOption(QFileDialog::DontUseNativeDialog);
        }
        const QString kept = profile.path() + QStringLiteral("/settings/QtProject.conf");
        QVERIFY2(QFile::exists(kept), qPrintable(everythingUnder(profile.path()).join(QLatin1Char('\n'))));
        QSettings settings(kept, QSettings::IniFormat);
        QVERIFY2(settings.childGroups().contains(QStringLiteral("FileDialog")),
                 qPrintable(settings.allKeys().join(QLatin1Char(' '))));
    }

    // A session that cannot be stored (the store's folder cannot be
    // written) stays for this run, and the user is told at once that the
    // next start will not know it.
    void sessionThatCannotBeStoredIsTold()
    {
        qh::test::RoadFixture road;
        QVERIFY(road.prepare());
        auto end = qScopeGuard([&] { road.shutDown(); });
        QVERIFY(road.launch());
        const QString data = qh::Profile::dataDir();
        const QString away = data + QStringLiteral(".away");
        QVERIFY(QFile::rename(data, away));
        auto back = qScopeGuard([&] {
            QFile::remove(data);
            QFile::rename(away, data);
        });
        {
            // Nothing can be made inside a file, whoever asks.
            QFile blocker(data);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        const int alerts = qh::AlertView::shownCount();
        QVERIFY(road.logIn());
        QVERIFY(AppUserInformation::isLogin());
        QVERIFY(qh::AlertView::shownCount() > alerts);
        const QString told = road.messageTexts().join(QLatin1Char('\n'));
        road.shot(QStringLiteral("session_not_stored"));
        QVERIFY2(told.contains(QStringLiteral("登录信息无法保存到 %1").arg(data)), qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("下次启动需要重新登录")), qPrintable(told));
        QVERIFY(qh::AlertView::lastShown() && qh::AlertView::lastShown()->pressButton(0));
    }

    // A profile whose store takes nothing (here: a folder in the store's
    // place) starts; the user is told once that nothing will be kept, and
    // not again at the next write that fails.
    void profileThatKeepsNothingIsToldOnce()
    {
        qh::test::RoadFixture road;
        QVERIFY(road.prepare());
        auto end = qScopeGuard([&] { road.shutDown(); });
        // A first start: the welcome pages write the mark that they were seen.
        qh::UserDefaults::standard()->remove(QSNWelcomeViewController::kFristStartKey);
        const QString store = qh::UserDefaults::standard()->path();
        QVERIFY(QFile::remove(store));
        QVERIFY(QDir().mkdir(store));
        const int alerts = qh::AlertView::shownCount();
        // The welcome pages, not the tab bar, come first.
        QVERIFY(road.launchToWindow());
        QTRY_VERIFY_WITH_TIMEOUT(qh::AlertView::shownCount() > alerts, qh::test::kClaimMs);
        const QString told = road.messageTexts().join(QLatin1Char('\n'));
        road.shot(QStringLiteral("profile_keeps_nothing"));
        QVERIFY2(told.contains(QStringLiteral("无法保存数据到 %1").arg(qh::Profile::dataDir())), qPrintable(told));
        QCOMPARE(qh::AlertView::shownCount(), alerts + 1);
        QVERIFY(qh::AlertView::lastShown() && qh::AlertView::lastShown()->pressButton(0));

        qh::UserDefaults::standard()->setValue(QStringLiteral("Qs_push"), QStringLiteral("1"));
        // What a failure would show comes a turn later: a later turn proves it passed.
        bool turned = false;
        QMetaObject::invokeMethod(qApp, [&turned] { turned = true; }, Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(turned, 20000);
        QCOMPARE(qh::AlertView::shownCount(), alerts + 1);
    }

    // The network threads of the request layer and the image loader end
    // with the application object, also with requests out: left running,
    // one read a freed library global while exit() ran (a sanitizer's
    // report from a network thread after SIGINT on the welcome page).
    void requestLayerEndsWithTheApplication()
    {
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        qh::test::EndsProcesses endsChild(child);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kRequestsAtQuitArgument)});
        QVERIFY(child.waitForFinished(120000));
        const QByteArray said = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, said.constData());
        QVERIFY2(said.contains("requests out\n"), said.constData());
        const QRegularExpression after(QStringLiteral("threads after the application: (.*)\n"));
        const QRegularExpressionMatch threads = after.match(QString::fromLocal8Bit(said));
        QVERIFY2(threads.hasMatch(), said.constData());
        // Thread names are cut to 15 bytes: "QNetworkAccessM".
        QVERIFY2(!threads.captured(1).contains(QStringLiteral("QNetworkAccess")), qPrintable(threads.captured(1)));
        QVERIFY2(sanitizerReportAt(said) < 0, said.constData());
    }

    // The pages made by class name are registered by the start's wiring,
    // and nothing registers one before it.
    void pagesAreRegisteredByTheStart()
    {
        QVERIFY2(g_registeredBeforeMain.isEmpty(), qPrintable(g_registeredBeforeMain.join(QLatin1Char(' '))));
        qh::test::RoadFixture road;
        QVERIFY(road.prepare());
        const qh::PageRegistry &registry = qh::PageRegistry::instance();
        for (const char *page : {"QSNTextContentsViewController", "QSLoginaViewController", "QSNSpaceViewController",
                                 "QSNWebViewViewController"})
            QVERIFY2(registry.has(QString::fromLatin1(page)), page);
        road.shutDown();
    }
};

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], kRequestsAtQuitArgument) == 0)
        return requestsAtQuit(argc, argv);
    g_registeredBeforeMain = qh::PageRegistry::instance().names();
    QApplication app(argc, argv);
    TestStarts test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_starts.moc"
