// The feed cells against the development server: filling, the author-space
// jump, the favourite toggle and its failures, and pictures of each kind.

#include "core/appuserinformation.h"
#include "core/qsnuserdocid.h"
#include "pageparts/rows/qsnhomecells.h"
#include "pageparts/rows/qsntableviewcell.h"
#include "platform/base/clock.h"
#include "platform/views/pictures.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/imageview.h"
#include "platform/widgets/progresshud.h"
#include "shell/qsnspaceopener.h"
#include "shell/shelltestfixture.h"
#include "support/login.h"
#include "support/testsupport.h"
#include "ui/rowkit.h"

#include <QTest>
#include <QVBoxLayout>

namespace {

using qh::test::RecordingLoginPresenter;

// A row of the sample world, as a list would hold it.
QSNDefaultResultPtr row(const QString &base, qint64 style, const QString &flag = QStringLiteral("doc"))
{
    // Builds a sample record from a dictionary, the way the list fills its rows. Its ptime is the
    // clock's current second minus 1800, which is why a fill right afterwards reads "30分钟前". Docid
    // 1001 and uid 20001 are the values the later tests expect in requests and space jumps.
    auto r = QSNDefaultResultPtr::create();
    // The three picture addresses let a test tell which one a cell shows; the default cell takes
    // the last. The counts 1234 and 0 become "阅读 1234" and "0". The start and end days and the
    // place feed the activity cell only.
    r->initWithDictionary(QVariantMap{
        {"docid", "1001"}, {"uid", "20001"}, {"flag", flag}, {"imgstyle", style},
        {"title", "市区地铁三号线今日正式开通运营，全长32公里设站24座"},
        {"summary", "早晚高峰发车间隔4分钟，首班车6点发出，末班车22点30分。"},
        {"author", "清和晚报"}, {"headimgurl", base + "static/images/author.png"},
        {"imglist", QVariantList{base + "static/images/news1.png", base + "static/images/news2.png",
                                 base + "static/images/news3.png"}},
        {"pvcount", 1234}, {"favorcount", 0},
        {"ptime", QString::number(qint64(qh::Clock::instance()->nowSeconds()) - 1800)},
        {"startime", "03-01"}, {"endime", "03-05"}, {"position", "清和市民广场"}});
    return r;
}

// The factory is asked with the identifier "cell" and no table, so it has no cell to reuse and
// builds a new one of the record's kind. The caller owns the result: most tests wrap it in a
// unique_ptr, and pictures() hands it to a layout.
QSNTableViewCell *makeCell(const QSNDefaultResultPtr &record)
{
    return QSNTableViewCell::__initCellWithType(record.get(), QStringLiteral("cell"), nullptr);
}

// Records each call of a cell's block, both the row and the record, in call order. Tests use it to
// check that a block fired once, or not at all, and for which row.
struct Tap
{
    QList<qh::IndexPath> rows;
    QList<QSNDefaultResultPtr> records;
    QSNTableViewCell::IndexPathBlock block()
    {
        // The block captures the Tap by pointer, so the Tap must stay alive while any cell can
        // still call it.
        return [this](const qh::IndexPath &ip, const QSNDefaultResultPtr &r) {
            rows << ip;
            records << r;
        };
    }
};

} // namespace

// Starts the development server once for the run and resets the shell state around each test
// function through the fixture.
class TestFeedCells : public QObject, public qh::test::ShellTestFixture
{
    Q_OBJECT

private:
    // Shared state of the recording login presenter, installed again for each test. It counts how
    // often a login was presented and records the page it was presented from.
    std::shared_ptr<RecordingLoginPresenter::State> m_login;
    // Picture addresses are built by appending relative paths to this base.
    QString m_base;

private Q_SLOTS:
    void initTestCase()
    {
        // If the server cannot start, the test case stops here, before any test function runs.
        QVERIFY(startServer());
        m_base = server().baseUrl();
    }
    void cleanupTestCase() { stopServer(); }
    // Each test starts logged out, with an empty HUD history and no recorded space requests.
    // Assertions that count messages or requests therefore see only their own test's.
    void init()
    {
        beginTest(false);
        m_login = RecordingLoginPresenter::install();
        AppUserInformation::logout();
        qh::ProgressHud::clearHistory();
        QSNSpaceOpener::clearRequests();
    }
    // Logs out and drops the presenter before ending the test, so the next init starts clean.
    // Resetting the screen metrics undoes the size that pictures() sets.
    void cleanup()
    {
        AppUserInformation::logout();
        AppUserInformation::setLoginPresenter(nullptr);
        qh::ScreenMetrics::reset();
        endTest();
    }

