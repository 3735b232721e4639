// The desktop's keys and window on the toolkit's own pages, overlays and
// windows, driven by real key events to whatever has the focus; the bar's
// pictures and title field; Qt's dialogs in Chinese; the default log.

#include "platform/base/clock.h"
#include "platform/base/logging.h"
#include "platform/base/qttranslations.h"
#include "platform/views/appwindow.h"
#include "platform/views/barbutton.h"
#include "platform/views/desktopkeys.h"
#include "platform/views/navigationbar.h"
#include "platform/views/navigationstack.h"
#include "platform/views/page.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/actionsheet.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/progresshud.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>

using namespace qh;

namespace {

// A Page that only sets its title; the tests identify the page in front by reading
// `topMostPage()->title()`.
class NamedPage : public Page
{
public:
    explicit NamedPage(const QString &name) { setTitle(name); }
};

// Sends a key as the keyboard does: to the focus widget of the window, or
// to the window itself when nothing in it has the focus.
void press(QWidget *window, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget *focus = QApplication::focusWidget();
    // The focus widget counts only when it belongs to `window`. Focus in another top-level, or no
    // focus at all, sends the key to `window` itself, so keys go where the keyboard would send
    // them rather than to a fixed widget.
    QWidget *target = focus && focus->window() == window ? focus : window;
    QTest::keyClick(target, Qt::Key(key), mods);
}

} // namespace

