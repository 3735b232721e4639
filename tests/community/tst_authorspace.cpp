// The author space against the development server: its entries, the
// stretchy header, paging, the pull refresh, follow from the header, and
// unknown authors.

#include "pageparts/rows/qsncirclenotfollwcell.h"
#include "community/communitypages.h"
#include "community/space/qsnexpandheader.h"
#include "community/space/qsnspacemodel.h"
#include "community/space/qsnspaceviewcontroller.h"
#include "core/appuserinformation.h"
#include "pageparts/rows/qsntableviewcell.h"
#include "core/qsnupdatedatas.h"
#include "core/qsnuserdocid.h"
#include "platform/kits/analytics.h"
#include "platform/views/appwindow.h"
#include "platform/views/pageregistry.h"
#include "platform/views/pictures.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/imageloader.h"
#include "platform/widgets/imageview.h"
#include "platform/widgets/progresshud.h"
#include "pageparts/share/qsnshareview.h"
#include "shell/qsnavigationcontroller.h"
#include "shell/qsnnavigationbar.h"
#include "shell/qsnspaceopener.h"
#include "shell/qsntabbarcontroller.h"
#include "shell/shelltestfixture.h"
#include "support/login.h"
#include "support/picturewaits.h"
#include "support/testsupport.h"
#include "support/wheelinput.h"
#include "ui/trkpulltoloadmore.h"
#include "ui/trkpulltorefresh.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using Hud = qh::ProgressHud;

// Drives the author space page inside the app's tab bar shell against the development server. The
// window lives for the whole run, and each test pops back to the root.
class TestAuthorSpace : public QObject, public qh::test::ShellTestFixture
{
    Q_OBJECT

private:
    // Created in initTestCase with the shared tab bar as its root, and deleted in cleanupTestCase
    // before the server stops.
    qh::AppWindow *m_window = nullptr;
    std::shared_ptr<qh::test::RecordingLoginPresenter::State> m_login;

    QSNTabBarController *tabs() { return QSNTabBarController::shareTabBar(); }
    QSNavigationController *stack() { return tabs()->selectedViewController(); }
    // Returns null when the top page is not a space, for example after the unknown-author pop.
    QSNSpaceViewController *topSpace() { return qobject_cast<QSNSpaceViewController *>(stack()->topPage()); }

    // Opens the space of `uid` as feed rows do, and waits for its first reply.
    QSNSpaceViewController *openSpace(const QString &uid)
    {
        // pushSpace returns false when it pushes nothing, and the helper then returns null at
        // once.
        if (!QSNSpaceOpener::pushSpace(uid))
            return nullptr;
        QSNSpaceViewController *space = topSpace();
        // The first reply is in, the push has ended and the header shows it.
        const bool ready = space && QTest::qWaitFor([this, space] {
            // The name label matching the model's nickname shows the header has been filled from
            // the reply. Waiting only for the refresh to end could read the header before its
            // fill.
            return !space->isRefreshing() && !stack()->isTransitioning()
                   && space->header()->headerView()->nameLabel->text() == space->model()->nickname;
        }, 5000);
        // Returns null on the 5000 ms timeout, so the callers' QVERIFY fails there instead of
        // later.
        return ready ? space : nullptr;
    }
    static bool rows(QSNSpaceViewController *space, int count)
    {
        // Waits for an exact row count with no request out, so a page that is still loading fails
        // the check instead of passing it early.
        return QTest::qWaitFor([space, count] { return space->model()->datas.size() == count && !space->isRefreshing(); },
                               5000);
    }
    // A drag of the list ending at `y` (content offset), let go at rest.
    static void dragTo(QSNSpaceViewController *space, qreal y)
    {
        qh::TableView *table = space->tableView();
        const QPointF start(180, 400);
        table->beginDrag(start);
        // dy is how far the finger must move down. From rest at -320, a target of -420 gives dy =
        // 100, covered in ten steps of 10 points.
        const qreal dy = table->contentOffset().y() - y;
        for (int i = 1; i <= 10; ++i)
            table->dragTo(start + QPointF(0, dy * i / 10.0));
        // Ending without speed means any spring back that follows comes from the page, not from
        // momentum.
        table->endDrag(); // let go at rest: no fling
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(startServer());
        // Registers the community pages, which the "by name" entry below creates through the
        // registry.
        registerCommunityPages();
        qh::PageRegistry::instance().registerPage(QSNSpaceViewController::kArticlePageClass, [] {
            auto *p = new qh::Page;
            p->setProperty("docid", QString());
            p->setProperty("statusKey", QString());
            return p;
        });
        m_window = new qh::AppWindow;
        m_window->setRootPage(tabs());
        m_window->makeKeyAndVisible();
        // Waits for exposure, so layout and screenshots work on a real window.
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }
    void cleanupTestCase()
    {
        delete m_window;
        stopServer();
    }
    void init()
    {
        beginTest(false);
        m_login = qh::test::RecordingLoginPresenter::install();
        AppUserInformation::logout();
        Hud::clearHistory();
        qh::Analytics::shared()->reset();
        QSNUpdateDatas::updateManager()->reset();
    }
    void cleanup()
    {
        // Closes any alert, share sheet or HUD a test left showing, so the next test's lastShown
        // and share checks start clean.
        for (qh::AlertView *alert : qh::AlertView::visibleAlerts())
            alert->dismiss();
        if (QSNShareView::shareManager()->isShown())
            QSNShareView::shareManager()->hide();
        Hud::dismissAll();
        // The pages of this test are gone before its profile is.
        QList<QPointer<qh::Page>> pushed;
        // popToRoot returns the pages it removed. Guarded pointers become null once each page is
        // destroyed, which the wait below relies on.
        for (qh::Page *page : stack()->popToRoot(false))
            pushed.append(page);
        QVERIFY(QTest::qWaitFor([&pushed] {
            return std::all_of(pushed.cbegin(), pushed.cend(), [](const QPointer<qh::Page> &p) { return p.isNull(); });
        }, 5000));
        AppUserInformation::logout();
        AppUserInformation::setLoginPresenter(nullptr);
        endTest();
    }

