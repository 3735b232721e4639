// The "我的" tab's roads as a desktop user takes them: the tab bar and the
// pages by mouse clicks, back and out by keys, and a visible answer to every
// tap that leads to a service this machine does not have.

#include "accounttestfixture.h"

#include "account/qsloginaviewcontroller.h"
#include "account/usercentre/qsinfopages.h"
#include "account/usercentre/qsnmyviewcontroller.h"
#include "account/usercentre/qspersonalsettingsviewcontroller.h"
#include "account/usercentre/qssetviewcontroller.h"
#include "account/usercentre/usercentresupport.h"
#include "platform/base/appconfig.h"
#include "platform/kits/qrcodereader.h"
#include "platform/kits/shareservice.h"
#include "platform/views/desktopkeys.h"
#include "platform/views/tabbar.h"
#include "platform/views/tableview.h"
#include "platform/views/tableviewcell.h"
#include "platform/widgets/actionsheet.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/imageview.h"
#include "pageparts/share/qsnshareview.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QPushButton>

using qh::ProgressHud;

namespace {

class StandInPage : public qh::Page
{
    Q_OBJECT
public:
    // Sets the page title from the name it is built with, so the first tab shows that name.
    explicit StandInPage(const QString &name) { setTitle(name); }
    // Q_INVOKABLE, so it can be called through the meta-object system. It does nothing, so a
    // reload asked of this page has no effect.
    Q_INVOKABLE void __updateData() { }
};

} // namespace

// Drives the fixture's window with real mouse and key events. Each helper settles after its event,
// so the next check sees the finished transition, not one still running.
class TestDesktop : public QObject, public qh::test::AccountTestFixture
{
    Q_OBJECT

    // A key as the keyboard sends it: to the focus widget, else the window.
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // The focus widget gets the key only if it lives in the test window. Otherwise the window
        // itself gets the key, so focus left in some other window cannot swallow it.
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == m_window ? focus : static_cast<QWidget *>(m_window),
                        Qt::Key(key), mods);
        settle();
    }
    void clickTab(int index)
    {
        // Clicks the centre of the tab's item rectangle, as a mouse would, instead of selecting
        // the index in code.
        qh::TabBar *bar = tabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->itemRect(index).center());
        settle();
    }
    // A row tapped with the mouse where it shows.
    void clickRow(qh::TableView *table, const qh::IndexPath &index)
    {
        // A cell exists only for a row that is laid out. Without one, QVERIFY fails the test
        // before any click is sent.
        qh::TableViewCell *cell = table->cellForRow(index);
        QVERIFY(cell);
        QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
        settle();
    }
    qh::Page *top() { return stack()->topPage(); }
    // Index 3 is the tab that returnLogsInAndKeysGoBack expects to stay selected. The cast gives
    // null if that tab's root page is of another class.
    QSNMyViewController *myTab()
    {
        clickTab(3);
        return qobject_cast<QSNMyViewController *>(stack()->rootPage());
    }
    void logInByKeys()
    {
        QSNMyViewController *my = myTab();
        QVERIFY(my);
        // Logged out, the avatar button pushes the login page, which the cast below checks.
        click(my->pcView()->avatarButton());
        auto *login = qobject_cast<QSLoginaViewController *>(top());
        QVERIFY(login);
        type(login->logView()->account_tf, QStringLiteral("13800000000"));
        // Clicking the password field moves focus into it. The focus check below confirms that the
        // Return sent by press() reaches that field.
        QTest::mouseClick(login->logView()->pw_tf, Qt::LeftButton);
        QTest::keyClicks(login->logView()->pw_tf, QStringLiteral("123456"));
        QCOMPARE(QApplication::focusWidget(), login->logView()->pw_tf);
        press(Qt::Key_Return);
        QVERIFY(waitForMessage(QStringLiteral("登陆成功"), ProgressHud::Kind::Success));
        QVERIFY(AppUserInformation::isLogin());
        // Clears every HUD so none is still up when the caller's next step runs.
        ProgressHud::dismissAll();
        settle();
    }
    QSSetViewController *openSettings()
    {
        // The settings page hangs from the "我的" bar; reached as a user would.
        QSNMyViewController *my = myTab();
        // The page's view is built before its right bar item is read.
        my->view();
        auto *settings = qobject_cast<QAbstractButton *>(my->rightBarItem());
        // Gives null when the bar item is not a button. Every caller checks the result with
        // QVERIFY.
        if (!settings)
            return nullptr;
        click(settings);
        settle();
        return qobject_cast<QSSetViewController *>(top());
    }

