// The author row with its follow request, the header's follow button, and
// the grid of recommended authors, against the development server.

#include "pageparts/rows/qsnauthorcell.h"
#include "pageparts/rows/qsncirclenotfollwcell.h"
#include "core/appuserinformation.h"
#include "core/qsnupdatedatas.h"
#include "platform/views/pictures.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/imageview.h"
#include "platform/widgets/progresshud.h"
#include "shell/qsnspaceopener.h"
#include "shell/shelltestfixture.h"
#include "support/login.h"
#include "support/testsupport.h"
#include "ui/rowkit.h"

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

using qh::test::RecordingLoginPresenter;

// Builds one author record through initWithDictionary. An empty `base` leaves `headimgurl` empty,
// and the cell then shows its placeholder avatar (see fillsTheRow). Otherwise the path is appended
// to `base` as is, so `base` must end in a slash. `followed` defaults to false, which sends a tap
// straight to a follow request instead of the unfollow question.
QSNDefaultResultPtr authorRecord(const QString &base, const QString &uid, const QString &name, bool followed = false)
{
    auto r = QSNDefaultResultPtr::create();
    r->initWithDictionary(QVariantMap{{"uid", uid}, {"nickname", name}, {"profile", "本地新闻,每日更新"},
                                      {"headimgurl", base.isEmpty() ? QString() : base + "static/images/author.png"},
                                      {"followed", followed}});
    return r;
}

} // namespace

// Tests the author cell and the recommended-author grid. ShellTestFixture supplies the development
// server that the follow and unfollow routes reach, along with beginTest and endTest.
class TestAuthorCells : public QObject, public qh::test::ShellTestFixture
{
    Q_OBJECT

private:
    // Holds the recording login presenter's counters. init installs a new presenter before each
    // test, so `presented` starts at zero every time.
    std::shared_ptr<RecordingLoginPresenter::State> m_login;
    // The server's base URL, read once after the server starts. authorRecord uses it to build
    // avatar addresses the server can answer.
    QString m_base;

    // A logged-in author cell in a shown window, its block counted.
    struct Row
    {
        // Owns the cell through Qt parenting, so deleting the Row deletes the cell. The cell's
        // view controller is this window, and the login presenter reports it as `fromPage`.
        QWidget window;
        QSNAuthorCell *cell = nullptr;
        int blockRuns = 0;
    };
    // Row lives on the heap behind a unique_ptr, so its address stays fixed when the pointer is
    // moved out. That keeps the raw `r` captured by the block valid for as long as the caller
    // holds the row. With `withBlock` false, no block is set at all.
    std::unique_ptr<Row> shownRow(bool followed, bool withBlock = true)
    {
        auto row = std::make_unique<Row>();
        row->window.resize(375, 200);
        row->cell = new QSNAuthorCell(QStringLiteral("QSNAuthorCell"), &row->window);
        row->cell->setGeometry(0, 0, 375, 70);
        row->cell->setViewController(&row->window);
        if (withBlock)
            row->cell->setAuthorFollowButtonClickBlock([r = row.get()] { ++r->blockRuns; });
        // The uid "20001" is what the request tests check in the follow request's form. `followed`
        // decides whether a tap follows at once or asks first.
        row->cell->setCell(authorRecord(m_base, QStringLiteral("20001"), QStringLiteral("清和晚报"), followed));
        row->window.show();
        return row;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A failed QVERIFY here ends the whole run, because no test can reach its routes without
        // the server.
        QVERIFY(startServer());
        m_base = server().baseUrl();
    }
    void cleanupTestCase() { stopServer(); }
    void init()
    {
        beginTest(false);
        // Each test starts logged out, with an empty update manager, HUD history and opener log.
        // This lets the counts and "isEmpty" checks below start from nothing.
        m_login = RecordingLoginPresenter::install();
        AppUserInformation::logout();
        QSNUpdateDatas::updateManager()->reset();
        qh::ProgressHud::clearHistory();
        QSNSpaceOpener::clearRequests();
    }
    void cleanup()
    {
        // Dismisses any alert a test left open, for example an unfollow question that was never
        // answered, so the next test's lastShown is its own.
        for (qh::AlertView *alert : qh::AlertView::visibleAlerts())
            alert->dismiss();
        AppUserInformation::logout();
        // Detaches the recording presenter so no later code reaches a state object the next init
        // replaces.
        AppUserInformation::setLoginPresenter(nullptr);
        // gridHeight and recommendedAuthors set the screen size, and this puts it back for the
        // tests that follow.
        qh::ScreenMetrics::reset();
        endTest();
    }

