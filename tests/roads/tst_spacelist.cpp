// An author's space reached from "首页" pages its articles as the other
// lists do: a refresh that fails keeps the rows and the page after them,
// and End while a refresh is out asks for nothing, so no page is skipped
// and none comes twice.

#include "roadfixture.h"
#include "shownrecords.h"

#include "community/space/qsnspacemodel.h"
#include "community/space/qsnspaceviewcontroller.h"
#include "ui/trkpaging.h"
#include "platform/base/clock.h"
#include "platform/views/tableview.h"
#include "platform/widgets/progresshud.h"
#include "support/replywaits.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTest>

class TestSpaceListRoads : public qh::test::RoadTest
{
    Q_OBJECT

    const QString kAuthor = QStringLiteral("城市观察员");
    const QString kRoute = QStringLiteral("Zone&a=space");

    // Page `page` of the author's 25 articles, ten to a page.
    static QByteArray spacePage(int page)
    {
        QJsonArray docs;
        for (int i = (page - 1) * 10; i < qMin(25, page * 10); ++i)
            docs.append(QJsonObject{{QStringLiteral("flag"), QStringLiteral("doc")},
                                    {QStringLiteral("imgstyle"), 0},
                                    {QStringLiteral("docid"), QString::number(5001 + i)},
                                    {QStringLiteral("title"), QStringLiteral("观察笔记 %1").arg(i + 1)},
                                    {QStringLiteral("summary"), QStringLiteral("摘要")},
                                    {QStringLiteral("uid"), QStringLiteral("20002")},
                                    {QStringLiteral("nickname"), QStringLiteral("城市观察员")},
                                    {QStringLiteral("ptime"), QStringLiteral("1700000000")}});
        const QJsonObject author{{QStringLiteral("uid"), QStringLiteral("20002")},
                                 {QStringLiteral("nickname"), QStringLiteral("城市观察员")},
                                 {QStringLiteral("profile"), QStringLiteral("关注城市生活的点点滴滴")},
                                 {QStringLiteral("docnum"), 25}};
        const QJsonObject data{{QStringLiteral("author"), author}, {QStringLiteral("docs"), docs}, {QStringLiteral("docnum"), 25}};
        return QJsonDocument(QJsonObject{{QStringLiteral("errcode"), 0},
                                         {QStringLiteral("errmsg"), QStringLiteral("成功")},
                                         {QStringLiteral("data"), data}})
            .toJson(QJsonDocument::Compact);
    }

    QString pageAsked(qsizetype at) { return server().requests(kRoute).at(at).form.value(QStringLiteral("page")); }

    // The space shows its records (the article rows), each by its id.
    QStringList shown()
    {
        auto *space = qobject_cast<QSNSpaceViewController *>(topPage());
        return space && space->model() ? qh::test::recordKeys(space->model()->datas) : QStringList();
    }

    // The space from the author row of "首页", its first page in.
    QSNSpaceViewController *openSpace()
    {
        server().setReply(kRoute, spacePage(1));
        if (!tapTab(QStringLiteral("首页")) || !waitForPage(QStringLiteral("QSNFoundViewController"))
            || !tapText(kAuthor) || !waitForPage(QStringLiteral("QSNSpaceViewController")))
            return nullptr;
        if (!QTest::qWaitFor([this] { return shown().size() == 10; }, 20000) || !qh::test::repliesHandled() || !waitIdle())
            return nullptr;
        return qobject_cast<QSNSpaceViewController *>(topPage());
    }

    // End at the end of the list; true once the space asked for `page`.
    // The answer waits on the server until then: rows landing while the
    // list is still on its way down would move the end, and the way on to
    // it would ask for the page after.
    bool endAsks(qh::TableView *list, const QString &page)
    {
        const qsizetype asked = server().requests(kRoute).size();
        server().setFault(kRoute, qh::dev::Fault::hold());
        const auto answer = qScopeGuard([this] { server().clearFaults(); });
        if (!toTheEnd(list))
            return false;
        // Reaching the end may have asked already (its request perhaps not
        // yet at the server): End then would ask for nothing more.
        const TRKPaging *paging = TRKPaging::find(list);
        if (server().requests(kRoute).size() == asked && !(paging && paging->pending().isValid()))
            press(Qt::Key_End);
        return QTest::qWaitFor([&] { return server().requests(kRoute).size() > asked; }, 20000)
            && pageAsked(asked) == page;
    }

