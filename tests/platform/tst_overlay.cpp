#include "support/testsupport.h"
#include "support/wheelinput.h"

#include "platform/base/clock.h"
#include "platform/views/appwindow.h"
#include "platform/views/desktopkeys.h"
#include "platform/views/page.h"
#include "platform/widgets/actionsheet.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/progresshud.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace qh;

namespace {

class RecordingDelegate : public QObject, public AlertViewDelegate, public ActionSheetDelegate
{
public:
    QList<int> alertAnswers;
    QList<int> sheetAnswers;
    void alertView(AlertView *, int index) override { alertAnswers << index; }
    void actionSheet(ActionSheet *, int index) override { sheetAnswers << index; }
};

// A phone-sized window with one button, to see that overlays keep touches
// from the page beneath.
struct PhoneWindow
{
    QWidget window;
    QPushButton *button;
    PhoneWindow()
    {
        window.resize(375, 667);
        window.setStyleSheet(QStringLiteral("background: #fff;"));
        button = new QPushButton(QStringLiteral("页面按钮"), &window);
        button->setGeometry(20, 300, 335, 44);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    // A real click through the window system, hit-tested like a touch.
    void tapAt(QPoint pos) { QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, pos); }
};

// A page with a text field that has the keys, counting the wheel turns it
// gets, as the root of the app's window.
class FieldPage : public Page
{
public:
    QLineEdit *field;
    int wheels = 0;
    FieldPage()
    {
        field = new QLineEdit(this);
        field->setGeometry(20, 100, 335, 40);
    }

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        ++wheels;
        event->accept();
    }
};

struct AppPhone
{
    AppWindow window;
    FieldPage *page = new FieldPage;
    AppPhone()
    {
        window.setRootPage(page);
        window.makeKeyAndVisible();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        page->field->setFocus();
        QCOMPARE(QApplication::focusWidget(), page->field);
    }
    // A key as the keyboard sends it: to whatever has the focus.
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(window.windowHandle(), Qt::Key(key), mods);
    }
    void type(const QString &text)
    {
        for (QChar c : text)
            QTest::keyClick(window.windowHandle(), c.toLatin1());
    }
    // What the user sees at the middle of the window.
    [[nodiscard]] QWidget *atCentre() const { return window.childAt(window.rect().center()); }
};

// A page laid over the root later on, as a new root or a presented page is.
QWidget *coverWith(QWidget *window, bool raiseAfter)
{
    auto *cover = new QWidget(raiseAfter ? nullptr : window);
    cover->setAutoFillBackground(true);
    cover->setGeometry(window->rect());
    if (raiseAfter)
        cover->setParent(window);
    cover->show();
    if (raiseAfter)
        cover->raise();
    return cover;
}

} // namespace

