// The record of a broadcast the app started, and what the next start does
// with one an earlier run left, against the development server: a channel
// the create's answer named is stopped without asking, for its own user
// only; one whose create was never answered is named to the user and
// stopped on the user's word only; records are settled one at a time, and
// none touches a channel another record or the page on screen holds.
#include "tst_live_rtmp.h"

#include "live/start/leftbroadcasts.h"
#include "live/start/qsnstartliveview.h"
#include "live/start/qsnstartliveviewcontroller.h"

#include "core/appuserinformation.h"
#include "core/qsnhttp.h"
#include "core/qsnreplyenvelope.h"
#include "platform/base/profile.h"
#include "platform/base/runningatservice.h"
#include "platform/base/securefile.h"
#include "platform/base/userdefaults.h"
#include "platform/views/appwindow.h"
#include "platform/views/navigationstack.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/progresshud.h"
#include "support/devserverfixture.h"
#include "support/login.h"
#include "support/pagewindow.h"
#include "support/replywaits.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

using qh::AlertView;
using qh::RunningAtService;
using qh::dev::Fault;

namespace {

const QString kAsk = QStringLiteral("上次的直播可能还在进行");
const QString kTitle = QStringLiteral("夜市直播");
const QString kOtherMobile = QStringLiteral("13900000000");
const QString kOtherPassword = QStringLiteral("654321");

// The alert that asks about a channel an earlier run may have left, while
// it shows.
AlertView *asking()
{
    AlertView *found = nullptr;
    int showing = 0;
    for (AlertView *alert : AlertView::visibleAlerts()) {
        if (alert->title() == kAsk) {
            found = alert;
            ++showing;
        }
    }
    // One at a time.
    return showing == 1 ? found : nullptr;
}

int askingShown()
{
    int showing = 0;
    for (AlertView *alert : AlertView::visibleAlerts())
        showing += alert->title() == kAsk ? 1 : 0;
    return showing;
}

} // namespace

class TestLeftBroadcasts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void broadcastOnAirKeepsItsRecordAndIsStoppedAfterAQuit();
    void recordWaitsForItsUser_data();
    void recordWaitsForItsUser();
    void unansweredCreateIsAskedAbout_data();
    void unansweredCreateIsAskedAbout();
    void sameTitleOnASecondDeviceIsNeverStoppedUnasked();
    void recordsAreSettledOneAtATime();
    void channelOfThePageOnScreenIsLeftAlone();

private:
    qh::dev::DevServer &server() { return m_server->server(); }

    // The run ends (the window and its pages go, as at a quit: nothing is
    // stopped), and the next start reads what it left in the profile. Who
    // is logged in then is the test's to say.
    [[nodiscard]] bool nextStart();
    // The start-live page on air with `title`, pushed to `rtmp`; null when
    // it never got there.
    QSNStartLiveViewController *onAir(const QString &title, qh::test::RtmpServer &rtmp);
    // What an earlier run's create left: recorded as sent for the user
    // logged in now, with the channel its answer named when it came.
    static QString leftCreate(const QString &title, const QString &channelid = {});
    // A channel of `title` the service makes for the user logged in now (as
    // a create whose answer was lost makes it, or the user's other device);
    // its id.
    static QString madeAtService(const QString &title);
    // "1:<made>" for a channel on air, "0:<made>" for one ended (made: when,
    // by the service's clock), empty for one not listed.
    static QString atService(const QString &channelid);
    // The channels the service was asked to stop.
    QStringList stopsAsked();
    // The records the profile keeps.
    static QStringList stored();
    // Waits until the record `id` is settled (true) or kept (false).
    static bool leftoverDone(QSignalSpy &spy, const QString &id, bool settled);

    std::unique_ptr<qh::test::DevServerFixture> m_server;
    std::unique_ptr<qh::test::TempProfile> m_profile;
    qh::AppWindow *m_window = nullptr;
    qh::NavigationStack *m_stack = nullptr;
};

void TestLeftBroadcasts::initTestCase()
{
    qh::ScreenMetrics::setSize(QSizeF(375, 667));
    m_server = std::make_unique<qh::test::DevServerFixture>();
    QVERIFY(m_server->isReady());
    LeftBroadcasts::registerStopper();
}

void TestLeftBroadcasts::init()
{
    m_profile = std::make_unique<qh::test::TempProfile>();
    AppUserInformation::logout();
    server().reset();
    qh::ProgressHud::clearHistory();
    m_window = new qh::AppWindow;
    m_window->resize(375, 667);
    m_stack = qh::test::showStack(m_window);
}