    void opensFromEveryEntry_data()
    {
        QTest::addColumn<QString>("entry");
        // Each row names one way into a space. All three must produce the same first request and
        // page.
        QTest::newRow("feed rows, search and celebrities") << "opener";
        QTest::newRow("article page command") << "by name";
        QTest::newRow("recommended authors") << "grid";
    }
    void opensFromEveryEntry()
    {
        QFETCH(QString, entry);
        const QString uid = QStringLiteral("20002");
        if (entry == QLatin1String("opener")) {
            QVERIFY(QSNSpaceOpener::pushSpace(uid));
        } else if (entry == QLatin1String("by name")) {
            // What the article page's "avatar" command does.
            qh::Page *page = qh::PageRegistry::instance().create(QSNSpaceViewController::kClassName);
            // Creating by class name needs the registration done in initTestCase.
            QVERIFY(page);
            // initWithUID is called through the meta-object system, so it must stay invokable for
            // this entry to work.
            QVERIFY(QMetaObject::invokeMethod(page, "initWithUID", Q_ARG(QString, uid)));
            stack()->pushPage(page, false);
        } else {
            QSNCircleNotFollwCell cell;
            auto record = QSNDefaultResultPtr::create();
            record->initWithDictionary(QVariantMap{{"uid", uid}, {"nickname", "城市观察员"}});
            cell.setDatas({record});
            // Selecting item 0 of a grid that was never shown still pushes the space of that
            // record's uid.
            cell.didSelectItem(cell.collectionView, {0, 0});
        }
        QSNSpaceViewController *space = topSpace();
        QVERIFY(space);
        QCOMPARE(space->uid(), uid);
        // The title is checked only after the nickname arrives, because it comes from the server's
        // reply, not from the grid record.
        QTRY_VERIFY_WITH_TIMEOUT(!space->model()->nickname.isEmpty(), 5000);
        const auto request = server().lastRequest(QStringLiteral("Zone&a=space"));
        QCOMPARE(request->form.value("uid"), uid);
        QCOMPARE(request->form.value("page"), QStringLiteral("1"));
        // Logged out, the space request goes out with an empty token.
        QCOMPARE(request->form.value("token"), QString());
        QCOMPARE(space->title(), QStringLiteral("城市观察员"));
        QCOMPARE(space->customeNavBarView()->title(), QStringLiteral("城市观察员"));
        // The space draws its own bar, customeNavBarView, and hides the stack's navigation bar.
        QVERIFY(stack()->isNavigationBarHidden());
        // Any Author_visit event will do; its position among the logged events is not fixed.
        bool visited = false;
        for (const auto &e : qh::Analytics::shared()->events())
            visited = visited || e.id == QStringLiteral("Author_visit");
        QVERIFY(visited);
    }