    void fillsTheRow()
    {
        // A bare cell with no window and no server base: its avatar must be the built-in
        // placeholder, because the record carries no image address.
        QSNAuthorCell cell;
        cell.setCell(authorRecord(QString(), QStringLiteral("7"), QStringLiteral("青禾号"), true));
        QCOMPARE(cell.nameLabel->text(), QStringLiteral("青禾号"));
        QCOMPARE(cell.descLabel->text(), QStringLiteral("本地新闻,每日更新"));
        QCOMPARE(cell.followButton->imageName(), QStringLiteral("btn130_add_on"));
        QCOMPARE(cell.avatarView->image(), qh::Pictures::image(QStringLiteral("icon140_velto")));
        // The same record with `followed` false switches the button's image name from the "_on"
        // form to the plain one and leaves its title empty.
        cell.setCell(authorRecord(QString(), QStringLiteral("7"), QStringLiteral("青禾号"), false));
        QCOMPARE(cell.followButton->imageName(), QStringLiteral("btn130_add"));
        QVERIFY(cell.followButton->text().isEmpty());
    }

    void followAtOnceAndRunTheBlock()
    {
        // The token returned by the login is the one the follow request must carry in its form.
        const QString token = qh::test::loginSampleUser();
        QVERIFY(!token.isEmpty());
        auto row = shownRow(false);
        const int alertsBefore = qh::AlertView::shownCount();
        // A tap on an author who is not followed sends the follow at once. The block runs when the
        // reply comes back, so the test waits up to 5000 ms for it.
        QTest::mouseClick(row->cell->followButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(row->blockRuns, 1, 5000);
        QCOMPARE(qh::AlertView::shownCount(), alertsBefore); // no question before a follow
        const auto request = server().lastRequest(QStringLiteral("Zone&a=follow"));
        QVERIFY(request);
        QCOMPARE(request->form.value(QStringLiteral("uid")), QStringLiteral("20001"));
        QCOMPARE(request->form.value(QStringLiteral("token")), token);
        // A successful follow flags the shared update manager with the author's uid, so other
        // pages can refresh.
        QVERIFY(QSNUpdateDatas::updateManager()->isUpdateDatas());
        QCOMPARE(QSNUpdateDatas::updateManager()->uid(), QStringLiteral("20001"));
        // The cell leaves the record to its page; a second follow of the same
        // author is still answered without an error.
        QVERIFY(!row->cell->result()->followed());
        // The record still reads not followed, so this second tap takes the follow path again. The
        // server answers without an error, so no HUD entry appears.
        QTest::mouseClick(row->cell->followButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(row->blockRuns, 2, 5000);
        QVERIFY(qh::ProgressHud::history().isEmpty());
    }

    void unfollowAsksFirst_data()
    {
        // Each row pairs the alert button to press with the number of unfollow requests, and block
        // runs, that should follow.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("requests");
        QTest::newRow("取消") << "取消" << 0;
        QTest::newRow("确定") << "确定" << 1;
    }

    void unfollowAsksFirst()
    {
        QFETCH(QString, answer);
        QFETCH(int, requests);
        QVERIFY(!qh::test::loginSampleUser().isEmpty());
        // With `followed` true, a tap opens the question instead of sending anything. The message
        // joins the fixed prefix with the record's nickname.
        auto row = shownRow(true);
        QTest::mouseClick(row->cell->followButton, Qt::LeftButton);
        qh::AlertView *alert = qh::AlertView::lastShown();
        QVERIFY(alert && alert->isVisible());
        QCOMPARE(alert->title(), QStringLiteral("温馨提示"));
        QCOMPARE(alert->message(), QStringLiteral("确定不再关注清和晚报"));
        QCOMPARE(alert->buttonTitles(), (QStringList{QStringLiteral("取消"), QStringLiteral("确定")}));
        // Saves a screenshot once, in the "确定" row, while the question is still on screen.
        if (requests)
            qh::test::saveScreen(&row->window, QStringLiteral("authorcell_unfollow_question"));
        alert->pressButton(answer);
        // A "取消" answer waits for zero runs, which QTRY accepts at once. repliesHandled then makes
        // sure no reply was still on its way.
        QTRY_COMPARE_WITH_TIMEOUT(row->blockRuns, requests, 5000);
        QVERIFY(qh::test::repliesHandled());
        QCOMPARE(server().requests(QStringLiteral("Zone&a=unfollow")).size(), requests);
        // Neither answer may take the follow route: unfollowing only ever uses Zone&a=unfollow.
        QVERIFY(server().requests(QStringLiteral("Zone&a=follow")).isEmpty());
    }

    void failedRequests_data()
    {
        // `fault` picks how the server spoils the follow route. `shown` is the exact text the
        // error HUD must carry.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("shown");
        // With an error code, the reply's own errmsg is what the user sees, so the expected text
        // is also the fault's message.
        QTest::newRow("refused") << "errcode" << "你已被对方拉黑";
        QTest::newRow("not JSON") << "notjson" << "请求失败";
        // A code that is a list is no success, as for every other reply.
        QTest::newRow("code a list") << "listcode" << "关注失败";
        // The transport's own words: the user hears the follow did not go.
        QTest::newRow("server error") << "500" << "错误:\n请求失败：服务器内部错误 (500)";
    }

    void failedRequests()
    {
        QFETCH(QString, fault);
        QFETCH(QString, shown);
        QVERIFY(!qh::test::loginSampleUser().isEmpty());
        const QString route = QStringLiteral("Zone&a=follow");
        // The fault names are matched by their data strings. Any name not listed falls through to
        // the HTTP 500 fault.
        if (fault == QLatin1String("errcode"))
            server().setFault(route, qh::dev::Fault::errorCode(1, shown));
        else if (fault == QLatin1String("notjson"))
            server().setFault(route, qh::dev::Fault::notJson());
        else if (fault == QLatin1String("listcode"))
            server().setReply(route, QByteArray(R"({"errcode": [1], "errmsg": "关注失败"})"));
        else
            server().setFault(route, qh::dev::Fault::http500());
        auto row = shownRow(false);
        // Clears the history after the row is built, so only the request's HUD entry is counted.
        qh::ProgressHud::clearHistory();
        // Calls the cell's send directly, skipping the button and the question. On a record that
        // is not followed it takes the follow route.
        row->cell->_cancelFollow();
        // Waits for the request to reach the server first, then for the HUD. The error HUD only
        // appears once the reply has been handled.
        QTRY_VERIFY_WITH_TIMEOUT(server().lastRequest(route).has_value(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!qh::ProgressHud::history().isEmpty(), 5000);
        QCOMPARE(qh::ProgressHud::lastKind(), qh::ProgressHud::Kind::Error);
        QCOMPARE(qh::ProgressHud::lastMessage(), shown);
        // A failure never runs the block and leaves the button's image in its not-followed form.
        QCOMPARE(row->blockRuns, 0);
        QCOMPARE(row->cell->followButton->imageName(), QStringLiteral("btn130_add"));
    }

    // The button is off while its request is out, but an answer to the
    // unfollow question that comes late reaches the row past it: the row's
    // record of requests out keeps that second send from going.
    void aSecondSendWhileTheFirstIsOutGoesNowhere()
    {
        QVERIFY(!qh::test::loginSampleUser().isEmpty());
        const QString route = QStringLiteral("Zone&a=follow");
        // Holds the reply on the server, so the first request stays out while the second send is
        // tried.
        server().setFault(route, qh::dev::Fault::hold());
        auto row = shownRow(false);
        row->cell->_cancelFollow();
        // Once the first request has arrived, the button is off until its reply.
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(route).size(), 1, 5000);
        QVERIFY(!row->cell->followButton->isEnabled());
        // A direct call gets past the disabled button, just as a late answer to the question
        // would.
        row->cell->_cancelFollow();
        // releaseHeld returns how many requests were held. A count of 1 shows the second send
        // never reached the server.
        QCOMPARE(server().releaseHeld(route), 1);
        server().clearFaults();
        // Every reply, a second send's included, is in once this holds.
        QVERIFY(qh::test::repliesHandled());
        // The block ran once for the one reply, and the button came back on when that reply was
        // handled.
        QCOMPARE(row->blockRuns, 1);
        QVERIFY(row->cell->followButton->isEnabled());
        QCOMPARE(server().requests(route).size(), 1);
    }

    void loggedOutOpensTheLoginPageOnly()
    {
        // No login in this test, since init logs out.
        auto row = shownRow(false);
        QTest::mouseClick(row->cell->followButton, Qt::LeftButton);
        // A tap while logged out presents the login page once, from the cell's view controller,
        // which here is the row's window.
        QCOMPARE(m_login->presented, 1);
        QCOMPARE(m_login->fromPage, &row->window);
        // A completed login does not resume the tap.
        QVERIFY(!qh::test::loginSampleUser().isEmpty());
        // The presenter may not have been given a block. Either way, no follow may be sent
        // afterwards.
        if (m_login->loginBlock)
            m_login->loginBlock();
        QVERIFY(qh::test::repliesHandled());
        QVERIFY(server().requests(QStringLiteral("Zone&a=follow")).isEmpty());
        QCOMPARE(row->blockRuns, 0);
    }

    void withoutABlockASuccessChangesNothing()
    {
        QVERIFY(!qh::test::loginSampleUser().isEmpty());
        // `withBlock` false: the cell is given no follow block at all.
        auto row = shownRow(false, false);
        row->cell->_cancelFollow();
        QTRY_VERIFY_WITH_TIMEOUT(server().lastRequest(QStringLiteral("Zone&a=follow")).has_value(), 5000);
        QVERIFY(qh::test::repliesHandled());
        // With no block set, a successful reply leaves the button's image and the HUD history as
        // they were.
        QCOMPARE(row->cell->followButton->imageName(), QStringLiteral("btn130_add"));
        QVERIFY(qh::ProgressHud::history().isEmpty());
    }

    void headerButtonFlipsBeforeTheReply()
    {
        QVERIFY(!qh::test::loginSampleUser().isEmpty());
        // Holds the unfollow reply, so the button's state can be checked before any answer.
        server().setFault(QStringLiteral("Zone&a=unfollow"), qh::dev::Fault::hold());
        QPushButton button;
        button.setCheckable(true);
        button.setChecked(true);
        // setGZRequest flips the checkable button itself on each call. Across these two calls it
        // sends one follow and one unfollow.
        QSNgzRequest::setGZRequest(&button, QStringLiteral("20002"));
        QVERIFY(!button.isChecked()); // before any reply
        QSNgzRequest::setGZRequest(&button, QStringLiteral("20002"));
        QVERIFY(button.isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(server().lastRequest(QStringLiteral("Zone&a=follow")).has_value(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(server().lastRequest(QStringLiteral("Zone&a=unfollow")).has_value(), 5000);
        QCOMPARE(server().lastRequest(QStringLiteral("Zone&a=unfollow"))->form.value("uid"), QStringLiteral("20002"));
        // Releases the one held unfollow. repliesHandled then waits until both replies are in.
        QCOMPARE(server().releaseHeld(QStringLiteral("Zone&a=unfollow")), 1);
        // Both answered: a follow still out would take the next one in.
        QVERIFY(qh::test::repliesHandled());
        // The other request leaves the button alone.
        QSNgzRequest::setMessageRequest(&button, QStringLiteral("20002"));
        // setMessageRequest leaves the checked state alone, yet it sends a second request on the
        // follow route, which the count of 2 shows.
        QVERIFY(button.isChecked());
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(QStringLiteral("Zone&a=follow")).size(), 2, 5000);
    }

    void gridHeight_data()
    {
        // Screen size in points, and the grid height the cell must report for it.
        QTest::addColumn<QSizeF>("screen");
        QTest::addColumn<double>("height");
        QTest::newRow("480") << QSizeF(320, 480) << 240.0;
        QTest::newRow("568") << QSizeF(320, 568) << 240.0;
        // Heights up to 568 stay at 240. A 667-point screen scales it: 240 × 667/568 ≈ 281.83. The
        // sum is done in float and then widened, so the expected value carries float rounding.
        QTest::newRow("667") << QSizeF(375, 667) << double(240.f * (667.f / 568.f));
    }

    void gridHeight()
    {
        QFETCH(QSizeF, screen);
        QFETCH(double, height);
        qh::ScreenMetrics::setSize(screen);
        // QCOMPARE on doubles is fuzzy, so a float-rounded expected value still matches.
        QCOMPARE(QSNCircleNotFollwCell::gridHeight(), height);
        QSNCircleNotFollwCell cell;
        // The view's height is an int: 281.83 rounds to 282, and 240 stays 240.
        QCOMPARE(cell.collectionView->height(), qRound(height));
    }

    void recommendedAuthors_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("375") << 375;
        QTest::newRow("320") << 320;
    }

    void recommendedAuthors()
    {
        QFETCH(int, width);
        // The width decides the screen height too: 320 pairs with 568 and 375 with 667.
        qh::ScreenMetrics::setSize(QSizeF(width, width == 320 ? 568 : 667));
        QWidget window;
        window.setFixedWidth(width);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto *grid = new QSNCircleNotFollwCell;
        // The grid's own height comes from rowHeight, computed from the screen size set just
        // above.
        grid->setFixedSize(width, int(QSNCircleNotFollwCell::rowHeight()));
        QList<QSNDefaultResultPtr> authors;
        // Uids run from 20001 to 20006. Index 4 has an empty name and no base, so it gets no
        // avatar address.
        const QStringList names{"清和晚报", "青禾体育", "城市生活", "美食地图", "", "科技前沿"};
        for (int i = 0; i < names.size(); ++i)
            authors << authorRecord(i == 4 ? QString() : m_base, QString::number(20001 + i), names.at(i));
        grid->setDatas(authors);
        auto *author = new QSNAuthorCell;
        author->setFixedSize(width, int(QSNAuthorCell::kHeight));
        author->setCell(authorRecord(m_base, QStringLiteral("20001"), QStringLiteral("清和晚报")));
        auto *followedAuthor = new QSNAuthorCell;
        followedAuthor->setFixedSize(width, int(QSNAuthorCell::kHeight));
        followedAuthor->setCell(authorRecord(m_base, QStringLiteral("20002"), QStringLiteral("青禾体育"), true));
        layout->addWidget(author);
        layout->addWidget(followedAuthor);
        layout->addWidget(grid);
        window.show();
        // picturesShown waits until the avatars have loaded, so the screenshot and the placeholder
        // check see final images.
        QVERIFY(qh::test::picturesShown(&window));

        // Six authors fill two lines of three.
        QCOMPARE(grid->collectionView->numberOfItems(0), 6);
        // Item i sits in column i % 3 and line i / 3. Each column is width/3 wide, and each line
        // is one column width plus 10 points tall. At width 375, item 4 lies at x 125 and y 135.
        for (int i = 0; i < 6; ++i) {
            const QRectF r = grid->collectionView->rectForItem(qh::IndexPath(0, i));
            QCOMPARE(r.x(), (i % 3) * width / 3.0);
            QCOMPARE(r.y(), (i / 3) * (width / 3.0 + 10));
        }
        // A record without an avatar address shows the placeholder.
        auto *fifth = qobject_cast<QSNCelebrityCollectionCell *>(grid->collectionView->cellForItem(qh::IndexPath(0, 4)));
        // A null result means the item's cell is not a QSNCelebrityCollectionCell, and the checks
        // that follow would have nothing to read.
        QVERIFY(fifth);
        QCOMPARE(fifth->imageView->image(), qh::Pictures::image(QStringLiteral("icon140_velto")));
        // cid is the record's uid: index 4 is 20001 + 4.
        QCOMPARE(fifth->cid(), QStringLiteral("20005"));
        qh::test::saveScreen(&window, QStringLiteral("authorcells_%1").arg(width));

        // Tapping item 2 opens the space of its uid, 20003. QSNSpaceOpener records the request
        // without pushing a page.
        grid->collectionView->tapItem(qh::IndexPath(0, 2));
        QCOMPARE(QSNSpaceOpener::requests(), QStringList{QStringLiteral("open space 20003")});
        // Appending redraws the grid.
        grid->setCellData({authorRecord(m_base, QStringLiteral("20010"), QStringLiteral("新作者"))});
        // setCellData adds to the six records already shown, so the count becomes 7.
        QCOMPARE(grid->collectionView->numberOfItems(0), 7);
    }
};

// The test class is declared in this .cpp, so its moc output has to be included here for Q_OBJECT
// to link.
QTEST_MAIN(TestAuthorCells)
#include "tst_authorcells.moc"