private Q_SLOTS:
    void initTestCase()
    {
        qh::PageRegistry::instance().registerPage(QStringLiteral("QSNFoundViewController"), [] {
            return static_cast<qh::Page *>(new StandInPage(QStringLiteral("首页")));
        });
        QVERIFY(setUpWindow());
        // Activating the window lets focus and keys land in it.
        m_window->activateWindow();
    }
    void cleanupTestCase() { tearDownWindow(); }
    void init() { beginAccountTest(); }
    void cleanup()
    {
        // Undoes whatever a test may leave behind: open alerts, the share panel, the camera
        // setting and the quit action. Each test then starts from the same state.
        for (qh::AlertView *alert : qh::AlertView::visibleAlerts())
            alert->dismiss();
        if (QSNShareView::shareManager()->isShown())
            QSNShareView::shareManager()->dimss();
        qh::AppConfig::instance().setValue(QStringLiteral("usercentre/camera"), QStringLiteral("false"));
        qh::DesktopKeys::setQuitAction({});
        endAccountTest();
    }

    void returnLogsInAndKeysGoBack()
    {
        logInByKeys();
        qh::test::saveScreen(m_window, QStringLiteral("desktop_logged_in_by_return"));
        // Depth 1 is the tab's root. Settings makes it 2 and the About page makes it 3. Backspace,
        // then Alt+Left, each pop one page.
        QCOMPARE(stack()->count(), 1);
        QSSetViewController *settings = openSettings();
        QVERIFY(settings);
        settings->view();
        // Section 2, row 2 of the settings table is the row that opens the page titled "关于".
        clickRow(settings->myTableView, {2, 2});
        QCOMPARE(top()->title(), QStringLiteral("关于"));
        QCOMPARE(stack()->count(), 3);
        press(Qt::Key_Backspace);
        QCOMPARE(stack()->count(), 2);
        press(Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(stack()->count(), 1);
        // The tab's root: nothing further back.
        press(Qt::Key_Escape);
        QCOMPARE(stack()->count(), 1);
        QCOMPARE(tabs()->selectedIndex(), 3);
    }

    void escCancelsTheLogin()
    {
        QSNMyViewController *my = myTab();
        click(my->pcView()->avatarButton());
        settle(); // keys wait for the slide-in to end
        auto *login = qobject_cast<QSLoginaViewController *>(top());
        QVERIFY(login);
        type(login->logView()->account_tf, QStringLiteral("138"));
        // Esc with text already typed still closes the login without logging in.
        press(Qt::Key_Escape);
        QCOMPARE(stack()->count(), 1);
        QVERIFY(!AppUserInformation::isLogin());
    }

    void downloadCodeReadsAsTheLink()
    {
        QSSetViewController *settings = openSettings();
        QVERIFY(settings);
        // Section 2, row 0 opens the scan page. Its grabbed image must decode to exactly the
        // download link.
        clickRow(settings->myTableView, {2, 0});
        auto *scan = qobject_cast<QSScanViewController *>(top());
        QVERIFY(scan);
        qh::test::saveScreen(m_window, QStringLiteral("desktop_download_code"));
        const QImage shown = scan->grab().toImage();
        QCOMPARE(qh::QRCodeImage::decode(shown), QSUserCentre::downloadLink());
        press(Qt::Key_Escape);
        QCOMPARE(top(), settings);
    }

    void notificationCentreAnswers()
    {
        // With an empty device token, changing the push switch brings up the notice alert.
        AppUserInformation::shareUserInformation()->setDeviceToken(QString());
        QSSetViewController *settings = openSettings();
        QVERIFY(settings);
        QTRY_VERIFY(settings->pushSwitch());
        // The switch is unchecked first, so the click below always turns it on.
        settings->pushSwitch()->setChecked(false);
        click(settings->pushSwitch());
        settle();
        QTRY_COMPARE(qh::AlertView::lastRecord().title, QStringLiteral("友情提示"));
        // button1 is found by object name, and its text is checked before it is clicked.
        auto *open = qh::AlertView::lastShown()->widget()->findChild<QAbstractButton *>(QStringLiteral("button1"));
        QVERIFY(open);
        QCOMPARE(open->text(), QStringLiteral("打开通知中心"));
        click(open);
        settle();
        QTRY_VERIFY(qh::AlertView::lastRecord().message.contains(QStringLiteral("没有手机的通知中心")));
        qh::test::saveScreen(m_window, QStringLiteral("desktop_notification_centre_answer"));
        // Esc answers the alert; the page stays.
        press(Qt::Key_Escape);
        QVERIFY(qh::AlertView::visibleAlerts().isEmpty());
        QCOMPARE(top(), settings);
    }

    void shareTargetsSayNothingWasShared()
    {
        QSSetViewController *settings = openSettings();
        QVERIFY(settings);
        // Section 1, row 1 of the settings table opens the share panel.
        clickRow(settings->myTableView, {1, 1});
        QSNShareView *share = QSNShareView::shareManager();
        QVERIFY(share->isShown());
        qh::test::saveScreen(m_window, QStringLiteral("desktop_share_panel"));
        press(Qt::Key_Escape);
        // The comma expression runs settle(50) on each poll, for up to 5000 ms, so the panel's
        // hide can finish.
        QTRY_VERIFY_WITH_TIMEOUT((settle(50), !share->isShown()), 5000);
        QCOMPARE(top(), settings);

        clickRow(settings->myTableView, {1, 1});
        QVERIFY(share->isShown());
        // Picking WeChat gives an error HUD. ShareService still records the click under the
        // platform "wxsession".
        share->selectItem(QSNShareView::RowWeChat);
        QVERIFY(waitForMessage(QStringLiteral("未能分享到微信：这台电脑上没有微信的分享服务"), ProgressHud::Kind::Error));
        qh::test::saveScreen(m_window, QStringLiteral("desktop_share_refused"));
        QCOMPARE(qh::ShareService::shared()->clicks().last().platform, QStringLiteral("wxsession"));
    }

    void cameraAndAvatarSheetByKeys()
    {
        logInByKeys();
        // With the camera setting on, the sheet offers "拍摄照片". Its answer must still be an alert
        // saying no photo can be taken.
        qh::AppConfig::instance().setValue(QStringLiteral("usercentre/camera"), QStringLiteral("true"));
        auto *page = push<QSPersonalSettingsViewController>(QStringLiteral("QSPersonalSettingsViewController"));
        clickRow(page->myTableView, {0, 0});
        qh::ActionSheet *sheet = qh::ActionSheet::lastShown();
        QVERIFY(sheet && sheet->isVisible());
        qh::test::saveScreen(m_window, QStringLiteral("desktop_avatar_sheet"));
        press(Qt::Key_Escape);
        // Passes whether the sheet is gone or only hidden.
        QTRY_VERIFY(!qh::ActionSheet::lastShown() || !qh::ActionSheet::lastShown()->isVisible());
        QCOMPARE(top(), page);

        clickRow(page->myTableView, {0, 0});
        sheet = qh::ActionSheet::lastShown();
        QVERIFY(sheet);
        auto *take = sheet->widget()->findChild<QAbstractButton *>(QStringLiteral("button0"));
        QVERIFY(take);
        QCOMPARE(take->text(), QStringLiteral("拍摄照片"));
        click(take);
        settle();
        QTRY_VERIFY(qh::AlertView::lastRecord().message.contains(QStringLiteral("不能拍摄照片")));
        qh::test::saveScreen(m_window, QStringLiteral("desktop_camera_answer"));
        press(Qt::Key_Return); // the alert's one button
        QVERIFY(qh::AlertView::visibleAlerts().isEmpty());
        QCOMPARE(top(), page);
    }

    void ctrlQQuits()
    {
        int quits = 0;
        // The quit action only counts, so Ctrl+Q can be checked without ending the test run.
        qh::DesktopKeys::setQuitAction([&] { ++quits; });
        QSNMyViewController *my = myTab();
        click(my->pcView()->avatarButton());
        auto *login = qobject_cast<QSLoginaViewController *>(top());
        QVERIFY(login);
        QTest::mouseClick(login->logView()->account_tf, Qt::LeftButton);
        press(Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(quits, 1);
        // The field stays empty: Ctrl+Q was taken as the quit key and not typed as text.
        QVERIFY(login->logView()->account_tf->text().isEmpty());
    }
};

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
