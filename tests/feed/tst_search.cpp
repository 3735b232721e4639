// The search page against the development server: both kinds, paging and
// its ends, refusals, empty pages, late replies and the pager's kept
// positions.
#include "pageparts/rows/qsntableviewcell.h"
#include "feed/search/qsnseachview.h"
#include "feed/search/qsnsearchfieldview.h"
#include "feed/search/qsnsearchmodel.h"
#include "feed/search/qsnsearchviewcontroller.h"

#include "pageparts/rows/qsnauthorcell.h"
#include "core/appuserinformation.h"
#include "core/trkcache.h"
#include "core/trkmodel.h"
#include "platform/base/appconfig.h"
#include "platform/views/appwindow.h"
#include "platform/views/navigationstack.h"
#include "platform/widgets/progresshud.h"
#include "support/cachewaits.h"
#include "support/devserverfixture.h"
#include "support/listwaits.h"
#include "support/pagewindow.h"
#include "support/replywaits.h"
#include "support/testsupport.h"
#include "ui/rowkit.h"
#include "ui/trkpulltoloadmore.h"
#include "ui/trkpulltorefresh.h"
#include "ui/trkrefreshnotdatasview.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>

#include <memory>

using qh::ProgressHud;
using qh::dev::Fault;

namespace {
const QString kDocs = QStringLiteral("Doc&a=search");
const QString kZone = QStringLiteral("Zone&a=search");

QByteArray articlesReply(int count, int first = 0)
{
    QJsonArray rows;
    for (int i = 0; i < count; ++i) {
        const int n = first + i;
        rows.append(QJsonObject{{QStringLiteral("flag"), QStringLiteral("doc")},
                                {QStringLiteral("imgstyle"), 0},
                                {QStringLiteral("docid"), QString::number(5000 + n)},
                                {QStringLiteral("title"), QStringLiteral("测试文章 %1").arg(n + 1)},
                                {QStringLiteral("summary"), QStringLiteral("摘要")},
                                {QStringLiteral("uid"), QStringLiteral("20001")},
                                {QStringLiteral("nickname"), QStringLiteral("清和晚报")},
                                {QStringLiteral("ptime"), QStringLiteral("1700000000")}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("errcode"), 0},
                                     {QStringLiteral("errmsg"), QStringLiteral("成功")},
                                     {QStringLiteral("data"), rows}})
        .toJson(QJsonDocument::Compact);
}

QString memoryEntry(const QString &key)
{
    const std::optional<QByteArray> data = qh::test::cachedData(key, 3000);
    return data ? QString::fromUtf8(*data) : QStringLiteral("<no answer>");
}
} // namespace

class TestSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void bothKindsWithResults();
    void emptyFirstPages();
    void emptyKeywordIsSentAsTyped();
    void pagesAndEnds_data();
    void pagesAndEnds();
    void refusalKeepsTheRowsAndSaysSo();
    void transportFailureKeepsTheList();
    void lateReplyForAnOldKeywordIsDropped();
    void pagerKeepsOffsetsAcrossKinds();
    void followFromAnArticleRowFlipsTheAuthor();

private:
    qh::dev::DevServer &server() { return m_server->server(); }
    QSNSearchViewController *open();
    void submit(QSNSearchViewController *page, const QString &text);
    QSNSeachViewCell *table(QSNSearchViewController *page, int index)
    {
        return page->searchTableView()->visibleCellForIndex(quint64(index));
    }
    void showPage(QSNSearchViewController *page, int index)
    {
        page->searchTableView()->slideTitleView()->viewWithTag(VQOrderListTitleView::TagBase + index)->click();
    }

    std::unique_ptr<qh::test::DevServerFixture> m_server;
    std::unique_ptr<qh::test::TempProfile> m_profile;
    qh::AppWindow *m_window = nullptr;
    qh::NavigationStack *m_stack = nullptr;
};