// Qt Test runs `init` before and `cleanup` after every private slot, and every data row counts as
// a separate run. Each test therefore starts with a manual clock and default screen metrics.
class TestDesktop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // With the clock manual and fixed at one instant, slides and timed overlays move only when
        // a test calls `advance`, so counts checked after a key are not racing an animation.
        Clock::instance()->setManual(true, QDateTime::fromSecsSinceEpoch(1'700'000'000));
        ScreenMetrics::reset();
    }
    void cleanup()
    {
        // This undoes the shared state tests leave behind: a HUD still showing, the manual clock,
        // and the quit action. The quit action from `ctrlQQuitsFromAnywhere` holds a reference to
        // a local of that test.
        ProgressHud::dismissAll();
        Clock::instance()->setManual(false);
        DesktopKeys::setQuitAction({});
    }

    // Keys and modifiers are stored as plain ints and turned back into `Qt::Key` and
    // `Qt::KeyboardModifiers` when used.
    void backKeysPopPushedPages_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::newRow("Esc") << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << int(Qt::NoModifier);
        QTest::newRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier);
        // No key: the mouse's back button, over the page.
        QTest::newRow("mouse back button") << 0 << int(Qt::NoModifier);
    }
    // The root plus two instant pushes gives a count of 3. Each back step should drop one page,
    // 3→2→1, and a third back at the root leaves 1.
    void backKeysPopPushedPages()
    {
        QFETCH(int, key);
        QFETCH(int, mods);
        AppWindow window;
        auto *stack = new NavigationStack(new NamedPage(QStringLiteral("根")));
        window.setRootPage(stack);
        window.makeKeyAndVisible();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        stack->pushPage(new NamedPage(QStringLiteral("二")), false);
        stack->pushPage(new NamedPage(QStringLiteral("三")), false);

        // A key of 0 sends a `Qt::BackButton` click to the window's native handle at its centre,
        // instead of a key event.
        const auto back = [&] {
            if (key)
                press(&window, key, Qt::KeyboardModifiers(mods));
            else
                QTest::mouseClick(window.windowHandle(), Qt::BackButton, Qt::NoModifier, window.rect().center());
        };
        back();
        // The clock is moved well past the pop slide so the page has really left before `count()`
        // is read.
        Clock::instance()->advance(400);
        QCOMPARE(stack->count(), 2);
        back();
        Clock::instance()->advance(400);
        QCOMPARE(stack->count(), 1);
        // The root has nowhere to go back to.
        back();
        Clock::instance()->advance(400);
        QCOMPARE(stack->count(), 1);
        QCOMPARE(window.topMostPage()->title(), QStringLiteral("根"));
    }

    // A page with its own left bar button: Esc should click that button instead of popping. The
    // button's handler only counts clicks, so the stack stays at 2.
    void backClicksThePagesOwnBackButton()
    {
        AppWindow window;
        auto *stack = new NavigationStack(new NamedPage(QStringLiteral("根")));
        window.setRootPage(stack);
        window.makeKeyAndVisible();
        auto *page = new NamedPage(QStringLiteral("网页"));
        auto *back = new BarButton(QStringLiteral("返回"));
        int clicks = 0;
        connect(back, &QAbstractButton::clicked, this, [&] { ++clicks; });
        page->setLeftBarItem(back);
        stack->pushPage(page, false);
        QVERIFY(back->isVisible());
        press(&window, Qt::Key_Escape);
        QCOMPARE(clicks, 1);
        QCOMPARE(stack->count(), 2); // the button decides
    }

    void backDismissesAModalPage()
    {
        AppWindow window;
        auto *root = new NamedPage(QStringLiteral("根"));
        window.setRootPage(root);
        window.makeKeyAndVisible();
        QPointer<NavigationStack> modal = new NavigationStack(new NamedPage(QStringLiteral("登录")));
        root->presentPage(modal, false);
        QCOMPARE(window.topMostPage()->title(), QStringLiteral("登录"));
        press(&window, Qt::Key_Backspace);
        // The dismissal is animated, so the clock is moved past it. `QTRY_VERIFY` then also lets
        // any follow-up event turns run before `presentedPage()` is checked.
        Clock::instance()->advance(600);
        QTRY_VERIFY(!root->presentedPage());
        QCOMPARE(window.topMostPage(), root);
    }

    void backspaceInATextFieldEditsIt()
    {
        AppWindow window;
        auto *stack = new NavigationStack(new NamedPage(QStringLiteral("根")));
        window.setRootPage(stack);
        window.makeKeyAndVisible();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *page = new NamedPage(QStringLiteral("表单"));
        stack->pushPage(page, false);
        page->view();
        auto *field = new QLineEdit(page);
        field->setGeometry(10, 10, 200, 30);
        field->show();
        field->setText(QStringLiteral("abc"));
        // `QApplication::focusWidget()` reports focus only in the active window. The window is
        // activated and the test waits for focus to arrive before any key is sent.
        window.activateWindow();
        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);
        // Focus is in an editable field, so Backspace deletes the last character ("abc"→"ab") and
        // the stack stays at 2.
        press(&window, Qt::Key_Backspace);
        QCOMPARE(field->text(), QStringLiteral("ab"));
        QCOMPARE(stack->count(), 2);
        // A read-only field takes no typing: the key goes back.
        field->setReadOnly(true);
        press(&window, Qt::Key_Backspace);
        Clock::instance()->advance(400);
        QCOMPARE(stack->count(), 1);
    }

    void escClosesTheFrontOverlayFirst()
    {
        AppWindow window;
        auto *stack = new NavigationStack(new NamedPage(QStringLiteral("根")));
        window.setRootPage(stack);
        window.makeKeyAndVisible();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        stack->pushPage(new NamedPage(QStringLiteral("文章")), false);

        // -2 means the handler has not run yet; the compares below tell "not answered" apart from
        // any real button index.
        int sheetAnswer = -2;
        auto *sheet = new ActionSheet(QString(), QStringLiteral("取消"), {QStringLiteral("删除")});
        sheet->setHandler([&](int index) { sheetAnswer = index; });
        sheet->show(&window);
        int alertAnswer = -2;
        AlertView::show(QStringLiteral("提示"), QStringLiteral("确定删除？"), QStringLiteral("取消"),
                        {QStringLiteral("确定")}, [&](int index) { alertAnswer = index; }, &window);
        // The screen is saved while the alert covers the sheet, which covers a pushed page. That
        // is the layering the presses below work through one by one.
        qh::test::saveScreen(&window, QStringLiteral("desktop_alert_over_sheet"));

        // The alert came last: it answers first, with its cancel button.
        press(&window, Qt::Key_Escape);
        // The alert answers with index 0, its cancel button, while the sheet's handler has still
        // not run.
        QCOMPARE(alertAnswer, 0);
        QCOMPARE(sheetAnswer, -2);
        // Backspace does not go back beneath the sheet.
        press(&window, Qt::Key_Backspace);
        Clock::instance()->advance(400);
        QCOMPARE(stack->count(), 2);
        press(&window, Qt::Key_Escape);
        QCOMPARE(sheetAnswer, sheet->cancelButtonIndex());
        // Nothing covers the page now: Esc goes back.
        press(&window, Qt::Key_Escape);
        Clock::instance()->advance(400);
        QCOMPARE(stack->count(), 1);
    }

    // An alert with an empty cancel title and one other button: Esc picks index 0, that only
    // button, and the alert closes.
    void escAnswersASingleButtonAlert()
    {
        AppWindow window;
        window.setRootPage(new NamedPage(QStringLiteral("根")));
        window.makeKeyAndVisible();
        int answer = -2;
        AlertView::show(QStringLiteral("提示"), QStringLiteral("已保存"), QString(), {QStringLiteral("知道了")},
                        [&](int index) { answer = index; }, &window);
        press(&window, Qt::Key_Escape);
        QCOMPARE(answer, 0);
        QVERIFY(AlertView::visibleAlerts().isEmpty());
    }

    // The stack holds the root plus one page (count 2). For each key, a HUD is shown, the key
    // removes it, and the page beneath stays.
    void progressOverlayHoldsTheBackKeys()
    {
        AppWindow window;
        auto *stack = new NavigationStack(new NamedPage(QStringLiteral("根")));
        window.setRootPage(stack);
        window.makeKeyAndVisible();
        stack->pushPage(new NamedPage(QStringLiteral("登录")), false);
        // Each back key leaves the wait, never the page beneath it.
        const QList<QPair<int, Qt::KeyboardModifiers>> keys{
            {Qt::Key_Escape, Qt::NoModifier}, {Qt::Key_Backspace, Qt::NoModifier}, {Qt::Key_Left, Qt::AltModifier}};
        for (const auto &[key, mods] : keys) {
            // The HUD is shown again on every pass because the previous key removed it.
            ProgressHud::show(QStringLiteral("正在登录…"), &window);
            press(&window, key, mods);
            QVERIFY(!ProgressHud::isVisibleNow(&window));
            Clock::instance()->advance(400);
            QCOMPARE(stack->count(), 2);
        }
        // With no HUD left, the same Esc now pops the page, 2→1.
        press(&window, Qt::Key_Escape);
        Clock::instance()->advance(400);
        QCOMPARE(stack->count(), 1);
    }

    // A back key pressed while a page slides in or out acts once the slide
    // has ended, on the page it brought, in the order the keys came: none
    // is lost to the 0.3 s of the slide.
    void backDuringASlideActsWhenItEnds_data()
    {
        QTest::addColumn<QString>("slide");
        QTest::addColumn<int>("key"); // 0: the mouse's back button
        QTest::addColumn<int>("pagesAfter");
        QTest::addColumn<QString>("front");
        // Each row starts from the root plus the second page. Push: the third page slides in and
        // the held Esc pops it on arrival, leaving 2. Pop: 3 pages, the first back slides one out,
        // and the held second back pops again, leaving 1 with the root in front. Present: the
        // modal slides in and the held Esc closes it, leaving 2. Dismiss: the modal slides out and
        // the held Backspace pops, leaving 1.
        QTest::newRow("Esc during a push") << "push" << int(Qt::Key_Escape) << 2 << "二";
        QTest::newRow("the back button during a push") << "push" << 0 << 2 << "二";
        QTest::newRow("Alt+Left during a push") << "push" << int(Qt::Key_Left) << 2 << "二";
        QTest::newRow("a second Esc during a pop") << "pop" << int(Qt::Key_Escape) << 1 << "根";
        QTest::newRow("Esc during a present") << "present" << int(Qt::Key_Escape) << 2 << "二";
        QTest::newRow("Backspace during a dismissal") << "dismiss" << int(Qt::Key_Backspace) << 1 << "根";
    }
    void backDuringASlideActsWhenItEnds()
    {
        QFETCH(QString, slide);
        QFETCH(int, key);
        QFETCH(int, pagesAfter);
        QFETCH(QString, front);
        AppWindow window;
        auto *stack = new NavigationStack(new NamedPage(QStringLiteral("根")));
        window.setRootPage(stack);
        window.makeKeyAndVisible();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        stack->pushPage(new NamedPage(QStringLiteral("二")), false);
        const auto back = [&] {
            if (key == 0)
                QTest::mouseClick(window.windowHandle(), Qt::BackButton, Qt::NoModifier, window.rect().center());
            else
                press(&window, key, key == Qt::Key_Left ? Qt::AltModifier : Qt::NoModifier);
        };
        // This sets up the slide named by the row, started with animation so that it is still
        // running when the key arrives.
        if (slide == QLatin1String("push")) {
            stack->pushPage(new NamedPage(QStringLiteral("三")), true);
        } else if (slide == QLatin1String("pop")) {
            stack->pushPage(new NamedPage(QStringLiteral("三")), false);
            back();
            QVERIFY(stack->isTransitioning());
        } else if (slide == QLatin1String("present")) {
            stack->topPage()->presentPage(new NavigationStack(new NamedPage(QStringLiteral("登录"))), true);
        } else {
            stack->topPage()->presentPage(new NavigationStack(new NamedPage(QStringLiteral("登录"))), false);
            stack->topPage()->dismissPage(true);
        }
        // Moving 100 ms places the key partway through the slide, not before it starts.
        Clock::instance()->advance(100);
        back();
        // `holdsKeys()` being true shows the key is queued rather than already acted on.
        QVERIFY(DesktopKeys::holdsKeys());
        // The slide ends, the key acts, and the slide it starts ends too.
        QTRY_VERIFY((Clock::instance()->advance(100), !DesktopKeys::holdsKeys()));
        QCOMPARE(stack->count(), pagesAfter);
        // No modal page may be left over the top page, including in the present and dismiss rows.
        QVERIFY(!stack->topPage()->presentedPage());
        QCOMPARE(window.topMostPage()->title(), front);
    }

    // A back key held during a slide is dropped when an alert shows before
    // the slide ends: the user pressed it before seeing the alert.
    void alertShownDuringASlideDropsTheHeldKeys()
    {
        AppWindow window;
        auto *stack = new NavigationStack(new NamedPage(QStringLiteral("根")));
        window.setRootPage(stack);
        window.makeKeyAndVisible();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The push is animated, so the Esc pressed right after it lands during the slide.
        stack->pushPage(new NamedPage(QStringLiteral("二")), true);
        press(&window, Qt::Key_Escape);
        int answer = -2;
        // This alert has only a cancel title and an empty list of other buttons, so its one answer
        // is index 0.
        AlertView::show(QStringLiteral("提示"), QStringLiteral("已保存"), QStringLiteral("知道了"), {},
                        [&](int index) { answer = index; }, &window);
        Clock::instance()->advance(400);
        QTRY_VERIFY(!DesktopKeys::holdsKeys());
        // After the slide, the held Esc has neither answered the alert nor popped the page.
        QCOMPARE(answer, -2);
        QCOMPARE(stack->count(), 2);
        // The next Esc answers the alert, the one after it goes back: the
        // held one did neither.
        press(&window, Qt::Key_Escape);
        QCOMPARE(answer, 0);
        QCOMPARE(stack->count(), 2);
        press(&window, Qt::Key_Escape);
        QCOMPARE(stack->count(), 1);
    }

    // The root plus three pushes gives a count of 4. The first `keyPress`, with no release, pops
    // once to 3.
    void heldKeyGoesBackOnce()
    {
        AppWindow window;
        auto *stack = new NavigationStack(new NamedPage(QStringLiteral("根")));
        window.setRootPage(stack);
        window.makeKeyAndVisible();
        for (int i = 0; i < 3; ++i)
            stack->pushPage(new NamedPage(QString::number(i)), false);
        QTest::keyPress(&window, Qt::Key_Escape);
        Clock::instance()->advance(400);
        // Held down, as the keyboard repeats it.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
        QSpontaneKeyEvent::setSpontaneous(&repeat);
        qApp->notify(&window, &repeat);
        QSpontaneKeyEvent::setSpontaneous(&repeat);
        qApp->notify(&window, &repeat);
        Clock::instance()->advance(400);
        QCOMPARE(stack->count(), 3);
    }

    void returnClicksTheButtonOnScreen()
    {
        AppWindow window;
        auto *page = new NamedPage(QStringLiteral("欢迎"));
        window.setRootPage(page);
        window.makeKeyAndVisible();
        page->view();
        // A pager: the button sits on the second page, off screen at first.
        auto *viewport = new QWidget(page);
        viewport->setGeometry(0, 0, 375, 667);
        auto *content = new QWidget(viewport);
        content->setGeometry(0, 0, 750, 667);
        auto *enter = new QPushButton(QStringLiteral("进入"), content);
        enter->setGeometry(375 + 100, 500, 175, 44);
        viewport->show();
        content->show();
        enter->show();
        int clicks = 0;
        connect(enter, &QPushButton::clicked, this, [&] { ++clicks; });
        DesktopKeys::returnClicks(enter);

        press(&window, Qt::Key_Return);
        QCOMPARE(clicks, 0);
        // Shifting the content by -375 puts the button at 100–275 inside the viewport. Return and
        // keypad Enter then each click it once.
        content->move(-375, 0);
        press(&window, Qt::Key_Return);
        QCOMPARE(clicks, 1);
        press(&window, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(clicks, 2);
    }

    void returnInANamedFieldClicksItsButton()
    {
        AppWindow window;
        auto *page = new NamedPage(QStringLiteral("登录"));
        window.setRootPage(page);
        window.makeKeyAndVisible();
        page->view();
        auto *account = new QLineEdit(page);
        auto *password = new QLineEdit(page);
        password->setEchoMode(QLineEdit::Password);
        auto *login = new QPushButton(QStringLiteral("登录"), page);
        account->setGeometry(10, 10, 200, 30);
        password->setGeometry(10, 50, 200, 30);
        login->setGeometry(10, 90, 200, 30);
        // The casts give the initializer list a single element type, `QWidget *`.
        for (QWidget *w : {static_cast<QWidget *>(account), static_cast<QWidget *>(password),
                           static_cast<QWidget *>(login)})
            w->show();
        int clicks = 0;
        connect(login, &QPushButton::clicked, this, [&] { ++clicks; });
        // The second argument ties the button to the password field: Return in the account field
        // clicks nothing, while Return in the password field clicks.
        DesktopKeys::returnClicks(login, password);
        window.activateWindow();
        account->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), account);
        press(&window, Qt::Key_Return);
        QCOMPARE(clicks, 0);
        password->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), password);
        QTest::keyClicks(password, QStringLiteral("secret"));
        press(&window, Qt::Key_Return);
        QCOMPARE(clicks, 1);
        // A disabled button stays unpressed.
        login->setEnabled(false);
        press(&window, Qt::Key_Return);
        QCOMPARE(clicks, 1);
    }

    void ctrlQQuitsFromAnywhere()
    {
        AppWindow window;
        auto *page = new NamedPage(QStringLiteral("根"));
        window.setRootPage(page);
        window.makeKeyAndVisible();
        page->view();
        auto *field = new QLineEdit(page);
        field->show();
        int quits = 0;
        // The counter is a local; `cleanup` clears this action afterwards.
        DesktopKeys::setQuitAction([&] { ++quits; });
        press(&window, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(quits, 1);
        window.activateWindow();
        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);
        // Ctrl+Q works with focus in a text field too, and the field receives no character from
        // it.
        press(&window, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(quits, 2);
        QVERIFY(field->text().isEmpty());
    }

    void keysOfOtherWindowsAreLeftAlone()
    {
        AppWindow window;
        auto *stack = new NavigationStack(new NamedPage(QStringLiteral("根")));
        window.setRootPage(stack);
        window.makeKeyAndVisible();
        stack->pushPage(new NamedPage(QStringLiteral("二")), false);
        // `other` is a separate top-level window. Keys sent to it must not pop the pages of
        // `window`.
        QWidget other;
        other.show();
        QTest::keyClick(&other, Qt::Key_Escape);
        QTest::keyClick(&other, Qt::Key_Backspace);
        Clock::instance()->advance(400);
        QCOMPARE(stack->count(), 2);
    }

    void resizedWindowKeepsTheScreenLayout_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::newRow("375x667") << QStringLiteral("375x667");
        QTest::newRow("320x480") << QStringLiteral("320x480");
    }
    void resizedWindowKeepsTheScreenLayout()
    {
        QFETCH(QString, screen);
        // `setSize` takes a "WIDTHxHEIGHT" string and returns whether it accepted it. The window
        // is then expected to open at exactly that size.
        QVERIFY(ScreenMetrics::setSize(screen));
        const QSize size = ScreenMetrics::size().toSize();
        AppWindow window;
        auto *stack = new NavigationStack(new NamedPage(QStringLiteral("根")));
        window.setRootPage(stack);
        window.makeKeyAndVisible();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.size(), size);
        // What a window manager ignoring the fixed size (or none) does.
        window.setMinimumSize(0, 0);
        window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        window.resize(size + QSize(200, 150));
        // Checked right after the resize: the stack keeps the screen's rectangle at the origin
        // while the window is larger. `QTRY_COMPARE` then waits for the window to return to the
        // screen size.
        QCOMPARE(stack->geometry(), QRect(QPoint(0, 0), size));
        QTRY_COMPARE(window.size(), size);
        QCOMPARE(stack->geometry(), QRect(QPoint(0, 0), size));
        qh::test::saveScreen(&window, QStringLiteral("desktop_resized_") + screen);
        ScreenMetrics::reset();
    }

    void barPicturesStayWhole_data()
    {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("right");
        // A negative left or right inset pulls the 25-pixel picture toward that edge of the
        // 40-pixel button.
        QTest::newRow("pulled left") << -18 << 0;
        QTest::newRow("pulled right") << 0 << -20;
    }
    void barPicturesStayWhole()
    {
        QFETCH(int, left);
        QFETCH(int, right);
        QPixmap picture(25, 25);
        picture.fill(Qt::red);
        BarButton button(picture);
        button.resize(40, 40);
        // The second and fourth arguments carry the row's left and right values.
        button.setPictureInsets(EdgeInsets(0, left, 0, right));
        const QImage shot = button.grab().toImage();
        int redColumns = 0;
        // Row 20 crosses the middle of the 40-pixel-high button. Exactly 25 red columns there
        // means the picture is drawn whole, neither clipped nor scaled.
        for (int x = 0; x < shot.width(); ++x)
            redColumns += QColor(shot.pixel(x, 20)) == QColor(Qt::red) ? 1 : 0;
        QCOMPARE(redColumns, 25);
        // Still pulled the way the inset asks, to the edge.
        QCOMPARE(QColor(shot.pixel(left < 0 ? 0 : 39, 20)), QColor(Qt::red));
    }

    void wideTitleViewFillsTheRoomBetweenItems()
    {
        AppWindow window;
        auto *page = new NamedPage(QStringLiteral("搜索"));
        auto *field = new QLineEdit;
        // The field asks for the full screen width, more than the bar has room for beside the
        // cancel button.
        field->resize(int(ScreenMetrics::width()), 30);
        page->setTitleView(field);
        page->setRightBarItem(new BarButton(QStringLiteral("取消")));
        auto *stack = new NavigationStack(page);
        window.setRootPage(stack);
        window.makeKeyAndVisible();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget *cancel = page->rightBarItem();
        QCOMPARE(field->x(), 8);
        // The field runs from x=8 to 8 pixels before the cancel item. `right()` is inclusive,
        // hence the +1.
        QCOMPARE(field->geometry().right() + 1 + 8, cancel->x());
        qh::test::saveScreen(&window, QStringLiteral("desktop_search_field"));
        // A narrow title view stays centred on the bar.
        auto *narrow = new QLabel(QStringLiteral("标题"));
        narrow->resize(100, 30);
        page->setTitleView(narrow);
        // `QTRY_VERIFY` waits for the bar to lay out the new title view. A difference of up to 1
        // pixel from the bar's centre is allowed for rounding.
        QTRY_VERIFY(qAbs(narrow->geometry().center().x() - int(ScreenMetrics::width()) / 2) <= 1);
    }

    void qtDialogsSpeakChinese()
    {
        QVERIFY(installQtTranslations());
        // The dialog keeps its folders and history in the profile, as the
        // app's does, not in the user's own settings.
        qh::test::TempProfile profile;
        QFileDialog dialog(nullptr, QStringLiteral("选取照片"));
        // A non-native dialog is built from Qt widgets, so `findChild` can reach its button box
        // and read the translated texts.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *box = dialog.findChild<QDialogButtonBox *>();
        QVERIFY(box);
        QStringList texts;
        for (QAbstractButton *b : box->buttons())
            texts << b->text();
        qh::test::saveScreen(&dialog, QStringLiteral("desktop_file_dialog"));
        // On failure, the message lists every button text found, joined by commas.
        QVERIFY2(texts.contains(QStringLiteral("取消")), qPrintable(texts.join(QLatin1Char(','))));
        // This accepts either the exact text with its mnemonic or any button text containing the
        // word.
        QVERIFY2(texts.contains(QStringLiteral("打开(&O)")) || texts.join(QString()).contains(QStringLiteral("打开")),
                 qPrintable(texts.join(QLatin1Char(','))));
        // Esc still closes Qt's own dialog: its keys are its own.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
    }

    void defaultLogKeepsWarningsAndRequests()
    {
        // Defaults: HTTP keeps info but not debug, the app category keeps warnings, and the other
        // listed categories report neither debug nor info.
        Logging::applyDefaults();
        QVERIFY(lcHttp().isInfoEnabled());
        QVERIFY(!lcHttp().isDebugEnabled());
        QVERIFY(lcApp().isWarningEnabled());
        for (const QLoggingCategory *c : {&lcApp(), &lcWeb(), &lcUi(), &lcKit(), &lcCache()}) {
            QVERIFY2(!c->isDebugEnabled(), c->categoryName());
            QVERIFY2(!c->isInfoEnabled(), c->categoryName());
        }
        // The wildcard rule turns on debug for `lcApp`, so its category name falls under that
        // pattern. The empty rule string afterwards removes the rule.
        QLoggingCategory::setFilterRules(QStringLiteral("qinghe.*.debug=true"));
        QVERIFY(lcApp().isDebugEnabled());
        QLoggingCategory::setFilterRules(QString());
    }
};

// `QTEST_MAIN` makes the application object and runs every private slot. The `.moc` include is
// needed because the `Q_OBJECT` class is declared in this .cpp file.
QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
