// An author's space reached from "首页": a follow or an unfollow that the
// service has taken stays on the header when a slow reply of the space,
// asked for before it, comes in afterwards.

#include "roadfixture.h"

#include "community/space/qsnexpandheader.h"
#include "community/space/qsnspacemodel.h"
#include "community/space/qsnspaceviewcontroller.h"
#include "platform/views/appwindow.h"
#include "platform/views/tableview.h"
#include "platform/base/clock.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/progresshud.h"
#include "support/replywaits.h"
#include "support/waits.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

class TestSpaceFollowRoads : public qh::test::RoadTest
{
    Q_OBJECT

    const QString kAuthor = QStringLiteral("城市观察员");
    const QString kRoute = QStringLiteral("Zone&a=space");
    const QString kFollow = QStringLiteral("+ 关注");
    const QString kFollowing = QStringLiteral("已关注");

    // The author's space from the author row of "首页", showing the author.
    QSNSpaceViewController *openSpace()
    {
        if (!tapTab(QStringLiteral("首页")) || !waitForPage(QStringLiteral("QSNFoundViewController"))
            || !tapText(kAuthor) || !waitForPage(QStringLiteral("QSNSpaceViewController")) || !waitIdle())
            return nullptr;
        if (!QTest::qWaitFor([this] { return inSight(kAuthor); }, 15000) || !waitFor(kFollow, 15000, true))
            return nullptr;
        return qobject_cast<QSNSpaceViewController *>(topPage());
    }
    // Pulls the list down by its rows and lets go: once the list is at rest
    // the space asks for its first page again.
    bool pullToRefresh(QSNSpaceViewController *space)
    {
        const qsizetype asked = server().requests(kRoute).size();
        qh::TableView *table = space->tableView();
        const QPoint from = table->mapTo(window(), QPoint(table->width() / 2, table->height() * 3 / 5));
        drag(from, from + QPoint(0, 160));
        return QTest::qWaitFor([&] { return server().requests(kRoute).size() > asked; }, 15000)
            && server().lastRequest(kRoute)->form.value(QStringLiteral("page")) == QStringLiteral("1");
    }
    // The header's button shows `text`, and not the other state.
    bool headerShows(const QString &text)
    {
        const QString other = text == kFollow ? kFollowing : kFollow;
        return find(text, true) && !find(other, true);
    }

private Q_SLOTS:
    void confirmedFollowOutlivesAnOlderReply_data()
    {
        QTest::addColumn<bool>("unfollow");
        QTest::newRow("follow") << false;
        QTest::newRow("unfollow") << true;
    }
    void confirmedFollowOutlivesAnOlderReply()
    {
        QFETCH(bool, unfollow);
        const QString before = unfollow ? kFollowing : kFollow;
        const QString after = unfollow ? kFollow : kFollowing;
        QVERIFY(logIn());
        QSNSpaceViewController *space = openSpace();
        QVERIFY(space);
        if (unfollow) {
            QVERIFY(tapText(kFollow, 15000, true));
            QTRY_VERIFY_WITH_TIMEOUT(space->model()->isFollowed(), 15000);
            QVERIFY(waitIdle());
        }
        QVERIFY(headerShows(before));

        // The refresh is out and its reply waits at the server: it tells
        // the state from before the tap.
        server().setFault(kRoute, qh::dev::Fault::hold());
        QVERIFY(pullToRefresh(space));
        QVERIFY(tapText(before, 15000, true));
        if (unfollow) {
            QTRY_VERIFY_WITH_TIMEOUT(findButton(QStringLiteral("确定")), 15000);
            QVERIFY(tap(findButton(QStringLiteral("确定"))));
        }
        // The service took it: the author's record holds what it confirmed.
        const QString action = unfollow ? QStringLiteral("Zone&a=unfollow") : QStringLiteral("Zone&a=follow");
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(action).size(), 1, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(space->model()->isFollowed(), !unfollow, 15000);
        QVERIFY(headerShows(after));
        QVERIFY(space->isRefreshing());
        shot(unfollow ? QStringLiteral("space_unfollowed_refresh_held") : QStringLiteral("space_followed_refresh_held"));

        // The older reply arrives and fills the header: it keeps the state.
        QSignalSpy filled(space->header(), &QSNExpandHeader::contentFilled);
        QCOMPARE(server().releaseHeld(kRoute), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!filled.isEmpty(), 15000);
        QVERIFY(!space->isRefreshing());
        QVERIFY(waitIdle());
        QVERIFY2(headerShows(after), qPrintable(after));
        QCOMPARE(space->model()->isFollowed(), !unfollow);
        shot(unfollow ? QStringLiteral("space_unfollowed_after_late_reply")
                      : QStringLiteral("space_followed_after_late_reply"));

        // A reply asked for afterwards says the same.
        server().setFault(kRoute, qh::dev::Fault());
        filled.clear();
        QVERIFY(pullToRefresh(space));
        QTRY_VERIFY_WITH_TIMEOUT(!filled.isEmpty(), 15000);
        QVERIFY(waitIdle());
        QVERIFY(headerShows(after));
    }

