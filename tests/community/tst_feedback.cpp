// The feedback form: typing rules, what it sends, the service's answers and
// the failures; the feedback kit's stand-in page and the message bar.

#include "shell/shelltestfixture.h"

#include "community/feedback/communityfeedbackpages.h"
#include "community/feedback/qsideaviewcontroller.h"
#include "community/feedback/qsnmessagebar.h"
#include "core/qsnhttp.h"
#include "platform/base/notificationcenter.h"
#include "platform/views/appwindow.h"
#include "platform/views/pageregistry.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/progresshud.h"
#include "shell/qsnavigationcontroller.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include <algorithm>

using qh::ProgressHud;

// Drives the feedback form inside one window and navigation stack, built once in initTestCase and
// shared by every test; each test starts from the bare root page because cleanup pops back to it.
class TestFeedback : public QObject, public qh::test::ShellTestFixture
{
    Q_OBJECT

    qh::AppWindow *m_window = nullptr;
    QSNavigationController *m_stack = nullptr;

    // Moves the fixture's clock forward by msecs (600 by default), then runs pending events, so
    // clock-driven transitions and message timeouts finish without real waiting; the message bar
    // test passes 3100 to outlast the bar.
    void settle(qint64 msecs = 600)
    {
        qh::Clock::instance()->advance(msecs);
        QCoreApplication::processEvents();
    }
    // A root page with the form pushed on it.
    QSIdeaViewController *openForm()
    {
        // The page comes from the registry by its registered name, and qobject_cast gives null if
        // that name makes another type; pushing without animation lets one settle() finish the
        // push.
        auto *form = qobject_cast<QSIdeaViewController *>(
            qh::PageRegistry::instance().create(QStringLiteral("QSIdeaViewController")));
        m_stack->pushViewController(form, false);
        settle();
        return form;
    }
    // Polls for up to 5000 ms until both the last message and its kind match, so the earlier
    // "正在提交" message, or the right text shown with the wrong kind, cannot pass.
    static bool waitForMessage(const QString &text, ProgressHud::Kind kind)
    {
        return QTest::qWaitFor([&] { return ProgressHud::lastMessage() == text && ProgressHud::lastKind() == kind; },
                               5000);
    }
    // Counts the requests the development server recorded on the feedback route; the empty-text
    // case uses it to prove nothing was sent.
    int requestCount() { return int(server().requests(QStringLiteral("Feedback&a=receive")).size()); }

private Q_SLOTS:
    void initTestCase()
    {
        // The server must run before any page can send, and the window must be exposed before
        // mouse clicks and focus checks reach real widgets.
        QVERIFY(startServer());
        registerCommunityFeedbackPages();
        qh::ScreenMetrics::reset();
        m_window = new qh::AppWindow;
        auto *root = new qh::Page;
        root->setTitle(QStringLiteral("首页"));
        m_stack = new QSNavigationController(root);
        m_window->setRootPage(m_stack);
        m_window->makeKeyAndVisible();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }
    void cleanupTestCase()
    {
        delete m_window;
        stopServer();
    }
    void init()
    {
        // Clearing both histories means lastMessage() and history() reflect only the test that
        // follows.
        beginTest();
        ProgressHud::clearHistory();
        QSNMessageBar::clearHistory();
    }
    void cleanup()
    {
        // Pops without animation and settles so the form is gone, then dismisses any message still
        // up, before endTest.
        m_stack->popToRootViewControllerAnimated(false);
        settle();
        ProgressHud::dismissAll();
        endTest();
    }