void TestSearch::initTestCase()
{
    m_server = std::make_unique<qh::test::DevServerFixture>();
    QVERIFY(m_server->isReady());
}

void TestSearch::init()
{
    m_profile = std::make_unique<qh::test::TempProfile>();
    AppUserInformation::logout();
    server().reset();
    ProgressHud::clearHistory();
    m_window = new qh::AppWindow;
    m_stack = qh::test::showStack(m_window);
}

void TestSearch::cleanup()
{
    ProgressHud::dismissAll();
    QVERIFY(qh::test::closeWindow(m_window));
    AppUserInformation::logout();
    m_profile.reset();
}

void TestSearch::cleanupTestCase()
{
    m_server.reset();
}

QSNSearchViewController *TestSearch::open()
{
    auto *page = new QSNSearchViewController;
    m_stack->pushPage(page, false);
    if (!QTest::qWaitFor([page] { return page->searchTableView() && !page->searchTableView()->visibleCells().isEmpty(); }, 5000))
        qWarning("the search page did not build its pager");
    return page;
}

void TestSearch::submit(QSNSearchViewController *page, const QString &text)
{
    page->searchView()->searchField()->setText(text);
    page->searchView()->textFieldShouldReturn(page->searchView()->searchField());
}

void TestSearch::bothKindsWithResults()
{
    // The window is active, as a window manager makes it: the page opens
    // with the keyboard on its field.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QSNSearchViewController *page = open();
    // Before the first submit nothing is asked and the pager waits hidden.
    QVERIFY(page->searchTableView()->isHidden());
    QTRY_VERIFY(page->isAppeared());
    QVERIFY(page->searchView()->searchField()->hasFocus());
    QCOMPARE(server().requests(kDocs).size(), 0);

    submit(page, QStringLiteral("城市"));
    QVERIFY(page->searchTableView()->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->articles().size(), 8, 5000);
    const auto sent = server().lastRequest(kDocs);
    QCOMPARE(sent->form.value(QStringLiteral("keyword")), QStringLiteral("城市"));
    QCOMPARE(sent->form.value(QStringLiteral("page")), QStringLiteral("1"));
    QVERIFY(sent->form.contains(QStringLiteral("token")));
    QSNSeachViewCell *articles = table(page, 0);
    QCOMPARE(articles->numberOfRows(0), 8);
    // Rows of a kind with a feed cell show it (other image styles have none).
    for (int row = 0; row < 2; ++row) { // the rows in view
        const QSNDefaultResultPtr r = page->model()->articles().at(row);
        if (!QSNTableViewCell::kindName(QSNTableViewCell::kindOf(r.data())).isEmpty())
            QTRY_VERIFY(qobject_cast<QSNTableViewCell *>(articles->cellForRow({0, row})));
    }
    QVERIFY(qh::test::listSettled(articles));
    QVERIFY(UIScrollViewTRKPullToRefresh::loadMoreView(articles)->isDatasAllLoadFinish());
    QVERIFY(page->searchNotDatasView()->isHidden());
    QCOMPARE(page->searchTableView()->slideTitleView()->titleColor(0), VQOrderListTitleView::selectedColor());
    qh::test::saveScreen(m_window, QStringLiteral("search_articles"));

    // The accounts page asks once when it comes into view...
    showPage(page, 1);
    QCOMPARE(page->pageIndex(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->persons().size(), 1, 5000);
    QCOMPARE(server().requests(kZone).size(), 1);
    QSNSeachViewCell *accounts = table(page, 1);
    QVERIFY(accounts);
    QTRY_VERIFY(qobject_cast<QSNAuthorCell *>(accounts->cellForRow({0, 0})));
    QCOMPARE(accounts->rectForRow({0, 0}).height(), 70.0);
    QVERIFY(qh::test::listSettled(accounts));
    qh::test::saveScreen(m_window, QStringLiteral("search_accounts"));

    // ...and going back to the articles sends nothing while accounts are listed.
    showPage(page, 0);
    QVERIFY(qh::test::repliesHandled());
    QCOMPARE(server().requests(kDocs).size(), 1);
    QCOMPARE(server().requests(kZone).size(), 1);
    QCOMPARE(table(page, 0)->numberOfRows(0), 8);

    // A submit while the accounts page shows asks for the accounts; the
    // articles page drops the earlier keyword's rows and asks for the new
    // keyword once it comes into view: both follow the current keyword.
    showPage(page, 1);
    submit(page, QStringLiteral("美食"));
    QTRY_COMPARE_WITH_TIMEOUT(server().requests(kZone).size(), 2, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->persons().first()->uid(), QStringLiteral("20003"), 5000);
    QCOMPARE(server().requests(kDocs).size(), 1);
    QCOMPARE(page->model()->articles().size(), 0);
    showPage(page, 0);
    QTRY_COMPARE_WITH_TIMEOUT(server().requests(kDocs).size(), 2, 5000);
    QCOMPARE(server().lastRequest(kDocs)->form.value(QStringLiteral("keyword")), QStringLiteral("美食"));
    QCOMPARE(server().lastRequest(kDocs)->form.value(QStringLiteral("page")), QStringLiteral("1"));
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->articles().size(), 7, 5000); // the sample articles of 美食小当家
}

