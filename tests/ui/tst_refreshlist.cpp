/*
 * Drives a comment list's pull-to-refresh and load-more cycle against a local dev server.
 * CommentList wires a table view to refresh controls whose handlers post a page request. Its reply
 * handler either replaces or appends rows, then tells the controls whether the load worked and
 * whether the list has reached its end. Each test sets the server's canned reply or fault for the
 * route, makes a gesture, and waits on the reply counter. It then checks the page numbers the
 * server recorded.
 */
#include "listfixture.h"

#include "core/qsnnetworkrequest.h"
#include "platform/base/appconfig.h"
#include "platform/base/clock.h"
#include "platform/views/screenmetrics.h"
#include "support/devserverfixture.h"
#include "support/testsupport.h"
#include "ui/trkloadmore.h"
#include "ui/trkrefresh.h"
#include "ui/uiscrollviewtrkrefresh.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <memory>

using namespace UIScrollViewTRKRefresh;

namespace {

// One key serves for both the request URL and the server's canned replies and recorded requests.
const QString kRoute = QStringLiteral("Comment&a=latest");

// Builds a successful reply with errcode 0, an empty errmsg, and `count` items numbered from
// `first`; pageReply(3, 11) gives items 11, 12 and 13.
QByteArray pageReply(int count, int first)
{
    QJsonArray items;
    for (int i = 0; i < count; ++i)
        items.append(QJsonObject{{QStringLiteral("content"), QStringLiteral("评论 %1").arg(first + i)}});
    return QJsonDocument(QJsonObject{{QStringLiteral("errcode"), 0}, {QStringLiteral("errmsg"), QString()},
                                     {QStringLiteral("data"), items}})
        .toJson(QJsonDocument::Compact);
}

// A list page's request cycle, as the pages run it against the service.
class CommentList : public QObject, public qh::TableViewDataSource
{
public:
    // A reply with fewer items than this ends the list, so three items mark it as fully loaded.
    static constexpr int kPageSize = 10;
    // Owns the table through Qt parenting, so the table is destroyed with this widget.
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    qh::TableView *table = nullptr;
    RowsDelegate tall; // ten rows of 80 fill the screen, so the footer can load
    // Row texts in display order, read by numberOfRows and cellForRow.
    QStringList rows;
    QString errorText;
    // Counts every finished request, whether it succeeded or failed; the tests wait on this value.
    int replies = 0;

    CommentList()
    {
        host->resize(375, 603);
        table = new qh::TableView(host.get());
        table->setGeometry(0, 0, 375, 603);
        table->registerCell(QStringLiteral("cell"), [] { return new qh::TableViewCell(QStringLiteral("cell")); });
        tall.height = 80;
        table->setDelegate(&tall);
        table->setDataSource(this);
        host->show();
        // Both the refresh and the load-more handler go through request with the page the controls
        // chose. The tests show that a request for page 1 follows construction with no gesture.
        configusePullToRefreshAndLoadMoreWithRefreshActionHandler(
            table, [this](long page) { request(page); }, [this](long page) { request(page); });
    }
    ~CommentList() override
    {
        // Members are destroyed after this body runs, so rows and tall are gone before host
        // deletes the table; unhooking here keeps the table from calling into them.
        table->setDataSource(nullptr);
        table->setDelegate(nullptr);
    }

    void request(long page)
    {
        QSNNetworkRequest::requestManager()->POST_N(
            qh::AppConfig::instance().contentUrl(kRoute), {{QStringLiteral("page"), QString::number(page)}},
            [this](QNetworkReply *, const QByteArray &body) {
                ++replies;
                const QJsonObject reply = QJsonDocument::fromJson(body).object();
                // toInt(-1) turns a missing errcode into a failure; a body that is not JSON parses
                // to an empty object and lands here too.
                if (reply.value(QStringLiteral("errcode")).toInt(-1) != 0) {
                    // A missing errmsg takes the fallback text, and an empty one is replaced on
                    // the next line.
                    errorText = reply.value(QStringLiteral("errmsg")).toString(QStringLiteral("数据格式错误"));
                    if (errorText.isEmpty())
                        errorText = QStringLiteral("数据格式错误");
                    // On failure the rows stay untouched and the controls record the failure, so
                    // the next pull asks for the same page.
                    refreshFinishWithIsLoadFinish(table, false, false);
                    return;
                }
                // The tests show that the clearing block runs only for a pull-down refresh; a
                // load-more keeps the old rows and appends to them.
                pullToRefreshOperationBlock(table, [this] { rows.clear(); }, [] { });
                const QJsonArray items = reply.value(QStringLiteral("data")).toArray();
                for (const auto &item : items)
                    rows << item.toObject().value(QStringLiteral("content")).toString();
                // The second flag marks the end when the page came back short, for example 3 items
                // against 10.
                refreshFinishWithIsLoadFinish(table, true, items.size() < kPageSize);
                table->reloadData();
            },
            [this](QNetworkReply *, const QSNNetworkError &error) {
                // Transport failures such as HTTP 500 take this path and count as a reply as well.
                ++replies;
                errorText = QSNNetworkRequest::handleError(error);
                refreshFinishWithIsLoadFinish(table, false, false);
            },
            this);
    }