    // A doc record with style 4 yields a QSNHomeDefaultCell. The same cell is filled again after
    // each change to the record, to show that every field follows the latest fill.
    void fillsTheRowFromItsRecord()
    {
        auto record = row(m_base, 4);
        record->setFollowed(true);
        std::unique_ptr<QSNTableViewCell> cell(makeCell(record));
        auto *home = qobject_cast<QSNHomeDefaultCell *>(cell.get());
        QVERIFY(home);
        home->setCellData(record, qh::IndexPath(0, 3));
        QCOMPARE(home->indexPath(), qh::IndexPath(0, 3));
        QCOMPARE(home->readNumLabel->text(), QStringLiteral("阅读 1234"));
        QCOMPARE(home->likeNumberLabel->text(), QStringLiteral("0"));
        QCOMPARE(home->nicknameLabel->text(), QStringLiteral("清和晚报"));
        // The record's ptime lies 1800 s before the real clock's now.
        QCOMPARE(home->timeLabel->text(), QStringLiteral("30分钟前"));
        // The record is not favoured, so the star is the plain one.
        QCOMPARE(home->likeButton->imageName(), QStringLiteral("icon40_collection"));
        QCOMPARE(home->imageView->imageUrl(), QUrl(m_base + "static/images/news3.png")); // the last address
        // Followed: the "on" picture and hidden; reused for an author the
        // user does not follow, the button shows again.
        QCOMPARE(home->followButton()->imageName(), QStringLiteral("btn100_add_on"));
        QVERIFY(home->followButton()->isHidden());
        record->setFollowed(false);
        home->setCellData(record, qh::IndexPath(0, 3));
        QCOMPARE(home->followButton()->imageName(), QStringLiteral("btn100_add"));
        QVERIFY(!home->followButton()->isHidden());
        // A list that hides follow buttons (an author's own space) keeps them hidden.
        home->setIsHiddenFollowButton(true);
        home->setCellData(record, qh::IndexPath(0, 3));
        QVERIFY(home->followButton()->isHidden());
        home->setIsHiddenFollowButton(false);
        // Read marks turn the title grey at the next fill.
        QCOMPARE(home->titleLabel->color(), QColor::fromRgbF(0.2, 0.2, 0.2));
        QSNUserDocid::userDocidManager()->saveUserDocid(QStringLiteral("1001"));
        home->setCellData(record, qh::IndexPath(0, 3));
        QCOMPARE(home->titleLabel->color().red(), 132);
        // No pictures: the placeholder stays.
        record->setImglist({});
        // An empty picture list leaves the "pic_default" placeholder in place instead of loading a
        // picture.
        home->setCellData(record, qh::IndexPath(0, 3));
        QCOMPARE(home->imageView->image(), qh::Pictures::image(QStringLiteral("pic_default")));
    }