void TestSearch::emptyFirstPages()
{
    QSNSearchViewController *page = open();
    submit(page, QStringLiteral("没有这个词"));
    QTRY_COMPARE_WITH_TIMEOUT(server().requests(kDocs).size(), 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(page->searchNotDatasView()->isVisible(), 5000);
    QCOMPARE(page->searchNotDatasView()->type(), long(TRKRefreshNotDatasView::NothingFound));
    QCOMPARE(page->searchNotDatasView()->titleLabel()->text(), QStringLiteral("你来到了一片荒芜之地"));
    QCOMPARE(page->searchNotDatasView()->parentWidget(), table(page, 0));
    // The server's "errmsg" of an empty search is never shown.
    QVERIFY(ProgressHud::history().isEmpty() || ProgressHud::lastKind() != ProgressHud::Kind::Error);
    QVERIFY(qh::test::listSettled(table(page, 0)));
    qh::test::saveScreen(m_window, QStringLiteral("search_articles_empty"));

    // The next request of either table hides it first.
    showPage(page, 1);
    QVERIFY(page->searchNotDatasView()->isHidden());
    QTRY_COMPARE_WITH_TIMEOUT(server().requests(kZone).size(), 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(page->searchNotDatasView()->isVisible(), 5000);
    QCOMPARE(page->searchNotDatasView()->parentWidget(), table(page, 1));
    QVERIFY(qh::test::listSettled(table(page, 1)));
    qh::test::saveScreen(m_window, QStringLiteral("search_accounts_empty"));
}

void TestSearch::emptyKeywordIsSentAsTyped()
{
    QSNSearchViewController *page = open();
    submit(page, QString());
    QVERIFY(page->searchTableView()->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(server().requests(kDocs).size(), 1, 5000);
    QCOMPARE(server().lastRequest(kDocs)->form.value(QStringLiteral("keyword")), QString());
    QVERIFY(server().lastRequest(kDocs)->form.contains(QStringLiteral("keyword")));

    // Blanks are not trimmed either.
    submit(page, QStringLiteral(" 城市 "));
    QTRY_COMPARE_WITH_TIMEOUT(server().requests(kDocs).size(), 2, 5000);
    QCOMPARE(server().lastRequest(kDocs)->form.value(QStringLiteral("keyword")), QStringLiteral(" 城市 "));

    // An empty keyword never asks for the other kind when its page shows.
    submit(page, QString());
    QTRY_COMPARE_WITH_TIMEOUT(server().requests(kDocs).size(), 3, 5000);
    showPage(page, 1);
    QVERIFY(qh::test::repliesHandled());
    QCOMPARE(server().requests(kZone).size(), 0);
}

void TestSearch::pagesAndEnds_data()
{
    QTest::addColumn<int>("firstPage");
    QTest::addColumn<int>("secondPage"); // -1: no second page is asked for
    QTest::addColumn<int>("total");

    QTest::newRow("19 rows: one page") << 19 << -1 << 19;
    QTest::newRow("20 rows: a second, empty page") << 20 << 0 << 20;
    QTest::newRow("21 rows: two pages") << 20 << 1 << 21;
}

void TestSearch::pagesAndEnds()
{
    QFETCH(int, firstPage);
    QFETCH(int, secondPage);
    QFETCH(int, total);

    server().setReply(kDocs, articlesReply(firstPage));
    QSNSearchViewController *page = open();
    submit(page, QStringLiteral("测试"));
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->articles().size(), firstPage, 5000);
    QSNSeachViewCell *t = table(page, 0);
    TRKPullToLoadMore *footer = UIScrollViewTRKPullToRefresh::loadMoreView(t);
    QVERIFY(qh::test::listSettled(t));
    QCOMPARE(footer->isDatasAllLoadFinish(), secondPage < 0);

    if (secondPage >= 0) {
        server().setReply(kDocs, articlesReply(secondPage, firstPage));
        // Scrolling to the end asks for the next page.
        t->setContentOffset(t->maximumOffset());
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(kDocs).size(), 2, 5000);
        QCOMPARE(server().lastRequest(kDocs)->form.value(QStringLiteral("page")), QStringLiteral("2"));
        QTRY_VERIFY_WITH_TIMEOUT(footer->isDatasAllLoadFinish(), 5000);
    }
    QCOMPARE(page->model()->articles().size(), total);
    QCOMPARE(t->numberOfRows(0), total);
    QCOMPARE(page->model()->articles().last()->title(), QStringLiteral("测试文章 %1").arg(total));
    // A page after the first with no rows shows no empty view.
    QVERIFY(page->searchNotDatasView()->isHidden());
    QCOMPARE(server().requests(kDocs).size(), secondPage >= 0 ? 2 : 1);
}

void TestSearch::refusalKeepsTheRowsAndSaysSo()
{
    server().setReply(kDocs, articlesReply(20));
    QSNSearchViewController *page = open();
    submit(page, QStringLiteral("测试"));
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->articles().size(), 20, 5000);
    QSNSeachViewCell *t = table(page, 0);
    QVERIFY(qh::test::listSettled(t));

    // A refused pull-down refresh: the rows stay, the service says why, and
    // paging goes on.
    server().setFault(kDocs, Fault::errorCode(1, QStringLiteral("服务繁忙")));
    UIScrollViewTRKPullToRefresh::pullToRefreshView(t)->autoRefresh();
    QTRY_COMPARE_WITH_TIMEOUT(server().requests(kDocs).size(), 2, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(ProgressHud::lastMessage(), QStringLiteral("服务繁忙"), 5000);
    QCOMPARE(ProgressHud::lastKind(), ProgressHud::Kind::Error);
    QVERIFY(qh::test::listSettled(t));
    QCOMPARE(page->model()->articles().size(), 20);
    QCOMPARE(t->numberOfRows(0), 20);
    QVERIFY(!UIScrollViewTRKPullToRefresh::loadMoreView(t)->isDatasAllLoadFinish());
    QVERIFY(page->searchNotDatasView()->isHidden());
    qh::test::saveScreen(m_window, QStringLiteral("search_refused"));

    // A refused load-more keeps them too; a refusal that says nothing gets
    // a text of ours.
    server().setFault(kDocs, Fault::errorCode(1, QStringLiteral(" ")));
    t->setContentOffset(t->maximumOffset());
    QTRY_COMPARE_WITH_TIMEOUT(server().requests(kDocs).size(), 3, 5000);
    QCOMPARE(server().lastRequest(kDocs)->form.value(QStringLiteral("page")), QStringLiteral("2"));
    QVERIFY(qh::test::listSettled(t));
    QCOMPARE(ProgressHud::lastMessage(), QStringLiteral("请求失败"));
    QCOMPARE(page->model()->articles().size(), 20);
    QVERIFY(!UIScrollViewTRKPullToRefresh::loadMoreView(t)->isDatasAllLoadFinish());

    // Refused for another keyword: the earlier keyword's rows go, as they
    // answer nothing asked now.
    submit(page, QStringLiteral("别的"));
    QTRY_COMPARE_WITH_TIMEOUT(server().requests(kDocs).size(), 4, 5000);
    QVERIFY(qh::test::listSettled(t));
    QCOMPARE(page->model()->articles().size(), 0);
    QCOMPARE(t->numberOfRows(0), 0);
}

void TestSearch::transportFailureKeepsTheList()
{
    server().setReply(kDocs, articlesReply(20));
    QSNSearchViewController *page = open();
    submit(page, QStringLiteral("测试"));
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->articles().size(), 20, 5000);
    QSNSeachViewCell *t = table(page, 0);
    QVERIFY(qh::test::listSettled(t));

    server().setFault(kDocs, Fault::notJson());
    t->setContentOffset(t->maximumOffset());
    QTRY_COMPARE_WITH_TIMEOUT(ProgressHud::lastMessage(), QStringLiteral("请求失败"), 5000);
    QCOMPARE(ProgressHud::lastKind(), ProgressHud::Kind::Error);
    QCOMPARE(page->model()->articles().size(), 20);
    // The footer is free again: the same page is asked for on the next drag
    // onto the end (coming back onto it in the same motion asks nothing).
    server().clearFaults();
    server().setReply(kDocs, articlesReply(3, 20));
    QTRY_VERIFY_WITH_TIMEOUT(!UIScrollViewTRKPullToRefresh::loadMoreView(t)->isLoading(), 5000);
    t->setContentOffset(t->maximumOffset() - QPointF(0, 100));
    t->setContentOffset(t->maximumOffset());
    QVERIFY(qh::test::repliesHandled());
    QCOMPARE(server().requests(kDocs).size(), 2);
    t->setContentOffset(t->maximumOffset() - QPointF(0, 100));
    const QPointF from(100, 300);
    t->beginDrag(from);
    t->dragTo(from - QPointF(0, 60));
    t->dragTo(from - QPointF(0, 120));
    t->endDrag({});
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->articles().size(), 23, 5000);
    QCOMPARE(server().lastRequest(kDocs)->form.value(QStringLiteral("page")), QStringLiteral("2"));
}

