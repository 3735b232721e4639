// Starts of the real qinghe program: each --profile keeps everything the
// app stores (nothing lands under HOME, a fresh profile starts with the
// welcome pages and logged out, whatever another profile holds), and a
// start that cannot hand over to the app holding its profile says why at
// once. Also: every page the app makes by name is registered by the start
// itself, none by a static initialiser before it.

#include "roadfixture.h"

#include "core/appuserinformation.h"
#include "platform/base/profile.h"
#include "platform/base/securefile.h"
#include "platform/base/userdefaults.h"
#include "platform/kits/incomingchannel.h"
#include "platform/views/pageregistry.h"
#include "shell/qsnwelcomeviewcontroller.h"
#include "support/devserverfixture.h"
#include "support/login.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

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
            if (!run.process->waitForFinished(60000))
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

        // The first profile's first start: the welcome pages, its user's session.
        m_server->server().clearRequests();
        std::unique_ptr<Run> a = start(home.path(), first.path());
        auto stopA = qScopeGuard([&] { stop(*a); });
        QTRY_VERIFY_WITH_TIMEOUT(a->saysOrEnds("first screen:"), 120000);
        QVERIFY2(a->process->state() == QProcess::Running, a->said.constData());
        QVERIFY2(a->said.contains("first screen: QSNWelcomeViewController"), a->said.constData());
        QTRY_VERIFY_WITH_TIMEOUT(initToken().has_value(), 120000);
        QCOMPARE(*initToken(), token);
        stop(*a);

        // The second profile's first start: the welcome pages, nobody logged in.
        m_server->server().clearRequests();
        std::unique_ptr<Run> b = start(home.path(), second.path());
        auto stopB = qScopeGuard([&] { stop(*b); });
        QTRY_VERIFY_WITH_TIMEOUT(b->saysOrEnds("first screen:"), 120000);
        QVERIFY2(b->process->state() == QProcess::Running, b->said.constData());
        QVERIFY2(b->said.contains("first screen: QSNWelcomeViewController"), b->said.constData());
        QTRY_VERIFY_WITH_TIMEOUT(initToken().has_value(), 120000);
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
    g_registeredBeforeMain = qh::PageRegistry::instance().names();
    QApplication app(argc, argv);
    TestStarts test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_starts.moc"