void TestLeftBroadcasts::cleanup()
{
    qh::ProgressHud::dismissAll();
    for (AlertView *alert : AlertView::visibleAlerts())
        alert->dismiss();
    server().clearFaults();
    if (m_window)
        QVERIFY(qh::test::closeWindow(m_window));
    AppUserInformation::logout();
    m_profile.reset();
}

void TestLeftBroadcasts::cleanupTestCase()
{
    m_server.reset();
}

bool TestLeftBroadcasts::nextStart()
{
    if (m_window && !qh::test::closeWindow(m_window))
        return false;
    AppUserInformation::logout();
    const QString path = m_profile->path();
    {
        qh::test::TempProfile between;
        if (!RunningAtService::instance()->records().isEmpty())
            return false;
    }
    qh::Profile::setRoot(path);
    qh::UserDefaults::standard()->reload();
    m_window = new qh::AppWindow;
    m_window->resize(375, 667);
    m_stack = qh::test::showStack(m_window);
    return true;
}

QSNStartLiveViewController *TestLeftBroadcasts::onAir(const QString &title, qh::test::RtmpServer &rtmp)
{
    if (!rtmp.isReady()) {
        qWarning("%s", qPrintable(rtmp.problem()));
        return nullptr;
    }
    server().setRtmpBase(rtmp.pushBase());
    auto *page = new QSNStartLiveViewController;
    m_stack->topPage()->presentPage(page, false);
    page->startView()->liveTitleField->setText(title);
    QTest::mouseClick(page->startView()->startPlayBtn, Qt::LeftButton);
    const bool live = QTest::qWaitFor([page] { return page->state() == QSNStartLiveViewController::State::Live; },
                                      qh::test::kClaimMs);
    return live ? page : nullptr;
}

QString TestLeftBroadcasts::leftCreate(const QString &title, const QString &channelid)
{
    const QString id = LeftBroadcasts::createSent(title, {});
    if (!channelid.isEmpty())
        LeftBroadcasts::createAnswered(id, channelid);
    return id;
}

QString TestLeftBroadcasts::madeAtService(const QString &title)
{
    const QVariant made = qh::test::askContent(QStringLiteral("LVB&a=create"), {{QStringLiteral("title"), title}});
    return QSNReplyEnvelope::data(made).toMap().value(QStringLiteral("channelid")).toString();
}

QString TestLeftBroadcasts::atService(const QString &channelid)
{
    const QVariant list = qh::test::askContent(QStringLiteral("LVB&a=live"), {{QStringLiteral("page"), 1}});
    for (const QVariant &row : QSNReplyEnvelope::data(list).toList()) {
        const QVariantMap channel = row.toMap();
        if (channel.value(QStringLiteral("relateid")).toString() == channelid)
            return channel.value(QStringLiteral("channel_status")).toString() + QLatin1Char(':')
                + channel.value(QStringLiteral("creatime")).toString();
    }
    return {};
}

QStringList TestLeftBroadcasts::stopsAsked()
{
    QStringList asked;
    for (const auto &request : server().requests(QStringLiteral("LVB&a=stop")))
        asked << request.form.value(QStringLiteral("channelid"));
    return asked;
}

QStringList TestLeftBroadcasts::stored()
{
    QStringList ids = qh::SecureFile::readMap(RunningAtService::storeFile()).keys();
    ids.sort();
    return ids;
}

bool TestLeftBroadcasts::leftoverDone(QSignalSpy &spy, const QString &id, bool settled)
{
    const auto done = [&] {
        for (const QList<QVariant> &call : std::as_const(spy)) {
            if (call.at(0).toString() == id)
                return true;
        }
        return false;
    };
    if (!QTest::qWaitFor(done, qh::test::kClaimMs)) {
        qWarning("the record %s was never settled nor kept", qPrintable(id));
        return false;
    }
    for (const QList<QVariant> &call : std::as_const(spy)) {
        if (call.at(0).toString() == id && call.at(1).toBool() != settled) {
            qWarning("the record %s was %s", qPrintable(id), settled ? "kept" : "settled");
            return false;
        }
    }
    return true;
}

