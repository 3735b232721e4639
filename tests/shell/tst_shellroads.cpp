// Roads through the shell as a user takes them: the real frame (delegate,
// tab bar, every page registered as the entry point does) against the
// development server, driven by clicks on what the screen shows. Each stop
// is saved as a picture, and what the window shows (its flushed backing
// store) is checked against what its widgets paint now, so a skipped
// repaint shows up as a difference.

#include "app/wiring/appwiring.h"
#include "feed/discovery/qsnfoundviewcontroller.h"
#include "reading/article/qsntextcontentsviewcontroller.h"
#include "pageparts/web/qsnwebview.h"
#include "reading/web/qswebviewcontroller.h"
#include "shell/qsappdelegate.h"
#include "shell/qsnadvertiseview.h"
#include "shell/qsnadvertiseviewcontroller.h"
#include "shell/qsnavigationcontroller.h"
#include "shell/qsntabbarcontroller.h"
#include "shell/qsnwelcomeviewcontroller.h"
#include "shell/timerview.h"
#include "shelltestfixture.h"
#include "support/testsupport.h"
#include "support/webwaits.h"

#include "platform/base/userdefaults.h"
#include "platform/kits/phoneapplication.h"
#include "platform/views/appwindow.h"
#include "platform/views/navigationstack.h"
#include "platform/views/tabbar.h"
#include "platform/views/tableview.h"
#include "platform/widgets/imageview.h"
#include "platform/widgets/webview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>

#include <memory>

using qh::PhoneApplication;

class TestShellRoads : public QObject, private qh::test::ShellTestFixture
{
    Q_OBJECT

    std::unique_ptr<QSAppDelegate> m_delegate;

    qh::AppWindow *window() const { return m_delegate ? m_delegate->window() : nullptr; }
    QSNTabBarController *tabs() const { return QSNTabBarController::shareTabBar(); }
    qh::NavigationStack *stack() const { return tabs()->selectedViewController(); }
    // Lets the clock-driven animations (pushes, pops, the countdown) end.
    void settle() { qh::Clock::instance()->advance(700); }

    void launchFrame()
    {
        qh::UserDefaults::standard()->setValue(QSNWelcomeViewController::kFristStartKey,
                                               QSNWelcomeViewController::kFristStartKey);
        m_delegate = std::make_unique<QSAppDelegate>();
        PhoneApplication::sharedApplication()->setDelegate(m_delegate.get());
        QVERIFY(PhoneApplication::sharedApplication()->launch({}));
        QVERIFY(window());
        QVERIFY(QTest::qWaitForWindowExposed(window()));
    }

    void endRun()
    {
        if (window()) {
            window()->setRootPage(nullptr);
            delete window();
        }
        m_delegate.reset();
        delete QSNAdvertiseViewController::initAdvertise();
        QSNAdvertiseViewController::releaseShared();
        delete QSNWelcomeViewController::firstStartManager();
        QSNWelcomeViewController::releaseShared();
        timerView::releaseShared();
    }

    // Clicks the middle of what a bar item shows; a pair of buttons (the
    // web pages' back / close) by the one asked for.
    static void clickBarItem(QWidget *item, int button = 0)
    {
        QVERIFY(item);
        QWidget *target = item;
        QList<QAbstractButton *> buttons = item->findChildren<QAbstractButton *>();
        buttons.removeIf([](const QAbstractButton *b) { return !b->isVisible(); });
        if (!buttons.isEmpty() && !qobject_cast<QAbstractButton *>(item))
            target = buttons.at(qMin(button, int(buttons.size()) - 1));
        QVERIFY(target->isVisible());
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    }