    // Each row gives an age in seconds and the expected text. The word "date" stands for the
    // publish day formatted as yyyy-MM-dd, which the test computes itself.
    void relativeTimes_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("shown");
        QTest::newRow("three minutes") << qint64(180) << "刚刚";
        // Read as a float the time would step by 128 s and say 4 minutes.
        QTest::newRow("just under four minutes") << qint64(239) << "刚刚";
        QTest::newRow("thirty minutes") << qint64(1800) << "30分钟前";
        QTest::newRow("five hours") << qint64(5 * 3600 + 10) << "5小时前";
        QTest::newRow("two days") << qint64(2 * 86400) << "date";
    }

    void relativeTimes()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, shown);
        // Freezing the clock at a fixed second makes each age exact, however long the test runs.
        // It is unfrozen at the end of the function.
        qh::Clock::instance()->setManual(true, QDateTime::fromSecsSinceEpoch(1'800'000'001));
        auto record = row(m_base, 0);
        // For example, 239 s ago gives a ptime of 1'799'999'762.
        const qint64 when = 1'800'000'001 - secondsAgo;
        record->setPtime(QString::number(when));
        std::unique_ptr<QSNTableViewCell> cell(makeCell(record));
        cell->setCellData(record, qh::IndexPath(0, 0));
        const QString expected = shown == QLatin1String("date")
                                     ? QDateTime::fromSecsSinceEpoch(when).toString(QStringLiteral("yyyy-MM-dd"))
                                     : shown;
        // A doc record with style 0 always makes a QSNHomeNoneImageCell, so the cast is sound.
        QCOMPARE(static_cast<QSNHomeNoneImageCell *>(cell.get())->timeLabel->text(), expected);
        qh::Clock::instance()->setManual(false);
    }

    // A record flagged "act" gets a QSNActivityCell, whose restoration identifier differs from its
    // class name. It has no follow button.
    void activityRow()
    {
        auto record = row(m_base, 4, QStringLiteral("act"));
        std::unique_ptr<QSNTableViewCell> cell(makeCell(record));
        auto *act = qobject_cast<QSNActivityCell *>(cell.get());
        QVERIFY(act);
        QCOMPARE(act->restorationIdentifier(), QStringLiteral("QSNHomeActivityCell"));
        act->setCellData(record, qh::IndexPath(0, 6));
        // The start and end days are joined with " 至 ".
        QCOMPARE(act->hdTimeLabel->text(), QStringLiteral("03-01 至 03-05"));
        QCOMPARE(act->hdAddressLabel->text(), QStringLiteral("清和市民广场"));
        QCOMPARE(act->readNumLabel->text(), QStringLiteral("阅读 1234"));
        QVERIFY(!act->followButton());
        QCOMPARE(act->indexPath(), qh::IndexPath(0, 6));
        // The star is the record's own, also when the cell is reused.
        QCOMPARE(act->likeButton->imageName(), QStringLiteral("icon40_collection"));
        record->setFavored(true);
        act->setCellData(record, qh::IndexPath(0, 6));
        QCOMPARE(act->likeButton->imageName(), QStringLiteral("icon40_collection_on"));
        // A second, unfavoured record fills the same cell, as in reuse, so the filled star must
        // not carry over.
        auto other = row(m_base, 4, QStringLiteral("act"));
        act->setCellData(other, qh::IndexPath(0, 7));
        QCOMPARE(act->likeButton->imageName(), QStringLiteral("icon40_collection"));
    }

    void avatarOpensTheAuthorSpace()
    {
        auto record = row(m_base, 1);
        std::unique_ptr<QSNTableViewCell> cell(makeCell(record));
        cell->resize(375, 220);
        cell->setCellData(record, qh::IndexPath(0, 0));
        cell->show();
        // At (30, 25) in a 375 by 220 cell lies the avatar. The click asks the opener for the
        // record's uid, 20001.
        QWidget *overAvatar = cell->childAt(30, 25);
        QVERIFY(overAvatar);
        QTest::mouseClick(overAvatar, Qt::LeftButton);
        QCOMPARE(QSNSpaceOpener::requests(), QStringList{QStringLiteral("open space 20001")});
        // The author space page hides the jump for its own rows.
        cell->setIsHiddenFollowButton(true);
        QTest::mouseClick(overAvatar, Qt::LeftButton);
        // Once follow buttons are hidden, a second click adds no request, so the count stays at 1.
        QCOMPARE(QSNSpaceOpener::requests().size(), 1);
    }

    // Tapping follow only hands the row and the record to the block. The cell sends no follow
    // request itself; acting on the tap is left to the list.
    void followTapOnlyReportsTheRow()
    {
        auto record = row(m_base, 3);
        std::unique_ptr<QSNTableViewCell> cell(makeCell(record));
        Tap tap;
        cell->setFollwButtonBlock(tap.block());
        cell->setCellData(record, qh::IndexPath(0, 4));
        cell->resize(375, 256);
        cell->show();
        QTest::mouseClick(cell->followButton(), Qt::LeftButton);
        QCOMPARE(tap.rows, QList<qh::IndexPath>{qh::IndexPath(0, 4)});
        QCOMPARE(tap.records.value(0), record);
        QVERIFY(server().requests(QStringLiteral("Zone&a=follow")).isEmpty());
    }

    // An empty fault leaves the route alone. "errcode" makes the server answer with error code 3
    // and the given message, which the HUD must show. The 500 row has no message, so only the
    // error kind is checked.
    void favouriteToggle_data()
    {
        QTest::addColumn<bool>("favored");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("favour") << false << "" << "Favor&a=post" << "收藏成功" << true;
        QTest::newRow("remove the favourite") << true << "" << "Favor&a=cancel" << "已取消收藏" << true;
        QTest::newRow("refused") << false << "errcode" << "Favor&a=post" << "收藏太多了" << false;
        QTest::newRow("not JSON") << false << "notjson" << "Favor&a=post" << "请求失败" << false;
        QTest::newRow("server error") << false << "500" << "Favor&a=post" << "" << false;
    }

    void favouriteToggle()
    {
        QFETCH(bool, favored);
        QFETCH(QString, fault);
        QFETCH(QString, route);
        QFETCH(QString, message);
        QFETCH(bool, succeeds);
        // Tapping the star needs a logged-in user. The token returned here must appear in the
        // request's form.
        const QString token = qh::test::loginSampleUser();
        QVERIFY(!token.isEmpty());
        if (fault == QLatin1String("errcode"))
            server().setFault(route, qh::dev::Fault::errorCode(3, message));
        else if (fault == QLatin1String("notjson"))
            server().setFault(route, qh::dev::Fault::notJson());
        else if (fault == QLatin1String("500"))
            server().setFault(route, qh::dev::Fault::http500());
        auto record = row(m_base, 0);
        record->setFavored(favored);
        std::unique_ptr<QSNTableViewCell> cell(makeCell(record));
        auto *none = static_cast<QSNHomeNoneImageCell *>(cell.get());
        Tap tap;
        cell->setCollectionButtonBlock(tap.block());
        cell->setCellData(record, qh::IndexPath(0, 2));
        cell->resize(375, 174);
        cell->show();
        // Clears the history after setup, so the wait below ends only on the message that the tap
        // produced.
        qh::ProgressHud::clearHistory();
        // The star, or the invisible area at the bottom right.
        QTest::mouseClick(none->likeButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!qh::ProgressHud::history().isEmpty(), 5000);
        const auto request = server().lastRequest(route);
        QVERIFY(request);
        QCOMPARE(request->form.value(QStringLiteral("docid")), QStringLiteral("1001"));
        QCOMPARE(request->form.value(QStringLiteral("token")), token);
        // One tap sends exactly one request, even when the answer fails.
        QCOMPARE(server().requests(route).size(), 1);
        if (succeeds) {
            QCOMPARE(qh::ProgressHud::lastKind(), qh::ProgressHud::Kind::Success);
            QCOMPARE(qh::ProgressHud::lastMessage(), message);
            QCOMPARE(tap.rows, QList<qh::IndexPath>{qh::IndexPath(0, 2)});
            QCOMPARE(tap.records.value(0), record);
            // QTRY is used because the star may change only after the answer has been handled.
            QTRY_COMPARE(none->likeButton->imageName(),
                         favored ? QStringLiteral("icon40_collection") : QStringLiteral("icon40_collection_on"));
        } else {
            QCOMPARE(qh::ProgressHud::lastKind(), qh::ProgressHud::Kind::Error);
            if (!message.isEmpty())
                QCOMPARE(qh::ProgressHud::lastMessage(), message);
            QVERIFY(tap.rows.isEmpty());
            // What the answer deferred to the next turn has run.
            QVERIFY(qh::test::nextTurn());
            QCOMPARE(none->likeButton->imageName(), QStringLiteral("icon40_collection"));
        }
        // The cell never changes the record; the list does through its block.
        QCOMPARE(record->favored(), favored);
    }

    // With no user logged in, the star asks the presenter for a login from the page given to
    // setViewController. It sends nothing and does not call the block.
    void favouriteWhileLoggedOutAsksForALogin()
    {
        auto record = row(m_base, 4);
        std::unique_ptr<QSNTableViewCell> cell(makeCell(record));
        QObject page;
        cell->setViewController(&page);
        Tap tap;
        cell->setCollectionButtonBlock(tap.block());
        cell->setCellData(record, qh::IndexPath(0, 0));
        cell->__collction();
        QCOMPARE(m_login->presented, 1);
        QCOMPARE(m_login->fromPage, &page);
        QVERIFY(qh::test::repliesHandled());
        QVERIFY(server().requests(QStringLiteral("Favor&a=post")).isEmpty());
        QVERIFY(tap.rows.isEmpty());
    }

    // Both an article cell and an activity cell must answer for the row that was tapped.
    void replyAfterReuseBelongsToTheTappedRow_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<qint64>("style");
        QTest::newRow("article") << "doc" << qint64(4);
        QTest::newRow("activity") << "act" << qint64(0);
    }

    void replyAfterReuseBelongsToTheTappedRow()
    {
        QFETCH(QString, flag);
        QFETCH(qint64, style);
        QVERIFY(!qh::test::loginSampleUser().isEmpty());
        // The held route keeps the request unanswered until releaseHeld, which leaves time to
        // reuse the cell.
        server().setFault(QStringLiteral("Favor&a=post"), qh::dev::Fault::hold());
        auto tapped = row(m_base, style, flag);
        auto other = row(m_base, style, flag);
        other->setDocid(QStringLiteral("1002"));
        std::unique_ptr<QSNTableViewCell> cell(makeCell(tapped));
        Tap tap;
        cell->setCollectionButtonBlock(tap.block());
        cell->setCellData(tapped, qh::IndexPath(0, 1));
        cell->__collction();
        // Scrolled: the cell shows another row before the reply is in.
        cell->setCellData(other, qh::IndexPath(0, 9));
        // The request must actually arrive before it is released; the wait allows up to 10 s.
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(QStringLiteral("Favor&a=post")).size(), 1, 10000);
        QCOMPARE(tap.rows.size(), 0);
        // releaseHeld returns how many held requests it let go, here exactly one.
        QCOMPARE(server().releaseHeld(QStringLiteral("Favor&a=post")), 1);
        QTRY_COMPARE_WITH_TIMEOUT(tap.rows.size(), 1, 10000);
        // The block gets row (0, 1) and the tapped record, not row (0, 9), which the cell now
        // shows.
        QCOMPARE(tap.rows.first(), qh::IndexPath(0, 1));
        QCOMPARE(tap.records.first(), tapped);
        // What the answer deferred to the next turn has run.
        QVERIFY(qh::test::nextTurn());
        // The star shows the row the cell holds now, not the tapped one's.
        const auto buttons = cell->findChildren<RowImageButton *>();
        // The other record is not favoured, so no button in the cell may show the filled star.
        for (RowImageButton *b : buttons)
            QVERIFY(b->imageName() != QLatin1String("icon40_collection_on"));
        // The request carried the tapped record's docid; the other record's is 1002.
        QCOMPARE(server().lastRequest(QStringLiteral("Favor&a=post"))->form.value("docid"), QStringLiteral("1001"));
    }

    void pictures_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("375") << 375;
        QTest::newRow("320") << 320;
    }

    void pictures()
    {
        QFETCH(int, width);
        // Screen height is 568 at width 320 and 667 at 375.
        qh::ScreenMetrics::setSize(QSizeF(width, width == 320 ? 568 : 667));
        // The four doc image styles and an activity, each saved as one picture per width.
        const QList<std::pair<QString, qint64>> kinds{{"doc", 4}, {"doc", 3}, {"doc", 1}, {"doc", 0}, {"act", 0}};
        for (const auto &kind : kinds) {
            QWidget strip;
            strip.setFixedWidth(width);
            auto *layout = new QVBoxLayout(&strip);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
            // Each strip holds an unread, unfavoured row and a read, favoured row, so both title
            // greys and both stars appear.
            for (bool read : {false, true}) {
                auto record = row(m_base, kind.second, kind.first);
                record->setDocid(read ? QStringLiteral("read-1") : QStringLiteral("unread-1"));
                record->setFavored(read);
                if (read)
                    QSNUserDocid::userDocidManager()->saveUserDocid(QStringLiteral("read-1"));
                // The cell is not wrapped in a unique_ptr: the layout reparents it into the strip,
                // and it is destroyed with the strip at the end of the loop.
                QSNTableViewCell *cell = makeCell(record);
                const double h = QSNTableViewCell::cellHeightWithCellType(record.get(), width);
                // The computed height is rounded up to whole pixels for the fixed size.
                cell->setFixedSize(width, int(std::ceil(h)));
                // The bool converts to row 0 for unread and row 1 for read.
                cell->setCellData(record, qh::IndexPath(0, read));
                layout->addWidget(cell);
            }
            strip.show();
            QVERIFY(qh::test::picturesShown(&strip));
            // The file name joins the kind's name and the width, for example feedcell_<kind>_320.
            const QString name = QSNTableViewCell::kindName(
                QSNTableViewCell::kindOf(row(m_base, kind.second, kind.first).get()));
            qh::test::saveScreen(&strip, QStringLiteral("feedcell_%1_%2").arg(name).arg(width));
        }
    }
};

// The test class is declared in this .cpp file, so its moc output is included here.
QTEST_MAIN(TestFeedCells)
#include "tst_feedcells.moc"
