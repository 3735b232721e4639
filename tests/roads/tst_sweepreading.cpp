// The fault sweep over reading and finding: an article opened from the
// feed, the circles, and both searches.

#include "sweep.h"

#include <QAbstractButton>

using qh::test::atHome;
using qh::test::SweepFault;
using qh::test::SweepFixture;
using qh::test::SweepRoute;

namespace {

// The headline the search for "地铁" finds: the search page waits for it, and it must stay in sight
// after a failed search.
const QString kFound = QStringLiteral("市区地铁三号线今日正式开通运营");

// The search page with a keyword typed and its articles found.
void searched(SweepFixture &f)
{
    QVERIFY(f.tapTab(QStringLiteral("关注")));
    QVERIFY(f.waitForPage(QStringLiteral("QSNHomeViewController")));
    QWidget *search = f.findNamed(QStringLiteral("icon50_search"));
    QVERIFY(search);
    QVERIFY(f.tap(search));
    QVERIFY(f.waitForPage(QStringLiteral("QSNSearchViewController")));
    // The search field is found by its placeholder text; Return then sends what was typed.
    QVERIFY(f.tapText(QStringLiteral("搜索文章、青禾号")));
    f.type(QStringLiteral("地铁"));
    f.key(Qt::Key_Return);
    // The request must reach the server's log before the headline is awaited, so the row comes
    // from this search's reply.
    QTRY_VERIFY_WITH_TIMEOUT(f.server().lastRequest(QStringLiteral("Doc&a=search")).has_value(), 15000);
    QVERIFY(f.waitFor(kFound));
}

QList<SweepRoute> routes()
{
    return {
        {QStringLiteral("Doc&a=info"), false, atHome,
         [](SweepFixture &f) {
             // The row may lie below the screen, so it is scrolled into sight before the tap.
             QWidget *row = f.scrollTo(QStringLiteral("本地科技企业发布新一代智能家居平台"));
             QVERIFY(row);
             QVERIFY(f.tap(row));
             QVERIFY(f.waitForPage(QStringLiteral("QSNTextContentsViewController")));
         },
         {}, QStringLiteral("QSNTextContentsViewController")},
        {QStringLiteral("Zone&a=index"), false, atHome,
         [](SweepFixture &f) {
             QWidget *header = f.waitFor(QStringLiteral("自媒体"), 15000, true);
             QVERIFY(header && header->parentWidget());
             // Only the first visible "更多" beside the header is tapped; with none, the page wait
             // below fails.
             for (QAbstractButton *button : header->parentWidget()->findChildren<QAbstractButton *>()) {
                 if (button->text().contains(QStringLiteral("更多")) && button->isVisible()) {
                     QVERIFY(f.tap(button));
                     break;
                 }
             }
             QVERIFY(f.waitForPage(QStringLiteral("QSNCircleViewController")));
         },
         {}, QStringLiteral("QSNCircleViewController"), true},
        // The same keyword searched again: the results found keep showing.
        {.route = QStringLiteral("Doc&a=search"),
         .reach = searched,
         .trigger =
             [](SweepFixture &f) {
                 // The field still holding "地铁" takes the focus again, so Return repeats the same
                 // search.
                 QVERIFY(f.tap(f.findField(QStringLiteral("地铁"))));
                 f.key(Qt::Key_Return);
             },
         .kept = kFound,
         .typed = QStringLiteral("地铁")},
        {.route = QStringLiteral("Zone&a=search"),
         .reach = searched,
         .trigger = [](SweepFixture &f) { QVERIFY(f.tapText(QStringLiteral("青禾号"), 15000, true)); }},
    };
}

} // namespace

class TestSweepReading : public qh::test::SweepTest
{
    Q_OBJECT
public:
    // The base runs each of the routes' cases.
    TestSweepReading()
        : SweepTest(routes)
    {
    }
};

QTEST_MAIN(TestSweepReading)
#include "tst_sweepreading.moc"
