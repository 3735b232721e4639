/*
 * Drives the share sheet and the static share helpers inside a real window, then checks what
 * reached the recording share client, the analytics store, the clipboard and the progress HUD. The
 * sheet, the tab bar and the client are process-wide singletons, so every test reaches the same
 * objects. For that reason init clears the client, analytics and HUD history, and cleanup
 * dismisses the sheet. A manual clock and animation driver move the hide slide only when advanced,
 * so the tests step it by hand and can stop halfway. Expected texts carry the placeholder LINK,
 * which is replaced at run time by the configured download link.
 */
#include "pageparts/share/qsnshare.h"
#include "pageparts/share/qsnshareview.h"
#include "platform/views/pictures.h"

#include "platform/base/appconfig.h"
#include "platform/base/clock.h"
#include "platform/kits/analytics.h"
#include "platform/kits/shareservice.h"
#include "platform/views/appwindow.h"
#include "platform/views/gridview.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/animationdriver.h"
#include "platform/widgets/progresshud.h"
#include "shell/qsnavigationcontroller.h"
#include "shell/qsntabbarcontroller.h"
#include "support/testsupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using Hud = qh::ProgressHud;

namespace {

// Fragments the expected texts are built from. kNote is followed by the download link and a
// closing parenthesis: ASCII for QQ and WeChat rows, full-width for Weibo. kQQNote ends the QQ and
// Qzone texts.
const QString kNote = QStringLiteral("（分享自青禾自媒体 ");
const QString kQQNote = QStringLiteral(" （分享自青禾自媒体)");

// A fixed 40×30 filled image, so a freshly made copy compares equal to the image the client was
// handed.
QImage sampleImage()
{
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    return img;
}

} // namespace

class TestShare : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so the profile it sets up spans every test function.
    qh::test::TempProfile m_profile;
    qh::AppWindow *m_window = nullptr;
    // Parented to the test object; advance() moves running animations by the given milliseconds,
    // letting the hiding test look at the sheet mid-slide.
    qh::ManualAnimationDriver *m_driver = nullptr;
    // Read once in initTestCase and put in place of LINK in both expected columns of shareTexts.
    QString m_link;

    // Each accessor returns a shared instance, so state left by one test is seen by the next
    // unless init and cleanup reset it.
    QSNShareView *panel() { return QSNShareView::shareManager(); }
    QSNTabBarController *tabs() { return QSNTabBarController::shareTabBar(); }
    qh::ShareService *client() { return qh::ShareService::shared(); }
    // Steps the driver 50 ms past the hide duration, so the slide has surely ended when the caller
    // checks isShown().
    void finishHiding() { m_driver->advance(QSNShareView::kHideDurationMs + 50); }

    // Shows the sheet with the fixed title 标题 and the sample image. A failing QVERIFY here returns
    // only from this helper, so the caller keeps running after recording the failure.
    void open(const QString &subTitle, const QString &url, int theme)
    {
        panel()->postSNSWithTitle(QStringLiteral("标题"), subTitle, sampleImage(), url, theme);
        QVERIFY(panel()->isShown());
    }