    int numberOfRows(qh::TableView *, int) override { return int(rows.size()); }
    qh::TableViewCell *cellForRow(qh::TableView *t, const qh::IndexPath &indexPath) override
    {
        auto *cell = t->dequeueReusableCell(QStringLiteral("cell"), indexPath);
        // value() returns an empty string for a row outside the list.
        cell->textLabel()->setText(rows.value(indexPath.row));
        return cell;
    }

    // Places the bottom edge 40 past the end and drags up by 50, pulling the footer into view so a
    // load-more starts.
    void pullPastEnd()
    {
        table->setContentOffset(QPointF(0, table->contentSize().height() - table->height() + 40));
        dragBy(table, -50);
    }
};

} // namespace

class TestRefreshList : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<qh::test::TempProfile> profile;
    std::unique_ptr<qh::test::DevServerFixture> dev;

    // Lists the "page" form field of each recorded request for the route, in the order the
    // requests arrived.
    QStringList pagesAsked() const
    {
        QStringList pages;
        for (const auto &r : dev->server().requests(kRoute))
            pages << r.form.value(QStringLiteral("page"));
        return pages;
    }

    // Moves the manual clock 2000 ms ahead and runs pending events, so the controls finish any
    // timed state before the next gesture.
    static void settle()
    {
        qh::Clock::instance()->advance(2000);
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void initTestCase()
    {
        qh::ScreenMetrics::setSize(QSizeF(375, 667));
        profile = std::make_unique<qh::test::TempProfile>();
        dev = std::make_unique<qh::test::DevServerFixture>();
        QVERIFY(dev->isReady());
        // With the clock manual, timers move only when a test advances them.
        qh::Clock::instance()->setManual(true, QDateTime::fromSecsSinceEpoch(1700000000));
    }
    void init()
    {
        // Clears what the server recorded, so pagesAsked sees only this test's requests.
        dev->server().reset();
    }

    void pagesThroughTheService()
    {
        dev->server().setReply(kRoute, pageReply(10, 1));
        CommentList list;
        // Waits for the request that construction started.
        QTRY_COMPARE(list.replies, 1);
        QCOMPARE(pagesAsked(), QStringList{QStringLiteral("1")});
        QCOMPARE(list.rows.size(), 10);
        settle();
        QVERIFY(!loading(list.table));
        qh::test::saveScreen(list.host.get(), QStringLiteral("refresh_list_page1"));

        // Page 2 holds the rest: the footer says so and stops loading.
        dev->server().setReply(kRoute, pageReply(3, 11));
        list.pullPastEnd();
        QTRY_COMPARE(list.replies, 2);
        QCOMPARE(pagesAsked(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        QCOMPARE(list.rows.size(), 13);
        QCOMPARE(loadMore(list.table)->notice(), TRKLoadMore::NoticeAllLoaded);
        settle();
        // With the list fully loaded, pulling past the end again sends nothing, and the count
        // stays at 2.
        list.pullPastEnd();
        settle();
        QCOMPARE(dev->server().requests(kRoute).size(), 2);

        // A pull-down refresh starts over from page 1 and replaces the rows.
        dev->server().setReply(kRoute, pageReply(10, 100));
        list.table->setContentOffset(QPointF(0, 0));
        // An 80 px drag down from the top triggers the pull-down refresh.
        dragBy(list.table, 80);
        QTRY_COMPARE(list.replies, 3);
        QCOMPARE(pagesAsked().last(), QStringLiteral("1"));
        QCOMPARE(list.rows.first(), QStringLiteral("评论 100"));
        QCOMPARE(list.rows.size(), 10);
    }

    void failedLoadAsksForTheSamePageAgain_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("HTTP 500") << int(qh::dev::FaultKind::Http500);
        QTest::newRow("not JSON") << int(qh::dev::FaultKind::NotJson);
        QTest::newRow("errcode") << int(qh::dev::FaultKind::ErrorCode);
    }
    void failedLoadAsksForTheSamePageAgain()
    {
        QFETCH(int, fault);
        dev->server().setReply(kRoute, pageReply(10, 1));
        CommentList list;
        QTRY_COMPARE(list.replies, 1);
        settle();

        // Faults apply to the route only; the canned reply set earlier stays in place.
        dev->server().setFault(kRoute, qh::dev::Fault(qh::dev::FaultKind(fault)));
        list.pullPastEnd();
        QTRY_COMPARE(list.replies, 2);
        QCOMPARE(loadMore(list.table)->notice(), TRKLoadMore::NoticeFailed);
        QVERIFY(!loading(list.table));
        QVERIFY(!list.errorText.isEmpty());
        QCOMPARE(list.rows.size(), 10); // nothing lost
        qh::test::saveScreen(list.host.get(), QStringLiteral("refresh_list_failed"));

        // With the fault gone, the earlier pageReply(10, 1) is served again, so 10 more rows give
        // 20.
        dev->server().clearFaults();
        list.pullPastEnd();
        QTRY_COMPARE(list.replies, 3);
        // The failed page is asked for again, not skipped.
        QCOMPARE(pagesAsked(), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("2")}));
        QCOMPARE(list.rows.size(), 20);
    }
};

QTEST_MAIN(TestRefreshList)
#include "tst_refreshlist.moc"