    void headerShowsTheAuthorAndPagesTheArticles()
    {
        QSNSpaceViewController *space = openSpace(QStringLiteral("21001"));
        QVERIFY(space);
        QVERIFY(rows(space, 10));
        QSNExpandHeader *header = space->header();
        QTRY_VERIFY_WITH_TIMEOUT(header->isBlurred(), 5000);
        QSNSpaceHeaderView *view = header->headerView();
        QTRY_COMPARE_WITH_TIMEOUT(view->nameLabel->text(), QStringLiteral("山野行者"), 10000);
        // The counts are stored as strings with their unit suffix attached: 25 articles become
        // "25篇".
        QCOMPARE(view->docNumStr, QStringLiteral("25篇"));
        QCOMPARE(view->followNumStr, QStringLiteral("1200次"));
        QCOMPARE(view->praiseNumStr, QStringLiteral("80个"));
        // The count label's text names the Arial font, so it is markup, not the bare number.
        QVERIFY(view->docNum->text().contains(QStringLiteral("Arial")));
        QVERIFY(!view->peopleLabel->isHidden());
        QCOMPARE(view->peopleLabel->text(), QStringLiteral("认证达人"));
        QCOMPARE(view->followBtn->text(), QStringLiteral("+ 关注"));
        // The header sits in the top inset above the rows: a 320-point inset, with the list at
        // rest at offset -320.
        QCOMPARE(space->tableView()->contentInset().top, 320.0);
        QCOMPARE(space->tableView()->contentOffset().y(), -320.0);
        QVERIFY(space->customeNavBarView()->rightButton());
        QVERIFY(qh::test::picturesShown(space));
        qh::test::saveScreen(m_window, QStringLiteral("authorspace_page"));

        // The footer's load-more handler is called directly with the page number to fetch.
        TRKPullToLoadMore *footer = UIScrollViewTRKPullToRefresh::loadMoreView(space->tableView());
        // Page 2 adds 10 rows to make 20. Page 3 adds the last 5 to make 25, the author's article
        // count, and that sets the all-loaded flag.
        footer->actionLoadMoreHandler()(2);
        QVERIFY(rows(space, 20));
        QCOMPARE(server().lastRequest(QStringLiteral("Zone&a=space"))->form.value("page"), QStringLiteral("2"));
        QVERIFY(!footer->isDatasAllLoadFinish());
        footer->actionLoadMoreHandler()(3);
        QVERIFY(rows(space, 25));
        QVERIFY(footer->isDatasAllLoadFinish());
    }

    // The sample world's authors carry the badge's own text, or none: a
    // badge never reads a bare flag such as "0" or "1".
    void sampleAuthorsShowTheirBadge_data()
    {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("badge");
        QTest::newRow("verified") << QStringLiteral("20001") << QStringLiteral("认证达人");
        QTest::newRow("not verified") << QStringLiteral("20002") << QString();
    }
    void sampleAuthorsShowTheirBadge()
    {
        QFETCH(QString, uid);
        QFETCH(QString, badge);
        QSNSpaceViewController *space = openSpace(uid);
        QVERIFY(space);
        QLabel *label = space->header()->headerView()->peopleLabel;
        // The badge label is hidden exactly when there is no badge text.
        QCOMPARE(label->isHidden(), badge.isEmpty());
        if (!badge.isEmpty())
            QCOMPARE(label->text(), badge);
    }

    void pullingTheHeaderRefreshesOnce()
    {
        QSNSpaceViewController *space = openSpace(QStringLiteral("21001"));
        QVERIFY(space);
        QVERIFY(rows(space, 10));
        QTRY_VERIFY_WITH_TIMEOUT(space->header()->isBlurred(), 5000);
        // Scrolled up a little the picture stays; pulled 100 points beyond
        // rest it stretches to the top.
        space->tableView()->setContentOffset(QPointF(0, -300));
        // At offset -300 the list is scrolled up 20 points. The picture keeps its 320-point frame
        // at -320 and scrolls with the content.
        QCOMPARE(space->tableView()->contentFrame(space->header()->expandView()), QRectF(0, -320, 375, 320));
        space->tableView()->setContentOffset(QPointF(0, -420));
        // Pulled to -420, the picture's frame grows to 420 points and its top follows the offset,
        // so no gap opens above it.
        QCOMPARE(space->tableView()->contentFrame(space->header()->expandView()), QRectF(0, -420, 375, 420));
        qh::test::saveScreen(m_window, QStringLiteral("authorspace_pulled"));
        space->tableView()->setContentOffset(QPointF(0, -320));

        // Counts the space requests so far, so exactly one more can be expected from the pull.
        const qsizetype before = server().requests(QStringLiteral("Zone&a=space")).size();
        dragTo(space, -420);
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(QStringLiteral("Zone&a=space")).size(), before + 1, 5000);
        QCOMPARE(server().lastRequest(QStringLiteral("Zone&a=space"))->form.value("page"), QStringLiteral("1"));
        // The armed pull refresh clears itself once it fires, so one release sends one request.
        QVERIFY(!space->willPullRefresh()); // fired once
        QVERIFY(rows(space, 10));
        // Waits for the spring back to rest, allowing less than a point of rounding around -320.
        QTRY_VERIFY_WITH_TIMEOUT(space->tableView()->contentOffset().y() <= -319, 10000);
        // A drag that ends scrolled up by 100 points arms nothing: let go
        // at rest, the list is at rest at once, and no request started.
        space->tableView()->setContentOffset(QPointF(0, -220));
        // Starting and ending at -220, the drag moves nothing and stays above the arming distance.
        dragTo(space, -220);
        QVERIFY(!space->willPullRefresh());
        QVERIFY(!space->isRefreshing());