    // The follow is still out when the user asks to undo it, and fails
    // while the unfollow alert is open: its message shows over the alert.
    // While it shows it is in front of everything: a tap on the alert's
    // buttons, the keys that answer or close it and the wheel reach
    // neither the alert nor the page. Once the clock has taken the
    // message away, the alert answers as before and has the keys.
    void followFailingUnderTheUnfollowAlert()
    {
        QVERIFY(logIn());
        QSNSpaceViewController *space = openSpace();
        QVERIFY(space);
        QVERIFY(headerShows(kFollow));
        const QString follow = QStringLiteral("Zone&a=follow");
        const QString unfollow = QStringLiteral("Zone&a=unfollow");
        server().setFault(follow, qh::dev::Fault::hold());
        const auto lifted = qScopeGuard([this, follow] { server().setFault(follow, qh::dev::Fault()); });
        QVERIFY(tapText(kFollow, 15000, true));
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(follow).size(), 1, 15000);
        QVERIFY(tapText(kFollowing, 15000, true));
        QTRY_VERIFY_WITH_TIMEOUT(findButton(QStringLiteral("确定")), 15000);
        // Held weakly: an answer ends the alert.
        QPointer<qh::AlertView> alert = qh::AlertView::visibleAlerts().value(0);
        QVERIFY(alert && alert->message().startsWith(QStringLiteral("确定不再关注")));
        QAbstractButton *cancel = nullptr;
        for (QAbstractButton *button : alert->widget()->findChildren<QAbstractButton *>()) {
            if (button->text() == QStringLiteral("取消"))
                cancel = button;
        }
        QVERIFY(cancel);

        // The clock stands still from here: the message stays until it is
        // moved on.
        qh::Clock *clock = qh::Clock::instance();
        clock->setManual(true);
        const auto realClock = qScopeGuard([clock] { clock->setManual(false); });
        QSignalSpy shown(qh::ProgressHud::forWindow(window()), &qh::ProgressHud::shown);
        QCOMPARE(server().failHeld(follow), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 15000);
        QCOMPARE(qh::ProgressHud::currentKind(window()), qh::ProgressHud::Kind::Error);
        const QString message = qh::ProgressHud::lastMessage();
        shot(QStringLiteral("space_follow_failed_over_unfollow_alert"));