    void layoutAndPlaceholder()
    {
        // For a 320 by 568 screen the text field keeps a 10-point margin: 320 - 2 × 10 = 300 wide,
        // 230 high.
        QCOMPARE(QSIdeaViewController::textViewFrame(320, 568), QRect(10, 10, 300, 230));
        QSIdeaViewController *form = openForm();
        QCOMPARE(form->title(), QStringLiteral("意见反馈"));
        QVERIFY(form->btn_post->isVisible());
        QCOMPARE(form->btn_post->text(), QStringLiteral("提交"));
        QCOMPARE(form->textViewPlaceHolder->placeholderText(), QStringLiteral("请文明发言"));
        // One typed character clears the placeholder and one backspace brings it back, so it
        // follows whether the field is empty.
        QTest::keyClicks(form->textView, QStringLiteral("a"));
        QVERIFY(form->textViewPlaceHolder->placeholderText().isEmpty());
        QTest::keyClick(form->textView, Qt::Key_Backspace);
        QCOMPARE(form->textViewPlaceHolder->placeholderText(), QStringLiteral("请文明发言"));
        qh::test::saveScreen(m_window, QStringLiteral("feedback_form"));

        // Return ends the editing (the field lets the keys go, as the
        // phone's keyboard closes) and enters no line break. The window
        // then gives the keys back to the form's one field at once.
        form->textView->setFocus();
        QTest::keyClicks(form->textView, QStringLiteral("ab"));
        // The spy starts before Return so it catches the focus change Return causes; focusChanged
        // passes the old widget first, so letGo holds once textView was the widget that lost
        // focus.
        QSignalSpy focusMoves(qApp, &QApplication::focusChanged);
        QTest::keyClick(form->textView, Qt::Key_Return);
        QCOMPARE(form->textView->toPlainText(), QStringLiteral("ab"));
        const bool letGo = std::any_of(focusMoves.cbegin(), focusMoves.cend(), [form](const QList<QVariant> &move) {
            return move.at(0).value<QWidget *>() == form->textView;
        });
        QVERIFY(letGo);

        // Leaving takes the button off the bar.
        m_stack->popViewControllerAnimated(false);
        settle();
        QCoreApplication::processEvents();
    }