// The create was answered: its record names the channel for as long as it
// is on air. The app quits on air (nothing stops it then); the next start
// stops that channel without asking, once, and the record goes.
void TestLeftBroadcasts::broadcastOnAirKeepsItsRecordAndIsStoppedAfterAQuit()
{
    qh::test::RtmpServer rtmp;
    QVERIFY(!qh::test::loginSampleUser().isEmpty());
    const QString uid = AppUserInformation::shareUserInformation()->uid();
    QSNStartLiveViewController *page = onAir(kTitle, rtmp);
    QVERIFY(page);
    const QString channelid = page->model()->channelid;
    QVERIFY(!channelid.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(rtmp.publishing(QStringLiteral("ch") + channelid) == true, qh::test::kClaimMs);
    const QVariantMap records = qh::SecureFile::readMap(RunningAtService::storeFile());
    QCOMPARE(records.size(), 1);
    const QVariantMap fields = records.first().toMap().value(QStringLiteral("fields")).toMap();
    QCOMPARE(fields.value(QStringLiteral("channelid")).toString(), channelid);
    QCOMPARE(fields.value(QStringLiteral("title")).toString(), kTitle);
    QCOMPARE(fields.value(QStringLiteral("uid")).toString(), uid);
    qh::test::saveScreen(m_window, QStringLiteral("left_broadcast_on_air"));
    const QString id = records.firstKey();

    QVERIFY(nextStart());
    QCOMPARE(stored(), QStringList{id});
    QVERIFY(atService(channelid).startsWith(QLatin1String("1:")));
    QVERIFY(!qh::test::loginSampleUser().isEmpty());
    const int alerts = AlertView::shownCount();
    QSignalSpy done(RunningAtService::instance(), &RunningAtService::leftoverDone);
    RunningAtService::instance()->stopLeftovers();
    QVERIFY(leftoverDone(done, id, true));
    QCOMPARE(stopsAsked(), QStringList{channelid});
    QVERIFY2(atService(channelid).startsWith(QLatin1String("0:")), qPrintable(atService(channelid)));
    QCOMPARE(AlertView::shownCount(), alerts);
    QVERIFY(stored().isEmpty());
}

void TestLeftBroadcasts::recordWaitsForItsUser_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<bool>("answered");
    for (const bool answered : {true, false}) {
        const char *kind = answered ? "answered" : "unanswered";
        QTest::addRow("nobody logged in, %s", kind) << "nobody" << answered;
        QTest::addRow("another user, %s", kind) << "another" << answered;
        QTest::addRow("forgotten session, %s", kind) << "forgotten" << answered;
    }
}

// At the next start the record's user is not logged in, or the service no
// longer knows the session: nothing is stopped or asked, and the record
// stays. A later start with its user settles it.
void TestLeftBroadcasts::recordWaitsForItsUser()
{
    QFETCH(QString, who);
    QFETCH(bool, answered);
    QVERIFY(!qh::test::loginSampleUser().isEmpty());
    const QString channelid = madeAtService(kTitle);
    QVERIFY(!channelid.isEmpty());
    const QString id = leftCreate(kTitle, answered ? channelid : QString());

    QVERIFY(nextStart());
    if (who == QLatin1String("another")) {
        QVERIFY(!qh::test::loginSampleUser(kOtherMobile, kOtherPassword).isEmpty());
    } else if (who == QLatin1String("forgotten")) {
        QVERIFY(!qh::test::loginSampleUser().isEmpty());
        for (const QString &route : {QStringLiteral("LVB&a=stop"), QStringLiteral("LVB&a=live")})
            server().setFault(route, Fault::errorCode(int(QSNReplyEnvelope::kNeedLogin), QStringLiteral("请先登录")));
    }
    const int alerts = AlertView::shownCount();
    QSignalSpy done(RunningAtService::instance(), &RunningAtService::leftoverDone);
    RunningAtService::instance()->stopLeftovers();
    QVERIFY(leftoverDone(done, id, false));
    QCOMPARE(stored(), QStringList{id});
    QCOMPARE(AlertView::shownCount(), alerts);
    // The forgotten session was asked with, and refused; the others ask nothing.
    const int asked = who == QLatin1String("forgotten") ? 1 : 0;
    QCOMPARE(server().requests(QStringLiteral("LVB&a=stop")).size(), answered ? asked : 0);
    QCOMPARE(server().requests(QStringLiteral("LVB&a=live")).size(), answered ? 0 : asked);
    server().clearFaults();
    QVERIFY2(atService(channelid).startsWith(QLatin1String("1:")), qPrintable(atService(channelid)));

    // A later start, its user logged in.
    AppUserInformation::logout();
    QVERIFY(!qh::test::loginSampleUser().isEmpty());
    done.clear();
    RunningAtService::instance()->stopLeftovers();
    if (!answered) {
        QTRY_VERIFY_WITH_TIMEOUT(asking(), qh::test::kClaimMs);
        QVERIFY(asking()->pressButton(QStringLiteral("结束直播")));
    }
    QVERIFY(leftoverDone(done, id, true));
    QVERIFY2(atService(channelid).startsWith(QLatin1String("0:")), qPrintable(atService(channelid)));
    QVERIFY(stored().isEmpty());
}