    // At the top, the wheel pulls the list down and lets go: a refresh.
    bool refreshByWheel(qh::TableView *list)
    {
        press(Qt::Key_Home);
        if (!QTest::qWaitFor([list] { return list->contentOffset().y() <= list->minimumOffset().y() + 0.5
                                             && !list->isDecelerating(); }, 15000))
            return false;
        const qsizetype asked = server().requests(kRoute).size();
        restWheel();
        wheelList(8);
        wheelList(3);
        restWheel();
        return QTest::qWaitFor([&] { return server().requests(kRoute).size() > asked; }, 20000)
            && pageAsked(asked) == QStringLiteral("1");
    }

    // The space with its first two pages shown, its list returned.
    qh::TableView *twoPagesShown()
    {
        QSNSpaceViewController *space = openSpace();
        if (!space || !activate())
            return nullptr;
        qh::TableView *list = space->tableView();
        server().setReply(kRoute, spacePage(2));
        if (!endAsks(list, QStringLiteral("2")) || !QTest::qWaitFor([this] { return shown().size() == 20; }, 20000))
            return nullptr;
        return qh::test::repliesHandled() && waitIdle() ? list : nullptr;
    }

    // How many times `page` was asked for so far.
    int timesAsked(const QString &page)
    {
        int n = 0;
        for (const qh::dev::RecordedRequest &r : server().requests(kRoute))
            n += r.form.value(QStringLiteral("page")) == page;
        return n;
    }

private Q_SLOTS:
    // Three notches at the top, each let go and its refresh over before the
    // next, are one turn of the wheel: one refresh. A later turn, at rest at
    // the top, refreshes again without the list having left its top.
    void aTurnOfTheWheelIsOneRefresh()
    {
        QSNSpaceViewController *space = openSpace();
        QVERIFY(space && activate());
        qh::TableView *list = space->tableView();
        press(Qt::Key_Home);
        QTRY_VERIFY_WITH_TIMEOUT(list->contentOffset().y() <= list->minimumOffset().y() + 0.5 && !list->isDecelerating(),
                                 15000);
        QVERIFY(waitIdle());
        const int before = timesAsked(QStringLiteral("1"));
        auto notch = [&] {
            restWheel();
            wheelList(1);
            restWheel();
        };
        for (int i = 0; i < 3; ++i) {
            notch();
            QTRY_VERIFY_WITH_TIMEOUT(!list->isDragging(), 15000);
            QVERIFY(qh::test::repliesHandled());
            QVERIFY(waitIdle());
        }
        QTRY_COMPARE_WITH_TIMEOUT(list->contentOffset().y(), list->minimumOffset().y(), 15000);
        QVERIFY(qh::test::repliesHandled());

        // Later: the clock moves on past the turn, not the test's time.
        qh::Clock *clock = qh::Clock::instance();
        const auto clockRuns = qScopeGuard([clock] { clock->setManual(false); });
        clock->setManual(true);
        clock->advance(TRKPaging::kWheelTurnMs + 1);
        notch();
        QTRY_VERIFY_WITH_TIMEOUT(timesAsked(QStringLiteral("1")) > before + 1, 20000);
        clock->setManual(false);
        QVERIFY(qh::test::repliesHandled());
        QVERIFY(waitIdle());
        // The later turn's request came after everything the first sent.
        QCOMPARE(timesAsked(QStringLiteral("1")), before + 2);
        QCOMPARE(shown().size(), 10);
    }