void TestSearch::lateReplyForAnOldKeywordIsDropped()
{
    QSNSearchViewController *page = open();
    server().setFault(kDocs, Fault::hold());
    submit(page, QStringLiteral("清和"));
    QTRY_COMPARE_WITH_TIMEOUT(server().requests(kDocs).size(), 1, 10000);
    submit(page, QStringLiteral("美食"));
    QTRY_COMPARE_WITH_TIMEOUT(server().requests(kDocs).size(), 2, 10000);
    QVERIFY(server().releaseNewestHeld(kDocs));
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->articles().size(), 7, 10000);
    // The old keyword's reply comes in afterwards and changes nothing.
    QCOMPARE(server().releaseHeld(kDocs), 1);
    QVERIFY(qh::test::repliesHandled());
    QCOMPARE(page->model()->articles().size(), 7);
    for (const QSNDefaultResultPtr &r : page->model()->articles())
        QCOMPARE(r->uid(), QStringLiteral("20003"));
    QCOMPARE(table(page, 0)->numberOfRows(0), 7);
    QVERIFY(!UIScrollViewTRKPullToRefresh::loadMoreView(table(page, 0))->isLoading());
}

void TestSearch::pagerKeepsOffsetsAcrossKinds()
{
    server().setReply(kDocs, articlesReply(20));
    QSNSearchViewController *page = open();
    submit(page, QStringLiteral("测试"));
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->articles().size(), 20, 5000);
    QSNSeachView *pager = page->searchTableView();
    QSNSeachViewCell *articles = table(page, 0);
    QVERIFY(qh::test::listSettled(articles));
    // At rest on page 0 both pages have tables.
    QCOMPARE(pager->visibleCells().size(), 2);
    articles->setContentOffset(QPointF(0, 150));

    showPage(page, 1);
    QCOMPARE(pager->mainScrollview()->contentOffset().x(), pager->mainScrollview()->width());
    QCOMPARE(pager->slideTitleView()->titleColor(1), VQOrderListTitleView::selectedColor());
    QCOMPARE(pager->slideTitleView()->titleColor(0), VQOrderListTitleView::normalColor());
    // Page 0 was set aside with its position kept as text.
    QVERIFY(!pager->isVisibleCellForIndex(0));
    QCOMPARE(memoryEntry(QStringLiteral("0")), QStringLiteral("{0, 150}"));

    showPage(page, 0);
    QSNSeachViewCell *again = table(page, 0);
    QVERIFY(again);
    QTRY_COMPARE_WITH_TIMEOUT(again->contentOffset().y(), 150.0, 10000);
    QCOMPARE(again->numberOfRows(0), 20);

    // A reload forgets every kept position.
    pager->reloadData();
    QCOMPARE(memoryEntry(QStringLiteral("0")), QString());

    QPointF point;
    QVERIFY(QSNSeachView::pointFromString(QStringLiteral("{12.5, -3}"), &point));
    QCOMPARE(point, QPointF(12.5, -3));
    QVERIFY(!QSNSeachView::pointFromString(QStringLiteral("{nan, 1}"), &point));
    QVERIFY(!QSNSeachView::pointFromString(QStringLiteral("12, 3"), &point));
}