void TestLeftBroadcasts::unansweredCreateIsAskedAbout_data()
{
    QTest::addColumn<bool>("stop");
    QTest::newRow("保留") << false;
    QTest::newRow("结束直播") << true;
}

// The create's answer never came, and the service made its channel: the
// next start names it (its title and when it was made) and stops it only
// when the user says so. Either way the record goes.
void TestLeftBroadcasts::unansweredCreateIsAskedAbout()
{
    QFETCH(bool, stop);
    QVERIFY(!qh::test::loginSampleUser().isEmpty());
    const QString id = leftCreate(kTitle);
    const QString channelid = madeAtService(kTitle);
    QVERIFY(!channelid.isEmpty());
    const qint64 made = atService(channelid).mid(2).toLongLong();
    QVERIFY(made > 0);

    QVERIFY(nextStart());
    QVERIFY(!qh::test::loginSampleUser().isEmpty());
    QSignalSpy done(RunningAtService::instance(), &RunningAtService::leftoverDone);
    RunningAtService::instance()->stopLeftovers();
    QTRY_VERIFY_WITH_TIMEOUT(asking(), qh::test::kClaimMs);
    AlertView *alert = asking();
    QVERIFY2(alert->message().contains(kTitle), qPrintable(alert->message()));
    const QString when = QDateTime::fromSecsSinceEpoch(made).toString(QStringLiteral("M月d日 HH:mm"));
    QVERIFY2(alert->message().contains(when), qPrintable(alert->message()));
    QCOMPARE(alert->buttonTitles(), (QStringList{QStringLiteral("保留"), QStringLiteral("结束直播")}));
    // Asked once the list was read: nothing was stopped before the answer.
    QVERIFY(stopsAsked().isEmpty());
    QVERIFY(done.isEmpty());
    qh::test::saveScreen(m_window, QStringLiteral("left_broadcast_asked"));
    QVERIFY(alert->pressButton(stop ? 1 : 0));
    QVERIFY(leftoverDone(done, id, true));
    QCOMPARE(stopsAsked(), stop ? QStringList{channelid} : QStringList());
    QVERIFY2(atService(channelid).startsWith(stop ? QLatin1String("0:") : QLatin1String("1:")),
             qPrintable(atService(channelid)));
    QVERIFY(stored().isEmpty());
    QCOMPARE(askingShown(), 0);
}

// The create's answer was lost; the same user then starts a broadcast of
// the same title on another device. The next start asks about each, one
// at a time, and the other device's goes on unless the user stops it.
void TestLeftBroadcasts::sameTitleOnASecondDeviceIsNeverStoppedUnasked()
{
    QVERIFY(!qh::test::loginSampleUser().isEmpty());
    const QString id = leftCreate(kTitle);
    const QString own = madeAtService(kTitle);
    const QString other = madeAtService(kTitle);
    const QString unrelated = madeAtService(QStringLiteral("别的直播"));
    QVERIFY(!own.isEmpty() && !other.isEmpty() && !unrelated.isEmpty());

    QVERIFY(nextStart());
    QVERIFY(!qh::test::loginSampleUser().isEmpty());
    const int alerts = AlertView::shownCount();
    QSignalSpy done(RunningAtService::instance(), &RunningAtService::leftoverDone);
    RunningAtService::instance()->stopLeftovers();
    // The older first.
    QTRY_VERIFY_WITH_TIMEOUT(asking(), qh::test::kClaimMs);
    QVERIFY(stopsAsked().isEmpty());
    QVERIFY(asking()->pressButton(QStringLiteral("结束直播")));
    QTRY_COMPARE_WITH_TIMEOUT(stopsAsked(), QStringList{own}, qh::test::kClaimMs);
    // Then the other, once the first is answered.
    QTRY_VERIFY_WITH_TIMEOUT(asking(), qh::test::kClaimMs);
    QCOMPARE(AlertView::shownCount(), alerts + 2);
    QVERIFY(asking()->pressButton(QStringLiteral("保留")));
    QVERIFY(leftoverDone(done, id, true));
    QCOMPARE(stopsAsked(), QStringList{own});
    QVERIFY(atService(own).startsWith(QLatin1String("0:")));
    QVERIFY(atService(other).startsWith(QLatin1String("1:")));
    QVERIFY(atService(unrelated).startsWith(QLatin1String("1:")));
    QCOMPARE(AlertView::shownCount(), alerts + 2);
}