    void clickTab(int index)
    {
        qh::TabBar *bar = tabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->itemRect(index).center());
        settle();
    }

    // What the window shows equals what its widgets paint now: nothing
    // left over from pages gone by, nothing missing.
    void verifyScreenIsCurrent(const QString &name)
    {
        QImage shown;
        QImage painted;
        const auto stale = [&] {
            QApplication::processEvents();
            shown = window()->screen()->grabWindow(window()->winId()).toImage().convertToFormat(QImage::Format_RGB32);
            painted = window()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            if (shown.size() != painted.size())
                return -1;
            int differing = 0;
            for (int y = 0; y < shown.height(); ++y) {
                const auto *a = reinterpret_cast<const QRgb *>(shown.constScanLine(y));
                const auto *b = reinterpret_cast<const QRgb *>(painted.constScanLine(y));
                for (int x = 0; x < shown.width(); ++x)
                    differing += a[x] != b[x];
            }
            return differing;
        };
        // Pictures still arriving repaint on their own. What came of the
        // wait is in `differing`, read below.
        int differing = stale();
        (void)QTest::qWaitFor([&] { return (differing = stale()) <= 0; }, 15000);
        qh::test::saveScreen(window(), name);
        if (differing < 0)
            QSKIP("this platform does not give back what a window shows");
        if (differing > 0)
            shown.save(qh::test::saveScreen(window(), name + QStringLiteral("_painted"))
                           .replace(QStringLiteral("_painted.png"), QStringLiteral("_shown.png")));
        const QString what = QStringLiteral("%1: %2 pixels on screen are stale").arg(name).arg(differing);
        QVERIFY2(differing == 0, qPrintable(what));
    }

    static QByteArray advertWithLink(const QString &base, const QString &link)
    {
        return QStringLiteral(R"({"errcode": 0, "errmsg": "", "ads": [{"id": "9", "docid": "", "link": "%1",
                               "imgurl": "%2static/images/ad_l.png", "mimgurl": "%2static/images/ad_m.png",
                               "simgurl": "%2static/images/ad_s.png", "show_time": 5,
                               "menushare": 1, "nativepay": 0, "jsbridge": 1}]})")
            .arg(link, base)
            .toUtf8();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(startServer());
        wireApp();
    }
    void init() { beginTest(); }
    void cleanup()
    {
        endRun();
        endTest();
    }
    void cleanupTestCase() { stopServer(); }

    // The launch advert with a link: a tap opens its web page; an article
    // opened from it covers it, and back on top the page is still there
    // with its back / close pair; closing it returns to "首页", painted whole.
    void advertLinkRoad()
    {
        const QString base = server().baseUrl();
        server().setReply(QStringLiteral("Adv&a=startup"),
                          advertWithLink(base, base + QStringLiteral("static/article.html?id=1003")));
        launchFrame();

        QSNAdvertiseViewController *advert = QSNAdvertiseViewController::initAdvertise();
        QTRY_VERIFY_WITH_TIMEOUT(!advert->advertiseView()->advertiseImageView()->image().isNull(), 30000);
        qh::test::saveScreen(window(), QStringLiteral("road_advert"));
        QTest::mouseClick(advert->advertiseView()->advertiseImageView(), Qt::LeftButton, {}, QPoint(180, 300));
        settle();
        QTRY_VERIFY(qobject_cast<QSWebViewController *>(stack()->topPage()));
        auto *page = qobject_cast<QSWebViewController *>(stack()->topPage());
        qh::WebView *web = page->qsWebView()->webView();
        QVERIFY(qh::test::pageLoaded(web, QStringLiteral("article.html?id=1003"), 60000));
        QWidget *pair = page->leftBarItem();
        QVERIFY(pair && pair->isVisible());
        qh::test::saveScreen(window(), QStringLiteral("road_advert_page"));

        // A link in it opens an article over it.
        QVERIFY(qh::test::pageHas(web, QStringLiteral("#related"), 60000));
        QVERIFY(qh::test::clickElement(web, QStringLiteral("#related")));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QSNTextContentsViewController *>(stack()->topPage()), 10000);
        settle();
        qh::test::saveScreen(window(), QStringLiteral("road_advert_article"));

        // Back, by the article's back button.
        clickBarItem(stack()->topPage()->leftBarItem());
        settle();
        QTRY_COMPARE(stack()->topPage(), page);
        QVERIFY(web->url().toString().contains(QStringLiteral("article.html?id=1003")));
        QCOMPARE(page->leftBarItem(), pair);
        QVERIFY(pair->isVisible());
        QVERIFY(qh::test::pageLoaded(web, QStringLiteral("article.html?id=1003"), 30000));
        QVERIFY(!qh::test::evaluate(web, QStringLiteral("document.body.innerText")).toString().isEmpty());
        qh::test::saveScreen(window(), QStringLiteral("road_advert_uncovered"));

        // Its close button leaves it, back to "首页".
        clickBarItem(pair, 1);
        settle();
        QTRY_COMPARE(stack()->pages().size(), 1);
        verifyScreenIsCurrent(QStringLiteral("road_home_after_advert"));
    }

    // "首页" → an article of the feed (a web page) → back: the list is
    // painted whole again, its section headers included.
    void homeArticleRoad()
    {
        server().setReply(QStringLiteral("Adv&a=startup"), R"({"errcode": 0, "errmsg": "", "ads": []})");
        launchFrame();
        QTRY_COMPARE_WITH_TIMEOUT(window()->rootPage(), static_cast<qh::Page *>(tabs()), 30000);
        clickTab(3);
        clickTab(0);
        auto *home = qobject_cast<QSNFoundViewController *>(stack()->topPage());
        QVERIFY(home);
        qh::TableView *list = home->tableView();
        QTRY_VERIFY_WITH_TIMEOUT(list->numberOfSections() > 2 && list->numberOfRows(2) > 0, 30000);
        verifyScreenIsCurrent(QStringLiteral("road_home"));

        // Down the list with the wheel, as far as the first feed row.
        const qh::IndexPath first(2, 0);
        for (int i = 0; i < 40 && list->mapFromContent(list->rectForRow(first).center()).y() > list->height() * 0.7; ++i) {
            QWheelEvent wheel(QPointF(list->width() / 2.0, list->height() / 2.0),
                              list->mapToGlobal(QPointF(list->width() / 2.0, list->height() / 2.0)), {},
                              QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(list, &wheel);
            settle();
        }
        const QPoint row = list->mapFromContent(list->rectForRow(first).center()).toPoint();
        QVERIFY(list->rect().contains(row));
        QTest::mouseClick(list, Qt::LeftButton, {}, row);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QSNTextContentsViewController *>(stack()->topPage()), 10000);
        settle();
        auto *article = qobject_cast<QSNTextContentsViewController *>(stack()->topPage());
        QH_TRY_VERIFY(article->webView() && !article->webView()->isEngineStarting(), 60000);
        QVERIFY(qh::test::pageLoaded(article->webView(), QStringLiteral("article.html"), 60000));
        qh::test::saveScreen(window(), QStringLiteral("road_home_article"));

        clickBarItem(article->leftBarItem());
        settle();
        QTRY_COMPARE(stack()->topPage(), static_cast<qh::Page *>(home));
        verifyScreenIsCurrent(QStringLiteral("road_home_back"));
        // Scrolled back to the top, the section headers show.
        list->setContentOffset(QPointF(0, 0));
        for (int section : {0, 1}) {
            QWidget *header = list->headerViewForSection(section);
            QVERIFY(header && header->isVisible());
            QVERIFY2(header->updatesEnabled(), "a section header that never paints");
        }
        verifyScreenIsCurrent(QStringLiteral("road_home_back_top"));
    }

};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    qh::WebView::setOffTheRecord(true);
    TestShellRoads test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shellroads.moc"