void TestSearch::followFromAnArticleRowFlipsTheAuthor()
{
    QSNSearchViewController *page = open();
    // Logged in through the account service as the sample user.
    {
        auto done = std::make_shared<bool>(false);
        auto reply = std::make_shared<QVariant>();
        TRKModel model;
        model.GET(qh::AppConfig::instance().accountUrl(QStringLiteral("home/login")),
                  {{QStringLiteral("username"), QStringLiteral("13800000000")},
                   {QStringLiteral("passwd"), QStringLiteral("123456")}},
                  [done, reply](const QVariant &r) {
                      *reply = r;
                      *done = true;
                  },
                  [done](const QString &) { *done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(*done, 5000);
        AppUserInformation::shareUserInformation()->appStoredUserInformation(reply->toMap().value(QStringLiteral("data")));
        QVERIFY(AppUserInformation::isLogin());
    }
    submit(page, QStringLiteral("清和"));
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->articles().size(), 7, 5000);
    for (const QSNDefaultResultPtr &r : page->model()->articles())
        QVERIFY(!r->followed());
    QVERIFY(qh::test::listSettled(table(page, 0)));
    auto *cell = qobject_cast<QSNTableViewCell *>(table(page, 0)->cellForRow({0, 0}));
    QVERIFY(cell);
    QVERIFY(cell->followButton());
    cell->followButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(server().requests(QStringLiteral("Zone&a=follow")).size(), 1, 5000);
    QCOMPARE(server().lastRequest(QStringLiteral("Zone&a=follow"))->form.value(QStringLiteral("uid")),
             QStringLiteral("20001"));
    QTRY_VERIFY_WITH_TIMEOUT(page->model()->articles().at(3)->followed(), 5000);
    for (const QSNDefaultResultPtr &r : page->model()->articles())
        QVERIFY(r->followed());
    // The pager was rebuilt: new tables, showing the new state.
    QVERIFY(table(page, 0));
    QCOMPARE(table(page, 0)->numberOfRows(0), 7);
}

QTEST_MAIN(TestSearch)
#include "tst_search.moc"