    void sending_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("fault"); // 0 none, 1 not JSON, 2 transport (HTTP 500), 3 taken, then no answer
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("closes");
        // An empty text is refused by the form itself, while blanks and 2001 characters are sent
        // and answered with the service's own refusal; 2000 characters are accepted, so the length
        // limit is the service's.
        QTest::newRow("empty is refused here") << "" << 0 << "请输入反馈内容!" << false;
        QTest::newRow("accepted") << "很好用，希望增加夜间模式" << 0 << "提交成功" << true;
        QTest::newRow("blanks are sent") << "   " << 0 << "反馈内容不能为空" << false;
        QTest::newRow("too long for the service") << QString(2001, QChar(0x597D)) << 0 << "反馈内容不能超过2000字" << false;
        QTest::newRow("2000 characters") << QString(2000, QChar(0x597D)) << 0 << "提交成功" << true;
        QTest::newRow("not JSON") << "文字" << 1 << "提交失败，请稍后再试" << false;
        QTest::newRow("transport failure") << "文字" << 2 << "提交失败，请检测网络是否连接正常!" << false;
        // The service may have it: not said to have failed.
        QTest::newRow("connection dropped after it went") << "文字" << 3 << QSNHttp::outcomeUnknownText() << false;
    }
    void sending()
    {
        QFETCH(QString, text);
        QFETCH(int, fault);
        QFETCH(QString, message);
        QFETCH(bool, closes);
        // The fault is set on the feedback route before the form opens; fault 0 leaves the
        // server's normal answer.
        if (fault == 1)
            server().setFault(QStringLiteral("Feedback&a=receive"), qh::dev::Fault::notJson());
        else if (fault == 2)
            server().setFault(QStringLiteral("Feedback&a=receive"), qh::dev::Fault::http500());
        else if (fault == 3)
            server().setFault(QStringLiteral("Feedback&a=receive"), qh::dev::Fault::takeAndClose());
        QSIdeaViewController *form = openForm();
        form->textView->setPlainText(text);
        QTest::mouseClick(form->btn_post, Qt::LeftButton);
        // Empty text: the hint appears at once on the click, focus goes back to the text field,
        // and with every reply handled the request count stays 0.
        if (text.isEmpty()) {
            QCOMPARE(ProgressHud::lastMessage(), message);
            QVERIFY(form->textView->hasFocus());
            QVERIFY(qh::test::repliesHandled());
            QCOMPARE(requestCount(), 0);
            return;
        }
        // Any sent text first shows "正在提交" at once; the answer then replaces it, as Success when
        // the form closes and as Error otherwise.
        QCOMPARE(ProgressHud::lastMessage(), QStringLiteral("正在提交"));
        const ProgressHud::Kind kind = closes ? ProgressHud::Kind::Success : ProgressHud::Kind::Error;
        QVERIFY(waitForMessage(message, kind));
        settle();
        // A success pops back to the root, leaving 1 page; a failure keeps the form, leaving 2,
        // with the text left in place for another try.
        QCOMPARE(m_stack->pages().size(), closes ? 1 : 2);
        if (!closes)
            QCOMPARE(form->textView->toPlainText(), text);

        // These checks run for every sent row, the fault rows included, since the server records
        // the request whatever it answers.
        const auto request = server().lastRequest(QStringLiteral("Feedback&a=receive"));
        QVERIFY(request);
        QCOMPARE(request->path, QStringLiteral("/app.php"));
        QCOMPARE(request->form.value(QStringLiteral("devid")), QStringLiteral("ios"));
        QCOMPARE(request->form.value(QStringLiteral("content")), text);
        QVERIFY(request->form.contains(QStringLiteral("platform")));
        // versionName holds four comma-separated parts: the app version, the device string, a
        // number with exactly six decimals such as "12.345678", and a non-empty last part.
        const QStringList parts = request->form.value(QStringLiteral("versionName")).split(QLatin1Char(','));
        QCOMPARE(parts.size(), 4);
        QCOMPARE(parts.at(0), qh::AppConfig::instance().appVersion());
        QCOMPARE(parts.at(1), QSIdeaViewController::deviceString());
        QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d{6}$")).match(parts.at(2)).hasMatch());
        QVERIFY(!parts.at(3).isEmpty());
    }

    void kitPageAndMessageBar()
    {
        // The kit's page is the form; presented at the root of its own stack,
        // a sent form closes the whole stack.
        qh::Page *kit = qh::PageRegistry::instance().create(QStringLiteral("QSNFeedbackKitViewController"));
        // This cast check is what makes the static_cast below sound.
        QVERIFY(qobject_cast<QSIdeaViewController *>(kit));
        auto *kitStack = new QSNavigationController(kit);
        // The kit stack is presented from the main root page; after a success no presented page
        // remains, so the whole stack was dismissed, not just popped.
        m_stack->pages().first()->presentPage(kitStack, false);
        settle();
        auto *form = static_cast<QSIdeaViewController *>(kit);
        form->textView->setPlainText(QStringLiteral("从反馈入口来"));
        QTest::mouseClick(form->btn_post, Qt::LeftButton);
        QVERIFY(waitForMessage(QStringLiteral("提交成功"), ProgressHud::Kind::Success));
        settle();
        QVERIFY(!m_stack->pages().first()->presentedPage());

        // Posting the show notification with a title and type 0 makes the bar record exactly one
        // entry and put up a current bar.
        qh::NotificationCenter::defaultCenter()->post(
            QSNMessageBar::kShowNotification, nullptr,
            {{QStringLiteral("title"), QStringLiteral("接口调用失败，请保持网络通畅！")}, {QStringLiteral("type"), 0}});
        QCOMPARE(QSNMessageBar::history().size(), 1);
        QCOMPARE(QSNMessageBar::history().first().title, QStringLiteral("接口调用失败，请保持网络通畅！"));
        QVERIFY(QSNMessageBar::currentBar());
        qh::test::saveScreen(m_window, QStringLiteral("feedback_message_bar"));
        // After 3100 ms on the fixture clock the bar is gone.
        settle(3100);
        QVERIFY(!QSNMessageBar::currentBar());
    }
};

QTEST_MAIN(TestFeedback)
#include "tst_feedback.moc"