    // With page 2 failing, each End at the end asks for it once, not on
    // every frame of the bounce it sets off.
    void eachEndAsksAFailingPageOnce()
    {
        QSNSpaceViewController *space = openSpace();
        QVERIFY(space && activate());
        qh::TableView *list = space->tableView();
        server().setFault(kRoute, qh::dev::Fault::http500());
        QVERIFY(toTheEnd(list));
        QVERIFY(qh::test::repliesHandled());
        QVERIFY(waitIdle());
        const int before = timesAsked(QStringLiteral("2"));
        for (int end = 1; end <= 3; ++end) {
            press(Qt::Key_End);
            QTRY_VERIFY_WITH_TIMEOUT(timesAsked(QStringLiteral("2")) >= before + end, 20000);
            QVERIFY(qh::test::repliesHandled());
            QVERIFY(waitIdle());
            QCOMPARE(timesAsked(QStringLiteral("2")), before + end);
        }
        QCOMPARE(shown().size(), 10);
        shot(QStringLiteral("space_failing_page_asked_once"));
        server().clearFaults();
    }

    // Two pages shown; the wheel's refresh fails: the rows stay, and End
    // asks for the third page, no record twice.
    void failedRefreshPagesOnFromTheRows()
    {
        qh::TableView *list = twoPagesShown();
        QVERIFY2(list, qPrintable(QStringLiteral("%1 rows shown").arg(shown().size())));

        server().setFault(kRoute, qh::dev::Fault::http500());
        const int told = messagesShown();
        QVERIFY(refreshByWheel(list));
        QTRY_VERIFY_WITH_TIMEOUT(messagesShown() > told, 20000);
        QVERIFY(qh::test::repliesHandled());
        QVERIFY(waitIdle());
        QCOMPARE(shown().size(), 20);
        shot(QStringLiteral("space_failed_refresh"));

        server().clearFaults();
        qh::ProgressHud::dismissAll();
        server().setReply(kRoute, spacePage(3));
        QVERIFY(endAsks(list, QStringLiteral("3")));
        QTRY_COMPARE_WITH_TIMEOUT(shown().size(), 25, 20000);
        QVERIFY(qh::test::repliesHandled());
        QVERIFY(waitIdle());
        QCOMPARE(qh::test::twice(shown()), QStringList());
        shot(QStringLiteral("space_paged_after_failed_refresh"));
    }

    // End while the wheel's refresh is still out asks for nothing, and
    // neither does the bounce End set off once the refresh's answer has
    // made the list shorter under it: the clock holds that bounce until
    // the answer is in. Then the list goes on from its first page, page 2
    // next, no page skipped.
    void endWhileARefreshIsOutAsksNothing()
    {
        qh::TableView *list = twoPagesShown();
        QVERIFY2(list, qPrintable(QStringLiteral("%1 rows shown").arg(shown().size())));

        server().setReply(kRoute, spacePage(1));
        server().setFault(kRoute, qh::dev::Fault::hold());
        const qsizetype refreshed = server().requests(kRoute).size();
        QVERIFY(refreshByWheel(list));
        QVERIFY(toTheEnd(list));

        qh::Clock *clock = qh::Clock::instance();
        const auto clockRuns = qScopeGuard([clock] { clock->setManual(false); });
        clock->setManual(true);
        press(Qt::Key_End);
        QVERIFY(list->isDecelerating());
        // The refresh's answer; whatever End sent is answered with it.
        QVERIFY(server().releaseHeld(kRoute) >= 1);
        server().clearFaults();
        QVERIFY(qh::test::repliesHandled());
        QCOMPARE(shown().size(), 10);
        for (int i = 0; i < 400 && list->isDecelerating(); ++i)
            clock->advance(16);
        QVERIFY(!list->isDecelerating());
        clock->setManual(false);
        // A page the bounce asked for is in the log once this holds.
        QVERIFY(qh::test::repliesHandled());
        QCOMPARE(server().requests(kRoute).size(), refreshed + 1);
        QCOMPARE(shown().size(), 10);
        QVERIFY(waitIdle());

        server().setReply(kRoute, spacePage(2));
        QVERIFY(endAsks(list, QStringLiteral("2")));
        QTRY_COMPARE_WITH_TIMEOUT(shown().size(), 20, 20000);
        QVERIFY(qh::test::repliesHandled());
        QCOMPARE(qh::test::twice(shown()), QStringList());
        shot(QStringLiteral("space_paged_after_refresh"));
    }
};

QTEST_MAIN(TestSpaceListRoads)
#include "tst_spacelist.moc"