// On one device: a create whose answer was lost (its channel made), then
// another try, answered, on air at the quit. The next start settles them
// one at a time: the first asks about its own channel only, not the one
// the second record holds; the second stops its channel once, unasked.
void TestLeftBroadcasts::recordsAreSettledOneAtATime()
{
    QVERIFY(!qh::test::loginSampleUser().isEmpty());
    const QString lost = leftCreate(kTitle);
    const QString lostChannel = madeAtService(kTitle);
    const QString onAirChannel = madeAtService(kTitle);
    QVERIFY(!lostChannel.isEmpty() && !onAirChannel.isEmpty());
    const QString answered = leftCreate(kTitle, onAirChannel);

    QVERIFY(nextStart());
    QVERIFY(!qh::test::loginSampleUser().isEmpty());
    const int alerts = AlertView::shownCount();
    QSignalSpy done(RunningAtService::instance(), &RunningAtService::leftoverDone);
    RunningAtService::instance()->stopLeftovers();
    QTRY_VERIFY_WITH_TIMEOUT(asking(), qh::test::kClaimMs);
    // The second waits its turn.
    QVERIFY(stopsAsked().isEmpty());
    QVERIFY(done.isEmpty());
    QVERIFY(asking()->pressButton(QStringLiteral("结束直播")));
    QVERIFY(leftoverDone(done, lost, true));
    QVERIFY(leftoverDone(done, answered, true));
    QCOMPARE(stopsAsked(), (QStringList{lostChannel, onAirChannel}));
    QVERIFY(atService(lostChannel).startsWith(QLatin1String("0:")));
    QVERIFY(atService(onAirChannel).startsWith(QLatin1String("0:")));
    QCOMPARE(AlertView::shownCount(), alerts + 1);
    QVERIFY(stored().isEmpty());
}

// An earlier run's create was never answered, and nothing came of it; this
// run starts a broadcast of the same title, whose create is still out when
// the earlier record is looked at. The channel this run's page goes on air
// with is not asked about, nor stopped.
void TestLeftBroadcasts::channelOfThePageOnScreenIsLeftAlone()
{
    qh::test::RtmpServer rtmp;
    QVERIFY2(rtmp.isReady(), qPrintable(rtmp.problem()));
    server().setRtmpBase(rtmp.pushBase());
    QVERIFY(!qh::test::loginSampleUser().isEmpty());
    const QString id = leftCreate(kTitle);

    QVERIFY(nextStart());
    QVERIFY(!qh::test::loginSampleUser().isEmpty());
    server().setFault(QStringLiteral("LVB&a=create"), Fault::hold());
    auto *page = new QSNStartLiveViewController;
    m_stack->topPage()->presentPage(page, false);
    page->startView()->liveTitleField->setText(kTitle);
    QTest::mouseClick(page->startView()->startPlayBtn, Qt::LeftButton);
    // The service has made the channel; the answer is held.
    QTRY_COMPARE_WITH_TIMEOUT(server().requests(QStringLiteral("LVB&a=create")).size(), 1, qh::test::kClaimMs);
    const int alerts = AlertView::shownCount();
    QSignalSpy done(RunningAtService::instance(), &RunningAtService::leftoverDone);
    RunningAtService::instance()->stopLeftovers();
    // The list has been read while the create is out: only the create's
    // reply is in flight.
    QNetworkAccessManager *manager = QSNHttp::manager();
    QTRY_VERIFY_WITH_TIMEOUT(server().requests(QStringLiteral("LVB&a=live")).size() == 1
                                 && manager->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly).size() == 1,
                             qh::test::kClaimMs);
    QCoreApplication::processEvents();
    QCOMPARE(AlertView::shownCount(), alerts);
    QVERIFY(done.isEmpty());

    QCOMPARE(server().releaseHeld(QStringLiteral("LVB&a=create")), 1);
    QTRY_COMPARE_WITH_TIMEOUT(page->state(), QSNStartLiveViewController::State::Live, qh::test::kClaimMs);
    QVERIFY(leftoverDone(done, id, true));
    QCOMPARE(AlertView::shownCount(), alerts);
    QVERIFY(stopsAsked().isEmpty());
    QCOMPARE(page->state(), QSNStartLiveViewController::State::Live);
    QVERIFY(atService(page->model()->channelid).startsWith(QLatin1String("1:")));
    // The page's own record stays while it is on air.
    QCOMPARE(stored().size(), 1);
    QVERIFY(stored() != QStringList{id});
    qh::test::saveScreen(m_window, QStringLiteral("left_broadcast_page_on_air"));
    server().clearFaults();
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestLeftBroadcasts test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_leftbroadcasts.moc"