        // Each kind of input the user gives while the message shows.
        const qh::AlertView::Record before = qh::AlertView::lastRecord();
        const qreal offset = space->tableView()->contentOffset().y();
        tapAt(centreOf(cancel));
        for (int key : {int(Qt::Key_Space), int(Qt::Key_Return), int(Qt::Key_Escape), int(Qt::Key_Backspace)})
            press(key);
        wheelAt(QPoint(window()->width() / 2, window()->height() * 3 / 4), -3);
        QVERIFY(qh::test::nextTurn());
        QVERIFY2(alert && alert->isVisible(), "input given to the message answered the alert under it");
        QCOMPARE(qh::AlertView::lastRecord().answer, before.answer);
        QCOMPARE(space->tableView()->contentOffset().y(), offset);
        QCOMPARE(topPage(), static_cast<qh::Page *>(space));

        // The message goes with the clock: the alert has the keys again,
        // and Esc closes it without an unfollow.
        clock->advance(qh::ProgressHud::displayDuration(message) + 100);
        QTRY_VERIFY_WITH_TIMEOUT(!qh::ProgressHud::isVisibleNow(window()), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() && alert->widget()->isAncestorOf(QApplication::focusWidget()),
                                 5000);
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(qh::AlertView::visibleAlerts().isEmpty(), 5000);
        QCOMPARE(server().requests(unfollow).size(), 0);
        // The failed follow put the button back as it was.
        QVERIFY(headerShows(kFollow));
        QVERIFY(!space->model()->isFollowed());
    }

    // Follow, unfollow, follow again, the last two out at once: the
    // unfollow's answer must not show "+ 关注" while the follow the user
    // asked for after it is still out, or a tap on it would do nothing.
    void unfollowAnsweredWhileALaterFollowIsOut()
    {
        QVERIFY(logIn());
        QSNSpaceViewController *space = openSpace();
        QVERIFY(space);
        QVERIFY(headerShows(kFollow));
        const QString follow = QStringLiteral("Zone&a=follow");
        const QString unfollow = QStringLiteral("Zone&a=unfollow");
        const auto lifted = qScopeGuard([this, follow, unfollow] {
            server().setFault(follow, qh::dev::Fault());
            server().setFault(unfollow, qh::dev::Fault());
        });
        QVERIFY(tapText(kFollow, 15000, true));
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(follow).size(), 1, 15000);
        QVERIFY(qh::test::repliesHandled());
        QVERIFY(headerShows(kFollowing));

        server().setFault(unfollow, qh::dev::Fault::hold());
        QVERIFY(tapText(kFollowing, 15000, true));
        QTRY_VERIFY_WITH_TIMEOUT(findButton(QStringLiteral("确定")), 15000);
        tapAt(centreOf(findButton(QStringLiteral("确定"))));
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(unfollow).size(), 1, 15000);
        QVERIFY(headerShows(kFollow));

        server().setFault(follow, qh::dev::Fault::hold());
        QVERIFY(tapText(kFollow, 15000, true));
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(follow).size(), 2, 15000);
        QVERIFY(headerShows(kFollowing));

        QCOMPARE(server().releaseHeld(unfollow), 1);
        server().setFault(unfollow, qh::dev::Fault());
        QTRY_VERIFY_WITH_TIMEOUT(!server().requests(unfollow).isEmpty() && space->model() && !space->model()->isFollowed(),
                                 15000);
        QVERIFY(qh::test::nextTurn());
        QVERIFY2(headerShows(kFollowing), "the unfollow's answer showed \"+ 关注\" while the later follow is out");
        shot(QStringLiteral("space_unfollow_answered_under_a_later_follow"));

        QCOMPARE(server().releaseHeld(follow), 1);
        server().setFault(follow, qh::dev::Fault());
        QVERIFY(qh::test::repliesHandled());
        QVERIFY(headerShows(kFollowing));
        QVERIFY(space->model()->isFollowed());
        QCOMPARE(server().requests(follow).size(), 2);
        QCOMPARE(server().requests(unfollow).size(), 1);
    }

    // A reply of the space asked for before the tap arrives while the
    // follow is still out: the header keeps the follow the user asked for,
    // and a second tap asks about an unfollow rather than doing nothing.
    void followStillOutOutlivesAnOlderReply()
    {
        QVERIFY(logIn());
        QSNSpaceViewController *space = openSpace();
        QVERIFY(space);
        QVERIFY(headerShows(kFollow));
        const QString follow = QStringLiteral("Zone&a=follow");
        server().setFault(kRoute, qh::dev::Fault::hold());
        server().setFault(follow, qh::dev::Fault::hold());
        QVERIFY(pullToRefresh(space));
        QVERIFY(tapText(kFollow, 15000, true));
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(follow).size(), 1, 15000);
        QVERIFY(headerShows(kFollowing));

        QSignalSpy filled(space->header(), &QSNExpandHeader::contentFilled);
        QCOMPARE(server().releaseHeld(kRoute), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!filled.isEmpty(), 15000);
        QVERIFY(waitIdle());
        shot(QStringLiteral("space_follow_out_after_older_reply"));
        QVERIFY2(headerShows(kFollowing), "the older reply put the button back");
        QVERIFY(tapText(kFollowing, 15000, true));
        QTRY_VERIFY_WITH_TIMEOUT(findButton(QStringLiteral("确定")), 15000);
        QVERIFY(tap(findButton(QStringLiteral("取消"))));

        QCOMPARE(server().releaseHeld(follow), 1);
        server().setFault(follow, qh::dev::Fault());
        QTRY_VERIFY_WITH_TIMEOUT(space->model()->isFollowed(), 15000);
        QVERIFY(waitIdle());
        QVERIFY(headerShows(kFollowing));
        QCOMPARE(server().requests(follow).size(), 1);
    }

    // The author was followed in this session; their space opens again
    // while its reply is out: the header shows the follow from the start,
    // not "+ 关注" until the record comes.
    void followTakenShowsWhileTheSpaceLoads()
    {
        QVERIFY(logIn());
        QSNSpaceViewController *space = openSpace();
        QVERIFY(space);
        QVERIFY(tapText(kFollow, 15000, true));
        QTRY_VERIFY_WITH_TIMEOUT(space->model()->isFollowed(), 15000);
        QVERIFY(waitIdle());
        QVERIFY(tapBack());
        QVERIFY(waitForPage(QStringLiteral("QSNFoundViewController")));
        QVERIFY(waitIdle());

        server().setFault(kRoute, qh::dev::Fault::hold());
        const auto lifted = qScopeGuard([this] { server().setFault(kRoute, qh::dev::Fault()); });
        const qsizetype asked = server().requests(kRoute).size();
        QVERIFY(tapText(kAuthor));
        QVERIFY(waitForPage(QStringLiteral("QSNSpaceViewController")));
        QTRY_VERIFY_WITH_TIMEOUT(server().requests(kRoute).size() > asked, 15000);
        space = qobject_cast<QSNSpaceViewController *>(topPage());
        QVERIFY(space);
        QVERIFY(space->isRefreshing());
        QVERIFY(waitIdle());
        shot(QStringLiteral("space_followed_while_loading"));
        QVERIFY2(headerShows(kFollowing), "the header shows no follow until the record comes");

        // The record says the same; a tap asks about an unfollow.
        QSignalSpy filled(space->header(), &QSNExpandHeader::contentFilled);
        QCOMPARE(server().releaseHeld(kRoute), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!filled.isEmpty(), 15000);
        QVERIFY(waitIdle());
        QVERIFY(headerShows(kFollowing));
        QVERIFY(tapText(kFollowing, 15000, true));
        QTRY_VERIFY_WITH_TIMEOUT(findButton(QStringLiteral("确定")), 15000);
        QVERIFY(tap(findButton(QStringLiteral("取消"))));
        QVERIFY(server().requests(QStringLiteral("Zone&a=follow")).size() == 1);
    }
};

QTEST_MAIN(TestSpaceFollowRoads)
#include "tst_spacefollow.moc"