private Q_SLOTS:
    // The manual clock is switched on before any panel animates. The tab bar becomes the window's
    // root page so the panel has its default parent. An empty download link fails initTestCase,
    // and then no test function runs.
    void initTestCase()
    {
        qh::Clock::instance()->setManual(true);
        qh::ScreenMetrics::reset();
        m_driver = new qh::ManualAnimationDriver(this);
        m_window = new qh::AppWindow;
        m_window->setRootPage(tabs());
        m_window->makeKeyAndVisible();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_link = qh::AppConfig::instance().value(QStringLiteral("share/downloadLink"));
        QVERIFY(!m_link.isEmpty());
    }

    void cleanupTestCase()
    {
        delete m_window;
        qh::Clock::instance()->setManual(false);
    }

    void init()
    {
        client()->reset();
        qh::Analytics::shared()->reset();
        Hud::clearHistory();
    }

    // Runs after every test, even a failed one: dismiss, step past the slide and check, so no
    // sheet stays up for the next test.
    void cleanup()
    {
        panel()->dimss();
        finishHiding();
        QVERIFY(!panel()->isShown());
    }

    // The sheet with its six targets in their order, over the tab bar.
    void panelLayout()
    {
        open(QStringLiteral("摘要"), QStringLiteral("http://x/1"), QSNShareView::ThemeArticle);
        const QSize screen = qh::ScreenMetrics::size().toSize();
        QCOMPARE(panel()->parentWidget(), tabs()->view());
        QCOMPARE(panel()->geometry(), QRect(QPoint(0, 0), screen));
        // The menu is a 300-pixel strip along the bottom edge; on a 568-high screen it spans y =
        // 268 to 568 at full width.
        QCOMPARE(panel()->shareMenuView()->geometry(),
                 QRect(0, screen.height() - 300, screen.width(), 300));
        auto *title = panel()->shareMenuView()->findChild<QLabel *>(QStringLiteral("titleLabel"));
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("分享到"));
        auto *cancel = panel()->shareMenuView()->findChild<QPushButton *>(QStringLiteral("cancelButton"));
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("取消"));

        const QStringList captions{QStringLiteral("QQ"), QStringLiteral("新浪微博"), QStringLiteral("微信"),
                                   QStringLiteral("微信朋友圈"), QStringLiteral("QQ空间"), QStringLiteral("复制")};
        qh::GridView *grid = panel()->collectionView();
        QCOMPARE(grid->numberOfItems(0), 6);
        for (int row = 0; row < 6; ++row) {
            qh::GridViewCell *cell = grid->cellForItem(qh::IndexPath(0, row));
            QVERIFY2(cell, qPrintable(QString::number(row)));
            // Two rows of three, in reading order.
            QCOMPARE(grid->rectForItem(qh::IndexPath(0, row)),
                     QRectF((row % 3) * screen.width() / 3.0, (row / 3) * 100, screen.width() / 3.0, 100));
            const QList<QLabel *> labels = cell->findChildren<QLabel *>();
            // A cell can hold several labels; the row passes if any of them carries the caption at
            // the same index.
            bool captioned = false;
            for (QLabel *l : labels)
                captioned = captioned || l->text() == captions.at(row);
            QVERIFY2(captioned, qPrintable(captions.at(row)));
            // The icon name at the same index must resolve to a real picture, keeping imageNames()
            // aligned with the captions.
            QVERIFY(!qh::Pictures::image(QSNShareView::imageNames().at(row)).isNull());
        }
        qh::test::saveScreen(m_window, QStringLiteral("share_panel"));
    }

    // What each platform is handed, through a pick on the sheet.
    void shareTexts_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("subTitle");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("text");  // null: no text handed over
        QTest::addColumn<QString>("title"); // configuration title
        const QString t = QStringLiteral("标题");
        const QString u = QStringLiteral("http://x/doc?id=7");
        const QString s = QStringLiteral("摘要");
        const QString composed = t + QLatin1Char(' ') + u + kNote + QStringLiteral("LINK)");
        QTest::newRow("qq") << 0 << s << u << s + kQQNote << t;
        // An empty subtitle and a null one are both treated as missing for QQ, giving the composed
        // text plus kQQNote.
        QTest::newRow("qq empty subtitle") << 0 << QString("") << u << composed + kQQNote << t;
        QTest::newRow("qq nil subtitle") << 0 << QString() << u << composed + kQQNote << t;
        // Weibo never uses the subtitle, and its configuration title is the same string as its
        // text.
        QTest::newRow("weibo ignores subtitle") << 1 << s << u
                                                << QStringLiteral("【标题】 ") + u + QLatin1Char(' ') + kNote + QStringLiteral("LINK）")
                                                << QStringLiteral("【标题】 ") + u + QLatin1Char(' ') + kNote + QStringLiteral("LINK）");
        // With an empty url, two spaces remain after 】: the one after the bracket and the one that
        // would have followed the url.
        QTest::newRow("weibo empty link") << 1 << s << QString("")
                                          << QStringLiteral("【标题】  ") + kNote + QStringLiteral("LINK）")
                                          << QStringLiteral("【标题】  ") + kNote + QStringLiteral("LINK）");
        QTest::newRow("wechat") << 2 << s << u << s << t;
        QTest::newRow("wechat empty subtitle") << 2 << QString("") << u << composed << t;
        QTest::newRow("wechat empty subtitle and link") << 2 << QString("") << QString("")
                                                        << t + QLatin1Char(' ') + kNote + QStringLiteral("LINK)") << t;
        // Moments is handed a null text, not an empty one; shareTexts checks nullness on its own.
        QTest::newRow("moments has no text") << 3 << s << u << QString() << t;
        QTest::newRow("qzone nil subtitle") << 4 << QString() << u << composed + kQQNote << t;
    }

    void shareTexts()
    {
        QFETCH(int, row);
        QFETCH(QString, subTitle);
        QFETCH(QString, url);
        QFETCH(QString, text);
        QFETCH(QString, title);
        text.replace(QStringLiteral("LINK"), m_link);
        title.replace(QStringLiteral("LINK"), m_link);

        open(subTitle, url, QSNShareView::ThemeArticle);
        panel()->selectItem(row);

        const qh::ShareService::Content &c = client()->content();
        QCOMPARE(c.shareText, text);
        // QString equality treats null and empty as equal, so nullness needs a separate
        // comparison.
        QCOMPARE(c.shareText.isNull(), text.isNull());
        QCOMPARE(c.title, title);
        QCOMPARE(c.shareImage, sampleImage());
        // Platform names are indexed by row in the caption order. qqUrl and qzoneUrl are set only
        // for their own platform and stay null otherwise.
        const QString platform = QSNShareView::platformNames().at(row);
        QCOMPARE(c.qqUrl, platform == QLatin1String("qq") ? url : QString());
        QCOMPARE(c.qzoneUrl, platform == QLatin1String("qzone") ? url : QString());
        // Every platform whose name starts with wx expects message type 4 and every other one 0.
        // WeChat rows also register the url and the configured app id with the client.
        const bool weChat = platform.startsWith(QLatin1String("wx"));
        QCOMPARE(c.wxMessageType, weChat ? 4 : 0);
        if (weChat) {
            const auto reg = client()->registration(qh::ShareService::Partner::WeChat);
            QCOMPARE(reg.url, url);
            QCOMPARE(reg.appId, qh::AppConfig::instance().value(QStringLiteral("keys/wechatAppId")));
        }
        // The action starts on the tab bar's selected page.
        QCOMPARE(client()->clicks().size(), 1);
        QCOMPARE(client()->clicks().first().platform, platform);
        // The presenter is matched to the tab bar's selected page by class name.
        QCOMPARE(client()->clicks().first().presenterClass, tabs()->selectedViewController()->className());
        QVERIFY(client()->clicks().first().presentInController);
    }

    // The client keeps what a share did not set; unknown names set nothing.
    void contentCarriesOver()
    {
        // Calls the static helper directly, without the sheet. The qq call sets text, title and
        // qqUrl. The wxtimeline call then sets the title but no text, so the text and qqUrl of the
        // first call remain.
        QSNShare::POSTSNSWithTitle(QStringLiteral("A"), QStringLiteral("甲"), sampleImage(), QStringLiteral("u1"),
                                   QStringLiteral("qq"));
        QSNShare::POSTSNSWithTitle(QStringLiteral("B"), QStringLiteral("乙"), QImage(), QStringLiteral("u2"),
                                   QStringLiteral("wxtimeline"));
        QCOMPARE(client()->content().shareText, QStringLiteral("甲") + kQQNote);
        QCOMPARE(client()->content().title, QStringLiteral("B"));
        QCOMPARE(client()->content().qqUrl, QStringLiteral("u1"));

        const qh::ShareService::Content before = client()->content();
        // Names are matched case by case: 'QQ' is not 'qq', so content stays as before, though the
        // click is still recorded, making three.
        QSNShare::POSTSNSWithTitle(QStringLiteral("C"), QStringLiteral("丙"), QImage(), QStringLiteral("u3"),
                                   QStringLiteral("QQ"));
        QCOMPARE(client()->content().shareText, before.shareText);
        QCOMPARE(client()->content().title, before.title);
        QCOMPARE(client()->clicks().size(), 3);
        QCOMPARE(client()->clicks().last().platform, QStringLiteral("QQ"));

        // A title that looks like a format stays as typed.
        QSNShare::POSTSNSWithTitle(QStringLiteral("%1 %2"), QString(), QImage(), QStringLiteral("u"),
                                   QStringLiteral("sina"));
        // With a null subtitle the sina text starts with the bracketed title, one space and the
        // url.
        QVERIFY(client()->content().shareText.startsWith(QStringLiteral("【%1 %2】 u ")));
    }

    void events_data()
    {
        // Themes 1 to 4 choose an event prefix. Themes 0, 5 and -1 record nothing. Qzone (row 4)
        // records nothing under themes 1 and 4, and neither does copy under theme 1.
        QTest::addColumn<int>("theme");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("event"); // empty: none
        QTest::newRow("article qq") << 1 << 0 << "Detail_share_qq";
        QTest::newRow("article moments") << 1 << 3 << "Detail_share_wechat_timeline";
        QTest::newRow("author weibo") << 2 << 1 << "authur_share_weibo";
        QTest::newRow("author wechat") << 2 << 2 << "Author_share_wechat_friend";
        QTest::newRow("web weibo") << 3 << 1 << "Epaper_share_weibo";
        QTest::newRow("topic qq") << 4 << 0 << "Topic_share_qq";
        QTest::newRow("topic moments") << 4 << 3 << "Topic_share_wechat_timeline";
        QTest::newRow("qzone article") << 1 << 4 << "";
        QTest::newRow("qzone topic") << 4 << 4 << "";
        QTest::newRow("settings theme") << 0 << 0 << "";
        QTest::newRow("theme beyond") << 5 << 2 << "";
        QTest::newRow("negative theme") << -1 << 1 << "";
        QTest::newRow("copy") << 1 << 5 << "";
    }

    void events()
    {
        QFETCH(int, theme);
        QFETCH(int, row);
        QFETCH(QString, event);
        open(QStringLiteral("s"), QStringLiteral("http://x"), theme);
        panel()->selectItem(row);
        const QList<qh::Analytics::Event> events = qh::Analytics::shared()->events();
        // An empty expected id means the analytics store must stay empty after the pick; otherwise
        // exactly one event with that id is recorded.
        if (event.isEmpty()) {
            QVERIFY(events.isEmpty());
        } else {
            QCOMPARE(events.size(), 1);
            QCOMPARE(events.first().id, event);
        }
        // Every share pick shares, whatever the theme.
        QCOMPARE(client()->clicks().size(), row == QSNShareView::RowCopy ? 0 : 1);
    }

    void copyLink_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("copied");
        // Only a null url fails and shows the error HUD; an empty but non-null url still counts as
        // copied.
        QTest::newRow("link") << QStringLiteral("http://127.0.0.1/doc?id=9&x=1") << true;
        QTest::newRow("empty link") << QString("") << true;
        QTest::newRow("no link") << QString() << false;
    }

    void copyLink()
    {
        QFETCH(QString, url);
        QFETCH(bool, copied);
        QClipboard *clipboard = QGuiApplication::clipboard();
        // The clipboard is seeded so a failed copy can be told apart from a successful one.
        clipboard->setText(QStringLiteral("before"));
        open(QStringLiteral("s"), url, QSNShareView::ThemeArticle);
        // A real tap on the "复制" target.
        qh::GridView *grid = panel()->collectionView();
        QWidget *cell = grid->cellForItem(qh::IndexPath(0, QSNShareView::RowCopy));
        QVERIFY(cell);
        // A click at the cell's centre goes through the grid's own hit handling rather than
        // selectItem.
        QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
        QCOMPARE(clipboard->text(), copied ? url : QStringLiteral("before"));
        QCOMPARE(Hud::lastKind(), copied ? Hud::Kind::Success : Hud::Kind::Error);
        QCOMPARE(Hud::lastMessage(), copied ? QStringLiteral("复制链接成功!") : QStringLiteral("复制链接失败!"));
        // Copying never reaches the share client.
        QVERIFY(client()->clicks().isEmpty());
        // After a copy the sheet hides itself; stepping past the slide confirms it.
        finishHiding();
        QVERIFY(!panel()->isShown());
    }

    // Taps: the dimmed area and "取消" close with the slide; the sheet's
    // own area does not.
    void hiding()
    {
        open(QStringLiteral("s"), QStringLiteral("u"), 1);
        const QRect rest = panel()->shareMenuView()->geometry();
        auto *title = panel()->shareMenuView()->findChild<QLabel *>(QStringLiteral("titleLabel"));
        // A click on the title label and one on the menu's own background at (5, 40) must not
        // dismiss. After a full hide duration the sheet is still up and has not moved.
        QTest::mouseClick(title, Qt::LeftButton, {}, title->rect().center());
        QTest::mouseClick(panel()->shareMenuView(), Qt::LeftButton, {}, QPoint(5, 40));
        finishHiding();
        QVERIFY(panel()->isShown());
        QCOMPARE(panel()->shareMenuView()->geometry(), rest);

        QSignalSpy hidden(panel(), &QSNShareView::hidden);
        // (100, 100) lies above the menu's top whenever the panel is more than 400 high, since the
        // top is at height − 300.
        QTest::mouseClick(panel(), Qt::LeftButton, {}, QPoint(100, 100));
        // 100 ms into the slide the menu sits between its rest position and the panel's bottom
        // edge. 150 ms more is expected to finish it: one hidden signal, and the menu set back to
        // its rest geometry.
        m_driver->advance(100);
        QVERIFY(panel()->isShown());
        const int midway = panel()->shareMenuView()->y();
        QVERIFY2(midway > rest.y() && midway < panel()->height(), qPrintable(QString::number(midway)));
        m_driver->advance(150);
        QCOMPARE(hidden.size(), 1);
        QVERIFY(!panel()->isShown());
        QCOMPARE(panel()->shareMenuView()->geometry(), rest);

        // Shown again with new fields, the sheet is back in place.
        panel()->postSNSWithTitle(QStringLiteral("新"), QString(), QImage(), QStringLiteral("u2"), 3);
        QCOMPARE(panel()->shareMenuView()->geometry(), rest);
        QCOMPARE(panel()->shareTitle(), QStringLiteral("新"));
        QCOMPARE(panel()->theme(), 3);
        auto *cancel = panel()->shareMenuView()->findChild<QPushButton *>(QStringLiteral("cancelButton"));
        QTest::mouseClick(cancel, Qt::LeftButton);
        finishHiding();
        QCOMPARE(hidden.size(), 2);
        QVERIFY(client()->clicks().isEmpty());

        // A new showing during the slide keeps the panel up.
        open(QStringLiteral("s"), QStringLiteral("u"), 1);
        // dimss starts the slide. A new showing 80 ms in must cancel it, so after the full hide
        // time the sheet is still shown and in place.
        panel()->dimss();
        m_driver->advance(80);
        open(QStringLiteral("s2"), QStringLiteral("u"), 1);
        finishHiding();
        QVERIFY(panel()->isShown());
        QCOMPARE(panel()->shareMenuView()->geometry(), rest);
    }

    // Pages outside the tab bar show the panel over their own widget.
    void ownHost()
    {
        QWidget host;
        host.resize(320, 568);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // The extra host argument makes that widget the parent instead of the tab bar's view.
        panel()->postSNSWithTitle(QStringLiteral("t"), QString(), QImage(), QStringLiteral("u"), 0, &host);
        QCOMPARE(panel()->parentWidget(), &host);
        // The menu follows the host's size: 568 − 300 = 268, and after resizing to 480 high, 480 −
        // 300 = 180.
        QCOMPARE(panel()->shareMenuView()->geometry(), QRect(0, 268, 320, 300));
        host.resize(320, 480);
        QCOMPARE(panel()->shareMenuView()->geometry(), QRect(0, 180, 320, 300));
        // Picking QQ closes the sheet; once hidden it is detached from the host and left with no
        // parent.
        panel()->selectItem(QSNShareView::RowQQ);
        finishHiding();
        QVERIFY(!panel()->isShown());
        QVERIFY(panel()->parentWidget() == nullptr);
    }

    void thumbnail()
    {
        const QImage logo = qh::Pictures::image(QStringLiteral("logo250_qs"));
        // The logo image comes back unchanged.
        QCOMPARE(QSNShare::scrollImageWithImage(logo), logo);
        QImage img(90, 60, QImage::Format_RGB32);
        img.fill(Qt::white);
        img.setPixelColor(30, 20, Qt::red);
        // Only (30, 20) is red, so a 30×30 result whose top-left pixel is red shows the crop
        // starts at (30, 20) for this 90×60 input.
        const QImage part = QSNShare::scrollImageWithImage(img);
        QCOMPARE(part.size(), QSize(30, 30));
        QCOMPARE(part.pixelColor(0, 0), QColor(Qt::red));
        // A null image gives a null result.
        QVERIFY(QSNShare::scrollImageWithImage(QImage()).isNull());
    }
};

QTEST_MAIN(TestShare)
#include "tst_share.moc"