        // Released while a request is in flight: disarmed, nothing more sent
        // when the list has sprung back and the reply is in.
        server().setFault(QStringLiteral("Zone&a=space"), qh::dev::Fault::hold());
        // The expected total counts the earlier pull's request and the request sent just below,
        // and nothing more.
        const qsizetype inFlight = before + 2;
        // replyHandled counts handled replies, so the held reply can be shown to be unprocessed
        // until it is released.
        QSignalSpy handled(space, &QSNSpaceViewController::replyHandled);
        QSignalSpy atRest(space->tableView(), &qh::ScrollView::didEndDecelerating);
        // Starts a page-1 request by hand. It stays out because of the hold.
        space->__requestNetworking(1);
        QVERIFY(space->isRefreshing());
        space->tableView()->setContentOffset(QPointF(0, -320));
        // The same 100-point pull that fired before does not arm while a request is out.
        dragTo(space, -420);
        QVERIFY(!space->willPullRefresh());
        // Waits for the list to settle after the spring back. That is when an armed pull would
        // have sent its request.
        QTRY_VERIFY_WITH_TIMEOUT(atRest.size() >= 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(QStringLiteral("Zone&a=space")).size(), inFlight, 10000);
        // Nothing handled yet: the one held request is still out.
        QCOMPARE(handled.size(), 0);
        QCOMPARE(server().releaseHeld(QStringLiteral("Zone&a=space")), 1);
        QVERIFY(QTest::qWaitFor([&] { return handled.size() == 1; }, 10000));
        // A later page is the mark: when its reply is in, a page-1 request
        // sent before it would be in the server's log too.
        server().setFault(QStringLiteral("Zone&a=space"), qh::dev::Fault());
        // Fault() sets no fault, so the page-2 request is answered normally.
        space->__requestNetworking(2);
        QVERIFY(QTest::qWaitFor([&] { return handled.size() == 2; }, 10000));
        const auto sent = server().requests(QStringLiteral("Zone&a=space"));
        // One request more than in flight, so nothing was sent between the held page 1 and this
        // page 2.
        QCOMPARE(sent.size(), inFlight + 1);
        // The one before last is the held page-1 request. The last is page 2.
        QCOMPARE(sent.at(inFlight - 1).form.value("page"), QStringLiteral("1"));
        QCOMPARE(sent.last().form.value("page"), QStringLiteral("2"));
    }

    void followFromTheHeader()
    {
        const QString token = qh::test::loginSampleUser();
        QVERIFY(!token.isEmpty());
        QSNSpaceViewController *space = openSpace(QStringLiteral("20003"));
        QVERIFY(space);
        QSNSpaceHeaderView *view = space->header()->headerView();
        QTRY_COMPARE_WITH_TIMEOUT(view->nameLabel->text(), QStringLiteral("美食小当家"), 10000);
        // Logged in, a tap follows at once. The button checks itself and changes its text before
        // the server answers.
        QTest::mouseClick(view->followBtn, Qt::LeftButton);
        QVERIFY(view->followBtn->isChecked()); // at once, before the reply
        QCOMPARE(view->followBtn->text(), QStringLiteral("已关注"));
        QTRY_VERIFY_WITH_TIMEOUT(server().lastRequest(QStringLiteral("Zone&a=follow")).has_value(), 5000);
        QCOMPARE(server().lastRequest(QStringLiteral("Zone&a=follow"))->form.value("uid"), QStringLiteral("20003"));
        // The follow flags the update manager, as the author cell's follow does.
        QVERIFY(QSNUpdateDatas::updateManager()->isUpdateDatas());
        // The follow is the last analytics event logged, so it comes after the visit event.
        QCOMPARE(qh::Analytics::shared()->events().last().id, QStringLiteral("Author_follow"));

        // Unfollowing asks first; "取消" keeps the follow.
        QTest::mouseClick(view->followBtn, Qt::LeftButton);
        // When the button is checked, a tap asks first. The message joins the fixed prefix with
        // the author's nickname.
        qh::AlertView *alert = qh::AlertView::lastShown();
        QVERIFY(alert);
        QCOMPARE(alert->message(), QStringLiteral("确定不再关注美食小当家"));
        // "取消" leaves the button checked and sends nothing.
        alert->pressButton(QStringLiteral("取消"));
        QVERIFY(view->followBtn->isChecked());
        QTest::mouseClick(view->followBtn, Qt::LeftButton);
        // "确定" unchecks at once, then sends the unfollow.
        qh::AlertView::lastShown()->pressButton(QStringLiteral("确定"));
        QVERIFY(!view->followBtn->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(server().lastRequest(QStringLiteral("Zone&a=unfollow")).has_value(), 5000);
    }

    // "+ 关注" is there before the author's record: a tap then follows the
    // author the space was opened for (it once sent an empty uid, and the
    // service's "参数错误" was all the user got).
    void followBeforeTheAuthorArrives()
    {
        QVERIFY(!qh::test::loginSampleUser().isEmpty());
        // Holds the space reply, so the author's record has not arrived when the follow is tapped.
        server().setFault(QStringLiteral("Zone&a=space"), qh::dev::Fault::hold());
        QVERIFY(QSNSpaceOpener::pushSpace(QStringLiteral("20003")));
        QSNSpaceViewController *space = topSpace();
        QVERIFY(space);
        QSNSpaceHeaderView *view = space->header()->headerView();
        // The push has ended and the header shows the record it has so far.
        QVERIFY(QTest::qWaitFor([&] { return !stack()->isTransitioning() && view->model(); }, 5000));
        // The space request is still out, and the model has no nickname yet.
        QVERIFY(space->isRefreshing());
        QVERIFY(space->model()->nickname.isEmpty());
        QCOMPARE(view->followBtn->text(), QStringLiteral("+ 关注"));
        qh::test::saveScreen(m_window, QStringLiteral("authorspace_before_the_author"));

        // The tap uses the uid the space was opened with, because the record's uid is not there
        // yet.
        QTest::mouseClick(view->followBtn, Qt::LeftButton);
        QVERIFY(view->followBtn->isChecked());
        // The follow's answer is in when the record takes the state it confirmed.
        QVERIFY(QTest::qWaitFor([&] { return space->model()->hasFollowed(); }, 10000));
        QCOMPARE(server().lastRequest(QStringLiteral("Zone&a=follow"))->form.value("uid"), QStringLiteral("20003"));
        // The space request is still held, so the follow's reply came back first.
        QVERIFY(space->isRefreshing()); // all of it before the author's record
        QVERIFY(space->model()->isFollowed());
        QVERIFY(view->followBtn->isChecked());
        // No error HUD may appear. QVERIFY2 prints the text of any HUD that does.
        for (const Hud::Entry &shown : Hud::history())
            QVERIFY2(shown.kind != Hud::Kind::Error, qPrintable(shown.text));
        // contentFilled marks the header's fill from the author's record, which only arrives after
        // the release.
        QSignalSpy filled(space->header(), &QSNExpandHeader::contentFilled);
        QCOMPARE(server().releaseHeld(QStringLiteral("Zone&a=space")), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!space->isRefreshing(), 10000);
        // The author's record, asked for before the follow, fills the
        // header and leaves the follow as the service confirmed it.
        QTRY_VERIFY_WITH_TIMEOUT(!filled.isEmpty(), 10000);
        QCOMPARE(view->nameLabel->text(), QStringLiteral("美食小当家"));
        // Filling from the record does not undo the follow the service confirmed.
        QVERIFY(space->model()->isFollowed());
        QVERIFY(view->followBtn->isChecked());
    }

    void followWhenLoggedOutGoesOnAfterLogin()
    {
        QSNSpaceViewController *space = openSpace(QStringLiteral("20004"));
        QVERIFY(space);
        QSNSpaceHeaderView *view = space->header()->headerView();
        QTRY_VERIFY_WITH_TIMEOUT(!view->nameLabel->text().isEmpty(), 10000);
        // Logged out, a tap presents the login page and sends nothing. The button stays unchecked.
        QTest::mouseClick(view->followBtn, Qt::LeftButton);
        QCOMPARE(m_login->presented, 1);
        QVERIFY(!view->followBtn->isChecked());
        QVERIFY(!server().lastRequest(QStringLiteral("Zone&a=follow")).has_value());
        QVERIFY(!qh::test::loginSampleUser().isEmpty());
        // The space hands the presenter a block to run after login. Without one, the follow would
        // never resume.
        QVERIFY(m_login->loginBlock);
        m_login->loginBlock();
        // Running the block checks the button at once. The request follows after that.
        QVERIFY(view->followBtn->isChecked());
        // The login page goes, and the space shows again and fills its
        // header anew: the button keeps the follow the service confirmed.
        stack()->pushPage(new qh::Page, false);
        // Pushing and popping a page makes the space disappear and reappear, as it does when the
        // login page goes.
        stack()->popPage(false);
        // The resumed follow's request and its confirmed state arrive after the space shows again.
        QTRY_VERIFY_WITH_TIMEOUT(server().lastRequest(QStringLiteral("Zone&a=follow")).has_value(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(space->model()->isFollowed(), 5000);
        QCOMPARE(view->followBtn->text(), QStringLiteral("已关注"));
        stack()->pushPage(new qh::Page, false);
        stack()->popPage(false);
        // The header's fill is queued, and two event rounds let it run before the button is
        // checked.
        QCoreApplication::processEvents(); // the header's queued fill
        QCoreApplication::processEvents();
        QVERIFY(view->followBtn->isChecked());
        QCOMPARE(view->followBtn->text(), QStringLiteral("已关注"));
        qh::test::saveScreen(m_window, QStringLiteral("authorspace_followed_after_login"));
    }

    void unknownAuthorCloses()
    {
        // Records the stack depth, so the pop after the error can be checked against it.
        const int depth = stack()->count();
        // The unknown uid "nobody" gets an error HUD, and the space is popped back off the stack.
        QVERIFY(QSNSpaceOpener::pushSpace(QStringLiteral("nobody")));
        QTRY_COMPARE_WITH_TIMEOUT(Hud::lastMessage(), QStringLiteral("青禾号不存在"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(stack()->count(), depth, 10000);
        QCOMPARE(Hud::lastKind(), Hud::Kind::Error);
    }

    void lateErrorLeavesTheNextPageAlone()
    {
        server().setFault(QStringLiteral("Zone&a=space"), qh::dev::Fault::hold());
        QVERIFY(QSNSpaceOpener::pushSpace(QStringLiteral("nobody")));
        // Guarded pointers here tell whether the space or the next page was destroyed.
        QPointer<QSNSpaceViewController> space(topSpace());
        QVERIFY(space);
        QPointer<qh::Page> next(new qh::Page);
        // The next page is pushed over the space before the space's reply arrives.
        stack()->pushPage(next, false);
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(QStringLiteral("Zone&a=space")).size(), 1, 10000);
        // Releases the "nobody" reply only after another page is on top.
        QCOMPARE(server().releaseHeld(QStringLiteral("Zone&a=space")), 1);
        QTRY_COMPARE_WITH_TIMEOUT(Hud::lastMessage(), QStringLiteral("青禾号不存在"), 10000);
        // The reply's pop, had it started, would be under way now.
        QTRY_VERIFY_WITH_TIMEOUT(!stack()->isTransitioning(), 5000);
        // The late error shows its HUD, yet it pops nothing: the next page stays on top and the
        // space still exists.
        QVERIFY(next);
        QVERIFY(stack()->topPage() == next);
        QVERIFY(space);
    }

    void transportFailureEndsTheRequest()
    {
        server().setFault(QStringLiteral("Zone&a=space"), qh::dev::Fault::http500());
        QVERIFY(QSNSpaceOpener::pushSpace(QStringLiteral("20001")));
        QSNSpaceViewController *space = topSpace();
        // A 500 ends the refresh and shows an error HUD, but the space stays on the stack. Only
        // the unknown-author reply closes it.
        QTRY_VERIFY_WITH_TIMEOUT(!space->isRefreshing(), 5000);
        QCOMPARE(Hud::lastKind(), Hud::Kind::Error);
        QVERIFY(!Hud::lastMessage().isEmpty());
        QCOMPARE(stack()->topPage(), space);
        // Not JSON is a failure too: said so, and the rows stay.
        server().setFault(QStringLiteral("Zone&a=space"), qh::dev::Fault());
        // Loads the author's 7 rows normally, so the not-JSON failure can be checked to keep them.
        space->__requestNetworking(1);
        QVERIFY(rows(space, 7));
        // The HUD history is cleared after this, so the error kind read below belongs to the
        // not-JSON reply.
        server().setFault(QStringLiteral("Zone&a=space"), qh::dev::Fault::notJson());
        Hud::clearHistory();
        space->__requestNetworking(1);
        QTRY_COMPARE_WITH_TIMEOUT(Hud::lastKind(), Hud::Kind::Error, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!space->isRefreshing(), 5000);
        QCOMPARE(stack()->topPage(), space);
        // The failed reply leaves both the model's rows and the table's rows at 7.
        QCOMPARE(space->model()->datas.size(), 7);
        QCOMPARE(space->tableView()->numberOfRows(0), 7);
    }

    // The counts come from the author; rows of a kind without a feed cell
    // (image styles 2, 5 and 6) take no room, so no blank holes show.
    void countsAndRowsWithoutCells_data()
    {
        // Each row gives the author's uid and the three count strings the header must show for
        // them.
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("docs");
        QTest::addColumn<QString>("reads");
        QTest::addColumn<QString>("praises");
        // The sample author's counts differ from its page sizes, so they come from the author
        // record and not from the rows.
        QTest::newRow("sample author") << QStringLiteral("20001") << QStringLiteral("7篇") << QStringLiteral("9232次")
                                       << QStringLiteral("210个");
        QTest::newRow("circle author") << QStringLiteral("21001") << QStringLiteral("25篇") << QStringLiteral("1200次")
                                       << QStringLiteral("80个");
    }
    void countsAndRowsWithoutCells()
    {
        QFETCH(QString, uid);
        QFETCH(QString, docs);
        QFETCH(QString, reads);
        QFETCH(QString, praises);
        // openSpace already waits for the header fill, yet the counts below are read through QTRY
        // in case they arrive later.
        QSNSpaceViewController *space = openSpace(uid);
        QVERIFY(space);
        QSNSpaceHeaderView *view = space->header()->headerView();
        QTRY_COMPARE_WITH_TIMEOUT(view->docNumStr, docs, 10000);
        QCOMPARE(view->followNumStr, reads);
        QCOMPARE(view->praiseNumStr, praises);
        qh::TableView *table = space->tableView();
        // Every page, by the wheel at the end of the list.
        const int total = docs.chopped(1).toInt();
        // Takes at most five wheel turns and stops once every article is loaded. Each turn waits
        // for its request to end before the next.
        for (int i = 0; i < 5 && space->model()->datas.size() < total; ++i) {
            qh::test::wheelTurn(table, -100);
            QTRY_VERIFY_WITH_TIMEOUT(!space->isRefreshing(), 5000);
        }
        // "25篇" with its last character chopped gives 25, the number of rows expected once every
        // page is in.
        QTRY_COMPARE_WITH_TIMEOUT(int(space->model()->datas.size()), total, 5000);
        // Counts the rows whose kind has no cell name. For author 21001 there must be 5 of them.
        int withoutCell = 0;
        for (int row = 0; row < total; ++row) {
            const QSNDefaultResult *record = space->model()->datas.at(row).data();
            // A kind whose kindName is empty has no feed cell.
            const bool hasCell = !QSNTableViewCell::kindName(QSNTableViewCell::kindOf(record)).isEmpty();
            withoutCell += hasCell ? 0 : 1;
            // Rows without a cell must get zero height, and every other row a positive one.
            QCOMPARE(table->rectForRow(qh::IndexPath(0, row)).height() > 0, hasCell);
        }
        if (uid == QLatin1String("21001"))
            QCOMPARE(withoutCell, 5);
        // Every row in view shows a feed cell.
        for (int y = 0; y < int(table->contentSize().height()); y += 400) {
            // Steps down the content 400 points at a time, so every part of the list comes into
            // view once.
            table->setContentOffset(QPointF(0, y));
            for (const qh::IndexPath &ip : table->indexPathsForVisibleRows())
                QVERIFY(qobject_cast<QSNTableViewCell *>(table->cellForRow(ip)));
        }
        // Scrolled into the list, the strip under the author header lies
        // over no row (it once stuck 320 points down, across a title).
        table->setContentOffset(QPointF(0, 600));
        // The section header may be absent or hidden at this offset. The overlap check runs only
        // when it shows.
        QWidget *strip = table->headerViewForSection(0);
        if (strip && strip->isVisible()) {
            // Both rectangles are mapped into the table's coordinates so they can be compared.
            const QRect stripRect(strip->mapTo(table, QPoint(0, 0)), strip->size());
            for (const qh::IndexPath &ip : table->indexPathsForVisibleRows()) {
                QWidget *cell = table->cellForRow(ip);
                const QRect cellRect(cell->mapTo(table, QPoint(0, 0)), cell->size());
                // The failure message names the row that overlaps.
                QVERIFY2(!stripRect.intersects(cellRect), qPrintable(QStringLiteral("row %1").arg(ip.row)));
            }
        }
        // Waits for the rows' pictures before the screenshot.
        QVERIFY(qh::test::picturesShown(table));
        qh::test::saveScreen(m_window, QStringLiteral("authorspace_rows_%1").arg(uid));
    }

    void emptyFirstPageShowsNoData()
    {
        // A reply with an author but an empty docs list. It shapes the page without using the
        // sample data.
        server().setReply(QStringLiteral("Zone&a=space"),
                          R"({"errcode":0,"data":{"author":{"uid":"7","nickname":"新作者"},"docs":[]}})");
        // The uid "7" only needs to exist in this custom reply.
        QSNSpaceViewController *space = openSpace(QStringLiteral("7"));
        QVERIFY(space);
        QTRY_COMPARE_WITH_TIMEOUT(space->title(), QStringLiteral("新作者"), 10000);
        QVERIFY(space->model()->datas.isEmpty());
        // An empty first page swaps in the load-more view's empty-state view as the table footer.
        QTRY_VERIFY_WITH_TIMEOUT(space->tableView()->tableFooterView()
                                     == UIScrollViewTRKPullToRefresh::loadMoreView(space->tableView())->notDatasView(), 10000);
        QSNSpaceHeaderView *view = space->header()->headerView();
        // With no count fields in the author record, the article count reads "0篇". A missing badge
        // field keeps the badge hidden.
        QTRY_COMPARE_WITH_TIMEOUT(view->docNumStr, QStringLiteral("0篇"), 10000);
        QVERIFY(view->peopleLabel->isHidden());
    }

    void rowTapMarksReadAndOpensTheArticle()
    {
        QSNSpaceViewController *space = openSpace(QStringLiteral("20002"));
        QVERIFY(space);
        QVERIFY(rows(space, 7));
        // Reads the first row's docid, so the read mark and the article page can be checked
        // against it.
        const QString docid = space->model()->datas.first()->docid();
        // Starts unread. The tap marks it read before any page is pushed.
        QVERIFY(QSNUserDocid::userDocidManager()->loadUserDocid(docid).isEmpty());
        space->tableView()->tapRow({0, 0});
        QVERIFY(!QSNUserDocid::userDocidManager()->loadUserDocid(docid).isEmpty());
        // The article page is pushed after the tap returns, so the test waits for it.
        QTRY_VERIFY_WITH_TIMEOUT(stack()->topPage() != space, 10000);
        QCOMPARE(stack()->topPage()->property("docid").toString(), docid);
        QCOMPARE(stack()->topPage()->property("statusKey").toString(), QStringLiteral("statusKey"));
    }

    void summaryOpensTheHeader()
    {
        QSNSpaceViewController *space = openSpace(QStringLiteral("21001"));
        QVERIFY(space);
        QSNExpandHeader *header = space->header();
        // The tap label shows only after the summary arrives, so the test waits for it first.
        QTRY_VERIFY_WITH_TIMEOUT(header->tapLabel() != nullptr, 10000);
        header->tapLabel()->tap();
        // Opening the summary grows the header from 320 to 340 points. The list's inset and rest
        // offset follow it to 340.
        QCOMPARE(header->expandHeight(), 340.0);
        QCOMPARE(space->tableView()->contentOffset().y(), -340.0);
        QCOMPARE(space->tableView()->contentInset().top, 340.0);
        QCOMPARE(header->headerView()->summaryHeight(), 58.0);
        // The tap label is removed once the summary is open.
        QVERIFY(header->tapLabel() == nullptr);
    }

    void shareUsesTheLogoUntilTheIconLoads()
    {
        const QString icon = QStringLiteral("/static/images/share.png");
        // An earlier space asked for the icon already: its load ends first
        // (the download, the decoding, the answer to its view), or this
        // space's load would share it and ask for nothing.
        QVERIFY(qh::test::picturesLanded());
        // Holds the share icon's download, so the share sheet opens while the icon is still
        // loading.
        server().setFault(icon, qh::dev::Fault::hold());
        // Empties the image cache, so this space has to ask the server for the icon again.
        qh::ImageLoader::shared()->clearAll();
        QSNSpaceViewController *space = openSpace(QStringLiteral("20001"));
        QVERIFY(space);
        QTRY_VERIFY_WITH_TIMEOUT(!space->model()->nickname.isEmpty(), 10000);
        // The icon request has arrived and is held. The image is not in yet.
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(icon).size(), 1, 10000);
        space->shareSpace();
        QVERIFY(QSNShareView::shareManager()->isShown());
        const QImage logo = qh::Pictures::image(QStringLiteral("logo250_qs"));
        // Until the icon loads, the share carries the built-in logo image.
        QCOMPARE(QSNShareView::shareManager()->image(), logo);
        QSNShareView::shareManager()->hide();

        // Once the icon is in, the share carries it.
        QCOMPARE(server().releaseHeld(icon), 1);
        // Finds the image view whose URL path is the icon's, then waits for it to stop showing its
        // placeholder.
        qh::ImageView *iconView = nullptr;
        for (qh::ImageView *view : space->findChildren<qh::ImageView *>()) {
            if (view->imageUrl().path() == icon)
                iconView = view;
        }
        QVERIFY(iconView);
        QTRY_VERIFY_WITH_TIMEOUT(!iconView->showsPlaceholder(), 10000);
        // Shares again once the icon is shown. This time the share image is set and is not the
        // logo.
        space->shareSpace();
        QVERIFY(!QSNShareView::shareManager()->image().isNull());
        QVERIFY(QSNShareView::shareManager()->image() != logo);
    }

    void closingEndsTheHeadersObservation()
    {
        QSNSpaceViewController *space = openSpace(QStringLiteral("20001"));
        QVERIFY(space);
        QPointer<QSNExpandHeader> header(space->header());
        // While the space is shown, its header is observing, and popping the space must end that.
        QVERIFY(header->isObserving());
        stack()->popPage(false);
        // A null guarded pointer shows the header was destroyed after the pop, and its observation
        // with it.
        QTRY_VERIFY_WITH_TIMEOUT(header.isNull(), 10000);
    }
};

// QTEST_MAIN provides main. The moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(TestAuthorSpace)
#include "tst_authorspace.moc"