class TestOverlay : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { Clock::instance()->setManual(true, QDateTime::fromSecsSinceEpoch(1'700'000'000)); }
    void cleanup()
    {
        ProgressHud::dismissAll();
        for (AlertView *a : AlertView::visibleAlerts())
            a->dismiss();
        Clock::instance()->setManual(false);
    }

    void alertReportsPressedIndexOnceToEveryListener()
    {
        PhoneWindow phone;
        RecordingDelegate delegate;
        QList<int> handled;
        auto *alert = new AlertView(QStringLiteral("温馨提示"), QStringLiteral("确定不再关注青禾号吗？"),
                                    QStringLiteral("取消"), {QStringLiteral("确定")});
        alert->setHandler([&](int i) { handled << i; });
        alert->setDelegate(&delegate);
        QSignalSpy clicked(alert, &AlertView::clicked);
        QPointer<AlertView> guard(alert);
        alert->show(&phone.window);

        QCOMPARE(AlertView::lastShown(), alert);
        QCOMPARE(AlertView::visibleAlerts(), QList<AlertView *>{alert});
        QCOMPARE(alert->buttonTitles(), (QStringList{QStringLiteral("取消"), QStringLiteral("确定")}));
        QCOMPARE(alert->cancelButtonIndex(), 0);
        QVERIFY(alert->widget() && alert->widget()->isVisible());
        test::saveScreen(&phone.window, QStringLiteral("overlay_alert"));

        // The page beneath gets no touch while the alert shows.
        QSignalSpy pageClicks(phone.button, &QPushButton::clicked);
        phone.tapAt(QPoint(40, 322));
        QCOMPARE(pageClicks.count(), 0);

        QVERIFY(alert->pressButton(QStringLiteral("确定")));
        QVERIFY(!alert->pressButton(0)); // already answered
        QCOMPARE(handled, QList<int>{1});
        QCOMPARE(delegate.alertAnswers, QList<int>{1});
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(AlertView::lastRecord().answer, 1);
        QCOMPARE(AlertView::lastRecord().title, QStringLiteral("温馨提示"));
        QVERIFY(AlertView::visibleAlerts().isEmpty());
        QTRY_VERIFY(guard.isNull()); // shown alerts delete themselves
    }

    void alertButtonNumbering_data()
    {
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<int>("press");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("pressedTitle");
        QTest::newRow("cancel is 0") << "取消" << QStringList{"微信", "微博"} << 0 << true << "取消";
        QTest::newRow("others follow") << "取消" << QStringList{"微信", "微博"} << 2 << true << "微博";
        QTest::newRow("no cancel") << "" << QStringList{"我知道了"} << 0 << true << "我知道了";
        QTest::newRow("past the end") << "取消" << QStringList{"确定"} << 2 << false << "";
        QTest::newRow("negative") << "取消" << QStringList{} << -1 << false << "";
    }
    void alertButtonNumbering()
    {
        QFETCH(QString, cancel);
        QFETCH(QStringList, others);
        QFETCH(int, press);
        QFETCH(bool, taken);
        QFETCH(QString, pressedTitle);
        AlertView alert(QStringLiteral("提示"), QString(), cancel, others);
        QCOMPARE(alert.cancelButtonIndex(), cancel.isEmpty() ? -1 : 0);
        int got = -2;
        alert.setHandler([&](int i) { got = i; });
        QTimer::singleShot(0, &alert, [&] { alert.pressButton(press) || (alert.dismiss(), true); });
        const int answer = alert.exec(); // no window: the alert is its own
        QCOMPARE(answer, taken ? press : -1);
        QCOMPARE(got, taken ? press : -2);
        if (taken)
            QCOMPARE(alert.buttonTitle(answer), pressedTitle);
    }

    void alertSkipsDelegateThatIsGone()
    {
        auto *delegate = new RecordingDelegate;
        bool handled = false;
        auto *alert = AlertView::show(QStringLiteral("删除"), QStringLiteral("确定永久删除该收藏吗？"),
                                      QStringLiteral("取消"), {QStringLiteral("确定")}, [&](int) { handled = true; });
        alert->setDelegate(delegate);
        delete delegate;
        QVERIFY(alert->pressButton(1)); // must not reach the deleted delegate
        QVERIFY(handled);
    }

    void alertShownBeforeAnotherIsAnsweredKeepsBoth()
    {
        PhoneWindow phone;
        QList<int> first, second;
        auto *a = AlertView::show(QStringLiteral("一"), {}, QStringLiteral("取消"), {QStringLiteral("确定")},
                                  [&](int i) { first << i; }, &phone.window);
        auto *b = AlertView::show(QStringLiteral("二"), {}, QStringLiteral("取消"), {QStringLiteral("确定")},
                                  [&](int i) { second << i; }, &phone.window);
        QCOMPARE(AlertView::lastShown(), b);
        QCOMPARE(AlertView::visibleAlerts().size(), 2);
        QVERIFY(b->pressButton(0));
        QVERIFY(a->pressButton(1));
        QCOMPARE(first, QList<int>{1});
        QCOMPARE(second, QList<int>{0});
    }

    void windowClosedUnderAnAlertEndsItUnanswered()
    {
        auto *window = new QWidget;
        window->resize(320, 480);
        window->show();
        bool answered = false;
        auto *alert = AlertView::show(QStringLiteral("提示"), QStringLiteral("窗口关闭"), QStringLiteral("确定"), {},
                                      [&](int) { answered = true; }, window);
        QPointer<AlertView> guard(alert);
        QSignalSpy dismissed(alert, &AlertView::dismissed);
        delete window;
        QCOMPARE(dismissed.count(), 1);
        QVERIFY(AlertView::visibleAlerts().isEmpty());
        QVERIFY(!answered);
        QTRY_VERIFY(guard.isNull());
    }

    void actionSheetNumbering_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("cancelIndex");
        QTest::newRow("system order, cancel last")
            << int(ActionSheet::CancelLast) << QStringList{"刷新", "后退", "用 Safari 打开", "取消"} << 3;
        QTest::newRow("cancel first") << int(ActionSheet::CancelFirst)
                                      << QStringList{"取消", "刷新", "后退", "用 Safari 打开"} << 0;
    }
    void actionSheetNumbering()
    {
        QFETCH(int, position);
        QFETCH(QStringList, expected);
        QFETCH(int, cancelIndex);
        PhoneWindow phone;
        RecordingDelegate delegate;
        auto *sheet = new ActionSheet(QString(), QStringLiteral("取消"),
                                      {QStringLiteral("刷新"), QStringLiteral("后退"), QStringLiteral("用 Safari 打开")},
                                      ActionSheet::CancelPosition(position));
        sheet->setDelegate(&delegate);
        QPointer<ActionSheet> guard(sheet);
        QCOMPARE(sheet->buttonTitles(), expected);
        QCOMPARE(sheet->cancelButtonIndex(), cancelIndex);
        sheet->show(&phone.window);
        QCOMPARE(ActionSheet::lastShown(), sheet);
        if (position == ActionSheet::CancelLast)
            test::saveScreen(&phone.window, QStringLiteral("overlay_actionsheet"));
        // A tap on the dimmed area above the buttons is a cancel.
        phone.tapAt(QPoint(180, 40));
        QCOMPARE(delegate.sheetAnswers, QList<int>{cancelIndex});
        QTRY_VERIFY(guard.isNull()); // closed sheets delete themselves
    }

    void actionSheetButtonTapReportsIndex()
    {
        PhoneWindow phone;
        int got = -1;
        auto *sheet = new ActionSheet(QStringLiteral("13800000000"), QStringLiteral("取消"),
                                      {QStringLiteral("呼叫"), QStringLiteral("复制")}, ActionSheet::CancelFirst);
        sheet->setHandler([&](int i) { got = i; });
        sheet->show(&phone.window);
        auto *copy = sheet->widget()->findChild<QPushButton *>(QStringLiteral("button2"));
        QVERIFY(copy);
        QCOMPARE(copy->text(), QStringLiteral("复制"));
        QTest::mouseClick(copy, Qt::LeftButton);
        QCOMPARE(got, 2);
    }

    void hudKindsAreRecordedAndPictured_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("selfHiding");
        QTest::newRow("spinner") << int(ProgressHud::Kind::Spinner) << "加载中" << false;
        QTest::newRow("spinner without text") << int(ProgressHud::Kind::Spinner) << "" << false;
        QTest::newRow("success") << int(ProgressHud::Kind::Success) << "已清除缓存" << true;
        QTest::newRow("error") << int(ProgressHud::Kind::Error) << "请求超时" << true;
        QTest::newRow("info") << int(ProgressHud::Kind::Info) << "请先登录后再关注该青禾号" << true;
        QTest::newRow("progress") << int(ProgressHud::Kind::Progress) << "上传头像…" << false;
    }
    void hudKindsAreRecordedAndPictured()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(bool, selfHiding);
        PhoneWindow phone;
        ProgressHud::clearHistory();
        switch (ProgressHud::Kind(kind)) {
        case ProgressHud::Kind::Spinner: ProgressHud::show(text); break;
        case ProgressHud::Kind::Success: ProgressHud::showSuccess(text); break;
        case ProgressHud::Kind::Error: ProgressHud::showError(text); break;
        case ProgressHud::Kind::Info: ProgressHud::showInfo(text); break;
        case ProgressHud::Kind::Progress: ProgressHud::showProgress(0.4, text); break;
        case ProgressHud::Kind::None: break;
        }
        QCOMPARE(int(ProgressHud::lastKind()), kind);
        QCOMPARE(ProgressHud::lastMessage(), text);
        QVERIFY(ProgressHud::isVisibleNow(&phone.window));
        test::saveScreen(&phone.window, QStringLiteral("overlay_hud_%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_')));

        // Modal: the page button underneath is not reached.
        QSignalSpy pageClicks(phone.button, &QPushButton::clicked);
        phone.tapAt(QPoint(40, 322));
        QCOMPARE(pageClicks.count(), 0);

        const int stay = ProgressHud::displayDuration(text);
        Clock::instance()->advance(stay - 1);
        QVERIFY(ProgressHud::isVisibleNow(&phone.window));
        Clock::instance()->advance(1);
        QCOMPARE(ProgressHud::isVisibleNow(&phone.window), !selfHiding);
        ProgressHud::dismiss(&phone.window);
        QVERIFY(!ProgressHud::isVisibleNow(&phone.window));
        phone.tapAt(QPoint(40, 322));
        QCOMPARE(pageClicks.count(), 1); // touches reach the page again
    }

    void hudDurationGrowsWithTextWithinBounds()
    {
        QCOMPARE(ProgressHud::displayDuration(QString()), 1500);
        QVERIFY(ProgressHud::displayDuration(QString(30, QChar(u'字'))) > 1500);
        QCOMPARE(ProgressHud::displayDuration(QString(500, QChar(u'字'))), 5000);
    }

    void hudNewerMessageKeepsItsOwnTime()
    {
        PhoneWindow phone;
        ProgressHud::showError(QStringLiteral("操作失败"));
        Clock::instance()->advance(1000);
        // A spinner shown before the error hid itself must not be taken
        // away by the error's timer.
        ProgressHud::show(QStringLiteral("加载中"));
        Clock::instance()->advance(10'000);
        QCOMPARE(ProgressHud::currentKind(&phone.window), ProgressHud::Kind::Spinner);
        ProgressHud::showSuccess(QStringLiteral("关注成功"));
        QCOMPARE(ProgressHud::currentKind(&phone.window), ProgressHud::Kind::Success);
        Clock::instance()->advance(ProgressHud::displayDuration(QStringLiteral("关注成功")));
        QCOMPARE(ProgressHud::currentKind(&phone.window), ProgressHud::Kind::None);
        const auto history = ProgressHud::history();
        QVERIFY(history.size() >= 3);
        QCOMPARE(history.at(history.size() - 3).text, QStringLiteral("操作失败"));
    }

    void hudIsOnePerWindow()
    {
        PhoneWindow a, b;
        ProgressHud::show(QStringLiteral("一"), &a.window);
        ProgressHud::show(QStringLiteral("二"), &b.window);
        QCOMPARE(ProgressHud::forWindow(&a.window), ProgressHud::forWindow(a.button)); // same window
        QVERIFY(ProgressHud::forWindow(&a.window) != ProgressHud::forWindow(&b.window));
        ProgressHud::dismiss(&a.window);
        QVERIFY(!ProgressHud::isVisibleNow(&a.window));
        QCOMPARE(ProgressHud::forWindow(&b.window)->text(), QStringLiteral("二"));
        QVERIFY(ProgressHud::isVisibleNow(&b.window));
    }

    void hudWithoutAnyWindowStillRecords()
    {
        ProgressHud::show(QStringLiteral("无窗口"));
        QCOMPARE(ProgressHud::lastMessage(), QStringLiteral("无窗口"));
        ProgressHud::showProgress(qQNaN());
        QCOMPARE(ProgressHud::lastKind(), ProgressHud::Kind::Progress);
        ProgressHud::dismiss();
    }

    void alertFitsItsTexts_data()
    {
        QTest::addColumn<int>("screenWidth");
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<bool>("sideBySide");
        const QStringList update{QStringLiteral("去App Store下载")};
        QTest::newRow("320, long title: stacked") << 320 << update << false;
        QTest::newRow("375, long title: stacked") << 375 << update << false;
        QTest::newRow("375, short titles: side by side") << 375 << QStringList{QStringLiteral("确定")} << true;
        QTest::newRow("320, three buttons: stacked")
            << 320 << QStringList{QStringLiteral("确定"), QStringLiteral("稍后")} << false;
    }
    void alertFitsItsTexts()
    {
        QFETCH(int, screenWidth);
        QFETCH(QStringList, others);
        QFETCH(bool, sideBySide);
        QWidget window;
        window.resize(screenWidth, screenWidth == 320 ? 480 : 667);
        window.setStyleSheet(QStringLiteral("background: #fff;"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A message with a long unbroken run must wrap inside the panel too.
        auto *alert = AlertView::show(QStringLiteral("发现新版本"),
                                      QStringLiteral("新版本 3.1.0 已发布：修复了若干问题。详情见 "
                                                     "https://example.com/qinghe/releases/3.1.0/notes-for-this-version"),
                                      QStringLiteral("取消"), others, {}, &window);
        QWidget *panel = alert->widget()->findChild<QWidget *>(QStringLiteral("qhAlertPanel"));
        QVERIFY(panel);
        const QRect panelRect(panel->mapTo(&window, QPoint(0, 0)), panel->size());
        QVERIFY(window.rect().contains(panelRect));
        QCOMPARE(panel->property("sideBySide").toBool(), sideBySide);

        // Every text lies inside the panel, every title fits its button.
        for (QWidget *text : {panel->findChild<QWidget *>(QStringLiteral("title")),
                              panel->findChild<QWidget *>(QStringLiteral("message"))}) {
            QVERIFY(text);
            QVERIFY(panel->rect().contains(text->geometry()));
            QVERIFY(text->height() >= text->heightForWidth(text->width()));
        }
        const QList<QAbstractButton *> buttons = panel->findChildren<QAbstractButton *>();
        QCOMPARE(buttons.size(), others.size() + 1);
        for (QAbstractButton *b : buttons) {
            QVERIFY2(panel->rect().contains(b->geometry()), qPrintable(b->text()));
            QFont f;
            f.setPixelSize(13); // the smallest a title may shrink to
            QVERIFY2(QFontMetrics(f).horizontalAdvance(b->text()) <= b->width(), qPrintable(b->text()));
        }
        // Cancel: left when side by side, at the bottom when stacked.
        QAbstractButton *cancel = panel->findChild<QAbstractButton *>(QStringLiteral("button0"));
        for (QAbstractButton *b : buttons) {
            if (b == cancel)
                continue;
            if (sideBySide)
                QVERIFY(cancel->x() < b->x());
            else
                QVERIFY(cancel->y() > b->y());
        }
        test::saveScreen(&window, QStringLiteral("overlay_alert_%1_%2buttons%3")
                                      .arg(screenWidth)
                                      .arg(others.size() + 1)
                                      .arg(sideBySide ? QStringLiteral("_side") : QString()));
        QVERIFY(alert->pressButton(0));
    }

    // An alert, a sheet of choices and a wait stay above whatever the
    // window gets after them: a page made over them, or one put in and
    // raised as a new root page is. Among themselves the last shown lies
    // on top.
    void layersStayAboveWhatComesAfter_data()
    {
        QTest::addColumn<bool>("raiseAfter");
        QTest::newRow("made over them") << false;
        QTest::newRow("put in and raised") << true;
    }
    void layersStayAboveWhatComesAfter()
    {
        QFETCH(bool, raiseAfter);
        AppPhone phone;
        auto *alert = AlertView::show(QStringLiteral("提示"), QStringLiteral("发现新版本"), QStringLiteral("取消"),
                                      {QStringLiteral("下载")}, {}, &phone.window);
        QWidget *overlay = alert->widget();
        coverWith(&phone.window, raiseAfter);
        QVERIFY(overlay->isAncestorOf(phone.atCentre()) || phone.atCentre() == overlay);
        test::saveScreen(&phone.window, QStringLiteral("overlay_alert_over_new_page"));

        auto *sheet = new ActionSheet(QString(), QStringLiteral("取消"), {QStringLiteral("拍照")});
        sheet->show(&phone.window);
        coverWith(&phone.window, raiseAfter);
        const QObjectList order = phone.window.children();
        QVERIFY(order.indexOf(sheet->widget()) > order.indexOf(overlay));
        QVERIFY(sheet->widget()->isAncestorOf(phone.atCentre()) || phone.atCentre() == sheet->widget());
        sheet->dismiss();

        ProgressHud::show(QStringLiteral("正在提交"), &phone.window);
        coverWith(&phone.window, raiseAfter);
        QCOMPARE(phone.atCentre(), ProgressHud::forWindow(&phone.window));
        ProgressHud::dismiss(&phone.window);
        QVERIFY(overlay->isAncestorOf(phone.atCentre()) || phone.atCentre() == overlay);
        // Esc reaches the alert that shows, not one hidden beneath a page.
        phone.press(Qt::Key_Escape);
        QVERIFY(AlertView::visibleAlerts().isEmpty());
    }

    // While an alert shows, it has the keys: letters, arrows and Tab reach
    // nothing behind it, whether sent to the focus or straight to a widget
    // behind it, and neither does the wheel. A page that takes the focus
    // meanwhile gets it when the alert goes, and typing goes on there.
    void alertKeepsKeysAndWheelFromBehind()
    {
        AppPhone phone;
        phone.type(QStringLiteral("ab"));
        QCOMPARE(phone.page->field->text(), QStringLiteral("ab"));
        QList<int> answers;
        auto *alert = AlertView::show(QStringLiteral("温馨提示"), QStringLiteral("确定不再关注青禾号"),
                                      QStringLiteral("取消"), {QStringLiteral("确定")}, [&](int i) { answers << i; },
                                      &phone.window);
        QVERIFY(alert->widget()->isAncestorOf(QApplication::focusWidget())
                || QApplication::focusWidget() == alert->widget());
        phone.type(QStringLiteral("cd"));
        for (int key : {int(Qt::Key_Right), int(Qt::Key_Left), int(Qt::Key_Tab), int(Qt::Key_Backspace)})
            phone.press(key);
        QTest::keyClick(phone.page->field, Qt::Key_E);
        test::wheelTurn(phone.page, -2);
        test::wheelTurnAt(&phone.window, phone.page->field->geometry().center(), -2);
        QCOMPARE(phone.page->field->text(), QStringLiteral("ab"));
        QCOMPARE(phone.page->wheels, 0);
        // Nor a press that reaches a button behind it (a tap already under
        // way as the alert came).
        auto *behind = new QPushButton(QStringLiteral("关注"), phone.page);
        behind->setGeometry(20, 300, 100, 40);
        behind->show();
        QSignalSpy clicks(behind, &QPushButton::clicked);
        QTest::mouseClick(behind, Qt::LeftButton);
        QCOMPARE(clicks.count(), 0);
        QVERIFY(alert->isVisible());
        QVERIFY(answers.isEmpty());

        // A field that takes the focus behind the alert gets it afterwards.
        auto *other = new QLineEdit(phone.page);
        other->setGeometry(20, 200, 335, 40);
        other->show();
        other->setFocus();
        QVERIFY(!other->hasFocus());
        phone.press(Qt::Key_Escape);
        QCOMPARE(answers, QList<int>{0});
        QCOMPARE(QApplication::focusWidget(), other);
        phone.type(QStringLiteral("xy"));
        QCOMPARE(other->text(), QStringLiteral("xy"));
        QCOMPARE(phone.page->field->text(), QStringLiteral("ab"));
    }

    // A key handed to a widget behind an alert by the app itself (the web
    // engine gives its view the keys its page did not use, some time after
    // they were pressed) was pressed before the alert came: it reaches
    // neither the widget nor the alert, whose button has the keys.
    void keyHandedBackBehindAnAlertAnswersNothing_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("space") << int(Qt::Key_Space);
        QTest::newRow("return") << int(Qt::Key_Return);
        QTest::newRow("letter") << int(Qt::Key_A);
    }
    void keyHandedBackBehindAnAlertAnswersNothing()
    {
        QFETCH(int, key);
        AppPhone phone;
        QList<int> answers;
        auto *alert = AlertView::show(QStringLiteral("分享到"), {}, QStringLiteral("取消"), {QStringLiteral("微信好友")},
                                      [&](int i) { answers << i; }, &phone.window);
        QAbstractButton *share = nullptr;
        for (QAbstractButton *button : alert->widget()->findChildren<QAbstractButton *>()) {
            if (button->text() == QStringLiteral("微信好友"))
                share = button;
        }
        QVERIFY(share);
        share->setFocus();
        QCOMPARE(QApplication::focusWidget(), share);
        const QString text = key == Qt::Key_A ? QStringLiteral("a") : QString();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(phone.page->field, &press);
        QCoreApplication::sendEvent(phone.page->field, &release);
        QCoreApplication::processEvents();
        QVERIFY(answers.isEmpty());
        QVERIFY(alert->isVisible());
        QVERIFY(phone.page->field->text().isEmpty());
        // A key the user presses now still goes to the alert.
        phone.press(Qt::Key_Space);
        QCOMPARE(answers, QList<int>{1});
    }

    // A message shown over an alert is in front of it until it goes, also
    // when it ends a wait the alert came over: neither a tap on the
    // alert's buttons nor Esc or Return answers what the message covers.
    // Once the message has gone, the alert answers again.
    void messageOverAnAlertIsInFrontUntilItGoes_data()
    {
        QTest::addColumn<bool>("afterAWait");
        QTest::newRow("message over the alert") << false;
        QTest::newRow("wait ended by a message, the alert came over the wait") << true;
    }
    void messageOverAnAlertIsInFrontUntilItGoes()
    {
        QFETCH(bool, afterAWait);
        AppPhone phone;
        if (afterAWait)
            ProgressHud::show(QStringLiteral("正在提交…"), &phone.window);
        QList<int> answers;
        auto *alert = AlertView::show(QStringLiteral("温馨提示"), QStringLiteral("确定不再关注青禾号"),
                                      QStringLiteral("取消"), {QStringLiteral("确定")}, [&](int i) { answers << i; },
                                      &phone.window);
        QAbstractButton *yes = nullptr;
        for (QAbstractButton *button : alert->widget()->findChildren<QAbstractButton *>()) {
            if (button->text() == QStringLiteral("确定"))
                yes = button;
        }
        QVERIFY(yes);
        const QString text = QStringLiteral("请求失败");
        ProgressHud::showError(text, &phone.window);
        QVERIFY(ProgressHud::isVisibleNow(&phone.window));
        QTest::mouseClick(phone.window.windowHandle(), Qt::LeftButton, {}, yes->mapTo(&phone.window, yes->rect().center()));
        for (int key : {int(Qt::Key_Escape), int(Qt::Key_Return), int(Qt::Key_Backspace)})
            phone.press(key);
        QVERIFY(answers.isEmpty());
        QVERIFY(alert->isVisible());
        QCOMPARE(DesktopKeys::frontLayerOf(&phone.window), static_cast<QWidget *>(ProgressHud::forWindow(&phone.window)));

        Clock::instance()->advance(ProgressHud::displayDuration(text));
        QVERIFY(!ProgressHud::isVisibleNow(&phone.window));
        phone.press(Qt::Key_Escape);
        QCOMPARE(answers, QList<int>{0});
    }

    // The keys go back to the field that had them, and the second of two
    // alerts gives them to the first.
    void alertsGiveTheKeysBackInTurn()
    {
        AppPhone phone;
        auto *first = AlertView::show(QStringLiteral("一"), {}, QStringLiteral("取消"), {QStringLiteral("确定")}, {},
                                      &phone.window);
        auto *second = AlertView::show(QStringLiteral("二"), {}, QStringLiteral("知道了"), {}, {}, &phone.window);
        QVERIFY(second->widget()->isAncestorOf(QApplication::focusWidget())
                || QApplication::focusWidget() == second->widget());
        phone.press(Qt::Key_Escape);
        QCOMPARE(AlertView::visibleAlerts(), QList<AlertView *>{first});
        QVERIFY(first->widget()->isAncestorOf(QApplication::focusWidget())
                || QApplication::focusWidget() == first->widget());
        phone.press(Qt::Key_Escape);
        QVERIFY(AlertView::visibleAlerts().isEmpty());
        QCOMPARE(QApplication::focusWidget(), phone.page->field);
        phone.type(QStringLiteral("ok"));
        QCOMPARE(phone.page->field->text(), QStringLiteral("ok"));
    }

    // A wait (spinner or ring) can always be left with Esc or back: the
    // requests begun with it end, what the page asked for runs, the keys go
    // back to the field with its text. A request begun later is not the
    // wait's; a wait that ends by itself runs nothing; a message is not a
    // wait and leaves the typing where it was.
    void waitCanBeLeft_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<bool>("ring");
        QTest::newRow("Esc") << int(Qt::Key_Escape) << int(Qt::NoModifier) << false;
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << int(Qt::NoModifier) << false;
        QTest::newRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier) << false;
        QTest::newRow("Esc, ring") << int(Qt::Key_Escape) << int(Qt::NoModifier) << true;
    }
    void waitCanBeLeft()
    {
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(bool, ring);
        AppPhone phone;
        phone.type(QStringLiteral("hello"));
        if (ring)
            ProgressHud::showProgress(0.3, QStringLiteral("上传头像…"), &phone.window);
        else
            ProgressHud::show(QStringLiteral("正在提交"), &phone.window);
        QObject own, later;
        QStringList ended;
        ProgressHud::adoptRequest(&own, [&] { ended << QStringLiteral("own"); });
        int leftRuns = 0;
        ProgressHud::whenLeft(&phone.window, [&] { ++leftRuns; }, &phone.window);
        QSignalSpy left(ProgressHud::forWindow(&phone.window), &ProgressHud::left);
        // The next turn of the event loop: no longer the tap that began it.
        QCoreApplication::sendPostedEvents(ProgressHud::forWindow(&phone.window), QEvent::MetaCall);
        ProgressHud::adoptRequest(&later, [&] { ended << QStringLiteral("later"); });
        phone.type(QStringLiteral("zz"));
        QCOMPARE(phone.page->field->text(), QStringLiteral("hello"));

        phone.press(key, Qt::KeyboardModifiers(mods));
        QVERIFY(!ProgressHud::isVisibleNow(&phone.window));
        QCOMPARE(ended, QStringList{QStringLiteral("own")});
        QCOMPARE(leftRuns, 1);
        QCOMPARE(left.count(), 1);
        QCOMPARE(QApplication::focusWidget(), phone.page->field);
        QCOMPARE(phone.page->field->text(), QStringLiteral("hello"));
        phone.type(QStringLiteral("w"));
        QCOMPARE(phone.page->field->text(), QStringLiteral("hellow"));

        // Ended the usual way: nothing is left, nothing runs.
        ProgressHud::show(QStringLiteral("正在提交"), &phone.window);
        ProgressHud::whenLeft(&phone.window, [&] { ++leftRuns; }, &phone.window);
        ProgressHud::adoptRequest(&own, [&] { ended << QStringLiteral("again"); });
        ProgressHud::showError(QStringLiteral("提交失败"), &phone.window);
        phone.type(QStringLiteral("x"));
        QCOMPARE(phone.page->field->text(), QStringLiteral("hellowx"));
        phone.press(Qt::Key_Escape);
        QVERIFY(!ProgressHud::leaveWait(&phone.window));
        QCOMPARE(leftRuns, 1);
        QCOMPARE(ended, QStringList{QStringLiteral("own")});
    }
};

QTEST_MAIN(TestOverlay)
#include "tst_overlay.moc"
