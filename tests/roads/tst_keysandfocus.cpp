// Keys on a desktop, sent as the keyboard sends them (to whatever has the
// focus, the test picks no widget): a page that comes in front takes them,
// a page that is there to be written in takes what is typed at once,
// Return does what a phone's keyboard and an alert's one button do, Esc
// closes what lies on top before it goes back, the gallery's arrow keys
// move between pictures, and the circles' keys turn pager and titles
// together.

#include "roadfixture.h"

#include "community/circles/qsncircleheaderview.h"
#include "community/circles/qsncirclescrollcontentviewcontroller.h"
#include "community/circles/qsncirclescrollview.h"
#include "community/circles/qsncircleviewcontroller.h"
#include "community/messages/qsnmymessageviewcotroller.h"
#include "platform/base/appconfig.h"
#include "platform/base/clock.h"
#include "platform/views/desktopkeys.h"
#include "platform/views/navigationstack.h"
#include "platform/views/pageregistry.h"
#include "platform/views/appwindow.h"
#include "platform/views/page.h"
#include "platform/views/scrollview.h"
#include "platform/views/tableview.h"
#include "platform/views/tableviewcell.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/progresshud.h"
#include "platform/widgets/webview.h"
#include "support/listwaits.h"
#include "support/webwaits.h"
#include "core/qsndefaultresult.h"
#include "pageparts/rows/qsnauthorcell.h"
#include "pageparts/share/qsnshareview.h"
#include "feed/topics/qsnthemeviewcontroller.h"
#include "shell/qsnnavigationbar.h"
#include "shell/qsntabbarcontroller.h"
#include "platform/views/tabbar.h"
#include "support/replywaits.h"
#include "platform/views/barbutton.h"
#include "platform/views/gridview.h"
#include "ui/rowkit.h"
#include "reading/article/qsntextcontentsviewcontroller.h"
#include "reading/gallery/qsalbumcontroller.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTextEdit>
#include <QTest>
#include <QWindow>

class TestKeysAndFocusRoads : public qh::test::RoadTest
{
    Q_OBJECT

    // Text as the input method commits it, to whatever has the focus.
    void commit(const QString &text)
    {
        QInputMethodEvent event;
        event.setCommitString(text);
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QCoreApplication::sendEvent(focus, &event);
    }
    // Text as the keyboard sends it to the window: it lands wherever the
    // focus is, the test picks no field.
    void typeAtWindow(const QByteArray &ascii)
    {
        for (char c : ascii)
            QTest::keyClick(window()->windowHandle(), c);
        QCoreApplication::processEvents();
    }
    // Waits until the page in front has come in front.
    bool inFront(const QString &className)
    {
        return waitForPage(className) && QTest::qWaitFor([this] { return topPage()->isAppeared(); }, 10000);
    }
    // The chat with the first conversation of the messages, logged in,
    // once it has come in front; or nothing.
    QSNMyMessageViewCotroller *openFirstChat()
    {
        if (!logIn() || !openMessages())
            return nullptr;
        qh::TableView *list = tables().value(0);
        if (!list || !QTest::qWaitFor([list] { return list->cellForRow({0, 0}) != nullptr; }, 15000))
            return nullptr;
        if (!tap(list->cellForRow({0, 0})) || !inFront(QStringLiteral("QSNMyMessageViewCotroller")) || !waitIdle())
            return nullptr;
        return qobject_cast<QSNMyMessageViewCotroller *>(topPage());
    }
    // The circles, from the "更多" of "首页"'s "自媒体" header.
    QSNCircleViewController *openCircles()
    {
        if (!tapTab(QStringLiteral("首页")) || !waitForPage(QStringLiteral("QSNFoundViewController")))
            return nullptr;
        QWidget *header = scrollTo(QStringLiteral("自媒体"), 80, true, true);
        if (!header || !header->parentWidget())
            return nullptr;
        QAbstractButton *more = nullptr;
        for (QAbstractButton *button : header->parentWidget()->findChildren<QAbstractButton *>()) {
            if (button->text().contains(QStringLiteral("更多")) && button->isVisible())
                more = button;
        }
        if (!more || !tap(more) || !inFront(QStringLiteral("QSNCircleViewController")))
            return nullptr;
        auto *circles = qobject_cast<QSNCircleViewController *>(topPage());
        // The pages come with the categories' reply.
        const bool built = circles && QTest::qWaitFor([circles] { return circles->circleScrollView(); }, qh::test::kCertainMs);
        return built && waitIdle() ? circles : nullptr;
    }
    // Every slide stands still where it starts while the clock is held:
    // what is typed meanwhile is typed during the slide.
    static void holdSlides() { qh::Clock::instance()->setManual(true); }
    static void releaseSlides() { qh::Clock::instance()->setManual(false); }
    // The page coming in: on top of the model, not yet in front.
    bool comingIn(const QString &className)
    {
        return QTest::qWaitFor([&] { return topPage() && topPage()->className() == className; }, 15000)
            && !topPage()->isAppeared();
    }
    // The text fields of `page` a user sees, top to bottom, then left to right.
    static QList<QWidget *> fieldsOf(qh::Page *page)
    {
        QList<QWidget *> fields;
        for (QWidget *w : page->findChildren<QWidget *>()) {
            if (!qh::DesktopKeys::isTextInput(w) || !w->isVisibleTo(page) || !w->isEnabled()
                || w->focusPolicy() == Qt::NoFocus)
                continue;
            bool nested = false;
            for (QWidget *up = w->parentWidget(); up && up != page; up = up->parentWidget())
                nested = nested || qobject_cast<qh::Page *>(up) || qobject_cast<qh::WebView *>(up);
            if (!nested)
                fields.append(w);
        }
        std::stable_sort(fields.begin(), fields.end(), [page](QWidget *a, QWidget *b) {
            const QPoint pa = a->mapTo(page, QPoint(0, 0));
            const QPoint pb = b->mapTo(page, QPoint(0, 0));
            return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
        });
        return fields;
    }
    static QString textIn(QWidget *field)
    {
        if (auto *line = qobject_cast<QLineEdit *>(field))
            return line->text();
        if (auto *plain = qobject_cast<QPlainTextEdit *>(field))
            return plain->toPlainText();
        if (auto *rich = qobject_cast<QTextEdit *>(field))
            return rich->toPlainText();
        return {};
    }

    // The follow button of the first row in the circles' first column, the
    // column at rest.
    QAbstractButton *firstColumnFollow(QSNCircleViewController *circles)
    {
        QSNCircleScrollContentViewController *first = circles->circleScrollView()->visibleCellForIndex(0);
        if (!first || !first->tableView() || !qh::test::listSettled(first->tableView(), window()))
            return nullptr;
        auto *cell = qobject_cast<QSNAuthorCell *>(first->tableView()->cellForRow({0, 0}));
        return cell ? cell->followButton : nullptr;
    }
    // Right turns the circles' pager one column on.
    void rightTurnsThePager(QSNCircleViewController *circles)
    {
        QSNCircleScrollView *slides = circles->circleScrollView();
        qh::ScrollView *pager = slides->mainScrollview();
        QSignalSpy rested(pager, &qh::ScrollView::didEndScrollingAnimation);
        press(Qt::Key_Right);
        QTRY_VERIFY_WITH_TIMEOUT(!rested.isEmpty(), 10000);
        QCOMPARE(pager->contentOffset().x(), pager->width());
        QCOMPARE(markedTitles(slides->slideTitleView()), QList<int>{1});
    }

    // The titles the strip marks as the one shown, by index.
    static QList<int> markedTitles(QSNCircleHeaderView *strip)
    {
        QList<int> marked;
        for (int i = 0; i < strip->bntArray().size(); ++i) {
            if (strip->bntArray().at(i)->titleColor() == QColor(255, 0, 0))
                marked.append(i);
        }
        return marked;
    }

    // The title at `index` shows whole on the strip, clear of its menu button.
    static bool titleWhollyInSight(QSNCircleHeaderView *strip, int index)
    {
        qh::ScrollView *titles = strip->headerScrollView();
        const QRectF frame =
            titles->contentFrame(strip->bntArray().at(index)).translated(-titles->contentOffset().x(), 0);
        return frame.left() >= 0 && frame.right() <= strip->menuButton()->geometry().left();
    }

    // The road of the reset-form tests: the article from 首页, its follow,
    // a number and password typed, the login held at the server and its
    // wait left with Esc, then "忘记密码" (tapped with the slides held when
    // `holdingSlides`), until the form is the top page. `article` is the
    // article's page.
    void toTheResetFormOfALeftLogin(const QString &route, bool holdingSlides, QPointer<qh::Page> &article)
    {
        qh::WebView *web = openArticle(QStringLiteral("周末去哪儿:城郊五条徒步路线推荐"));
        QVERIFY(web);
        article = topPage();
        const QPoint follow = qh::test::elementCentre(web, QStringLiteral("#follow"));
        QVERIFY(follow != QPoint(-1, -1));
        tapAt(web->mapTo(window(), follow));
        QVERIFY(inFront(QStringLiteral("QSLoginaViewController")));
        typeAtWindow("13800000000");
        press(Qt::Key_Tab);
        typeAtWindow("123456");
        server().setFault(route, qh::dev::Fault::hold());
        QVERIFY(tap(findButton(QStringLiteral("登录"))));
        QTRY_VERIFY_WITH_TIMEOUT(server().lastRequest(route).has_value(), 15000);
        QVERIFY(qh::ProgressHud::isVisibleNow(window()));
        press(Qt::Key_Escape);
        QVERIFY(!qh::ProgressHud::isVisibleNow(window()));
        if (holdingSlides)
            holdSlides();
        QVERIFY(tapText(QStringLiteral("忘记密码"), 15000, true));
        QTRY_VERIFY_WITH_TIMEOUT(topClass() == QLatin1String("QSForgetPasswordViewController"), 15000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(prepare());
        QVERIFY(launch());
        // As the window manager makes it: active, without a click.
        QVERIFY(activate());
    }
    void init()
    {
        home();
        // As the window manager keeps it, whatever a test before did.
        QVERIFY(activate());
    }
    void cleanup() { qh::AppConfig::instance().setValue(QStringLiteral("usercentre/camera"), QStringLiteral("false")); }

    // The login page that "写评论" presents over an article takes what is
    // typed in its first field, not the article beneath.
    void loginOverAnArticleTakesTheTyping()
    {
        QVERIFY(openArticle(QStringLiteral("周末去哪儿:城郊五条徒步路线推荐")));
        QVERIFY(tapText(QStringLiteral("写评论")));
        QVERIFY(waitForPage(QStringLiteral("QSLoginaViewController")));
        QTRY_VERIFY_WITH_TIMEOUT(topPage()->isAppeared(), 10000);
        auto *number = qobject_cast<QLineEdit *>(find(QStringLiteral("请输入手机号码")));
        QVERIFY(number);
        for (char digit : QByteArrayLiteral("13800000000"))
            QTest::keyClick(window()->windowHandle(), digit);
        QTRY_COMPARE(number->text(), QStringLiteral("13800000000"));
        shot(QStringLiteral("keys_login_over_article"));
        // Backspace in the field edits it; it does not close the page.
        press(Qt::Key_Backspace);
        QCOMPARE(number->text(), QStringLiteral("1380000000"));
        QCOMPARE(topClass(), QStringLiteral("QSLoginaViewController"));
    }

    // Return in the chat's field sends, Shift+Return starts a new line; the
    // message list shows what was sent when the user comes back to it.
    void chatReturnSendsAndTheListShowsIt()
    {
        QSNMyMessageViewCotroller *chat = openFirstChat();
        QVERIFY(chat);
        QVERIFY(tap(chat->inputView()));
        QCOMPARE(QApplication::focusWidget(), chat->inputView());
        commit(QStringLiteral("早上好"));
        press(Qt::Key_Return, Qt::ShiftModifier);
        commit(QStringLiteral("明天见"));
        QCOMPARE(chat->inputView()->toPlainText(), QStringLiteral("早上好\n明天见"));
        shot(QStringLiteral("keys_chat_two_lines"));
        press(Qt::Key_Return);
        // One message with both lines: Shift+Return sent nothing.
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(QStringLiteral("SingleChat&a=send")).size(), 1, 15000);
        QCOMPARE(server().requests(QStringLiteral("SingleChat&a=send")).constFirst().form.value(QStringLiteral("text")),
                 QStringLiteral("早上好\n明天见"));
        QTRY_VERIFY_WITH_TIMEOUT(!chat->inputView()->toPlainText().contains(QStringLiteral("早上好")), 15000);
        QVERIFY(waitIdle());
        shot(QStringLiteral("keys_chat_sent"));

        QVERIFY(tapBack());
        QVERIFY(waitForPage(QStringLiteral("QSMessagerListViewController")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("明天见")), 15000);
        QVERIFY(waitIdle());
        shot(QStringLiteral("keys_message_list_after_send"));
    }

    // The chat is there to write: what is typed as it opens is the message.
    void chatTakesWhatIsTypedAtOnce()
    {
        QSNMyMessageViewCotroller *chat = openFirstChat();
        QVERIFY(chat);
        typeAtWindow("see you");
        QCOMPARE(chat->inputView()->toPlainText(), QStringLiteral("see you"));
        shot(QStringLiteral("keys_chat_typed_at_once"));
        press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(QStringLiteral("SingleChat&a=send")).size(), 1, 15000);
        QCOMPARE(server().lastRequest(QStringLiteral("SingleChat&a=send"))->form.value(QStringLiteral("text")),
                 QStringLiteral("see you"));
        QVERIFY(waitIdle());
    }

    // "忘记密码" opens on the number: typed at once, it asks for the code
    // and the reset goes through.
    void passwordResetTakesTheNumberAtOnce()
    {
        QVERIFY(tapTab(QStringLiteral("我的")));
        QVERIFY(waitForPage(QStringLiteral("QSNMyViewController")));
        QVERIFY(tapText(QStringLiteral("立即登录")));
        QVERIFY(inFront(QStringLiteral("QSLoginaViewController")));
        QVERIFY(tapText(QStringLiteral("忘记密码"), 15000, true));
        QVERIFY(inFront(QStringLiteral("QSForgetPasswordViewController")));
        typeAtWindow("13800000000");
        QVERIFY(findField(QStringLiteral("13800000000")));
        shot(QStringLiteral("keys_password_reset_number"));
        QVERIFY(tapText(QStringLiteral("获取验证码"), 15000, true));
        QTRY_VERIFY_WITH_TIMEOUT(server().lastRequest(QStringLiteral("/api/home/sms")), 15000);
        QCOMPARE(server().lastRequest(QStringLiteral("/api/home/sms"))->form.value(QStringLiteral("mobile")),
                 QStringLiteral("13800000000"));
        QTRY_VERIFY_WITH_TIMEOUT(messageTexts().contains(QStringLiteral("验证码发送成功")), 15000);
        QVERIFY(!messageTexts().contains(QStringLiteral("手机号错误")));
        QVERIFY(waitIdle());
        // The sample user's password stays what it was.
        for (const QString &field : {QStringLiteral("请输入验证码"), QStringLiteral("密码（6-16个字符，区分大小写）"),
                                     QStringLiteral("请再次输入密码")}) {
            QVERIFY2(tapText(field, 15000, true), qPrintable(field));
            typeAtWindow("123456");
        }
        QVERIFY(tap(findButton(QStringLiteral("确定"))));
        QTRY_VERIFY_WITH_TIMEOUT(messageTexts().contains(QStringLiteral("修改密码成功！")), 15000);
        QVERIFY(inFront(QStringLiteral("QSLoginaViewController")));
        QCOMPARE(server().lastRequest(QStringLiteral("/api/home/verifypwdsms"))->form.value(QStringLiteral("mobile")),
                 QStringLiteral("13800000000"));
        shot(QStringLiteral("keys_password_reset_done"));
    }

    // After "获取验证码" the keyboard is in the code field: the digits the
    // SMS brings are typed there, the number stays as it was.
    void codeIsTypedWhereTheCodeGoes_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("number");
        QTest::newRow("重置密码") << "reset" << "QSForgetPasswordViewController" << "13800000000";
        // A number no account has yet: the service sends it a code.
        QTest::newRow("修改手机号") << "mobile" << "QSRelatedViewController" << "13700000000";
    }
    void codeIsTypedWhereTheCodeGoes()
    {
        QFETCH(QString, road);
        QFETCH(QString, page);
        QFETCH(QString, number);
        if (road == QLatin1String("reset")) {
            QVERIFY(tapTab(QStringLiteral("我的")));
            QVERIFY(inFront(QStringLiteral("QSNMyViewController")));
            QVERIFY(tapText(QStringLiteral("立即登录")));
            QVERIFY(inFront(QStringLiteral("QSLoginaViewController")));
            QVERIFY(tapText(QStringLiteral("忘记密码"), 15000, true));
        } else {
            QVERIFY(logIn());
            QVERIFY(tap(findNamed(QStringLiteral("arrow"))));
            QVERIFY(inFront(QStringLiteral("QSPersonalSettingsViewController")));
            QVERIFY(waitIdle());
            QTRY_VERIFY_WITH_TIMEOUT(!qh::ProgressHud::isVisibleNow(window()), 15000);
            QVERIFY(tapText(QStringLiteral("手机绑定"), 15000, true));
        }
        QVERIFY(inFront(page));
        QVERIFY(activate());
        typeAtWindow(number.toLatin1());
        QVERIFY(findField(number));
        QVERIFY(tapText(QStringLiteral("获取验证码"), 15000, true));
        QTRY_VERIFY_WITH_TIMEOUT(server().lastRequest(QStringLiteral("/api/home/sms")), 15000);
        typeAtWindow("123456");
        QWidget *code = findField(QStringLiteral("123456"));
        QVERIFY2(code, qPrintable(textIn(QApplication::focusWidget())));
        QCOMPARE(qobject_cast<QLineEdit *>(code)->placeholderText(), QStringLiteral("请输入验证码"));
        QVERIFY(findField(number));
        QTRY_VERIFY_WITH_TIMEOUT(messageTexts().contains(QStringLiteral("验证码发送成功")), 15000);
        shot(QStringLiteral("keys_code_field_%1").arg(road));
    }

    // The start-live form opens on its title: typed at once, it is the
    // title, and Backspace edits it rather than closing the page.
    void broadcastTitleTakesWhatIsTypedAtOnce()
    {
        QVERIFY(logIn());
        QVERIFY(tapText(QStringLiteral("直播"), 15000, true));
        QVERIFY(inFront(QStringLiteral("QSNStartLiveViewController")));
        typeAtWindow("night market");
        QVERIFY(findField(QStringLiteral("night market")));
        press(Qt::Key_Backspace);
        QVERIFY(findField(QStringLiteral("night marke")));
        QVERIFY(!findField(QStringLiteral("night market")));
        QCOMPARE(topClass(), QStringLiteral("QSNStartLiveViewController"));
        shot(QStringLiteral("keys_broadcast_title"));
    }

    // Only the primary button taps: a right, middle or forward click (or
    // double click) on a tab switches nothing; the primary button then does
    // what they did not. (Rows and the gesture layer's taps are covered in
    // the platform's gesture tests.)
    void otherMouseButtonsDoNotTap_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::newRow("right") << Qt::RightButton;
        QTest::newRow("middle") << Qt::MiddleButton;
        QTest::newRow("forward") << Qt::ForwardButton;
    }
    void otherMouseButtonsDoNotTap()
    {
        QFETCH(Qt::MouseButton, button);
        QVERIFY(tapTab(QStringLiteral("首页")));
        QVERIFY(inFront(QStringLiteral("QSNFoundViewController")));
        QVERIFY(waitIdle());
        qh::TabBar *bar = tabs()->tabBar();
        const int mine = int(QSNTabBarController::titles().indexOf(QStringLiteral("我的")));
        QVERIFY(bar && mine > 0);
        QWindow *handle = window()->windowHandle();
        const QPoint tab = bar->mapTo(window(), bar->itemRect(mine).center());
        QTest::mouseClick(handle, button, Qt::NoModifier, tab);
        QTest::mouseDClick(handle, button, Qt::NoModifier, tab);
        QCoreApplication::processEvents();
        QCOMPARE(tabs()->selectedIndex(), 0);
        QCOMPARE(topClass(), QStringLiteral("QSNFoundViewController"));
        shot(QStringLiteral("keys_other_buttons_%1").arg(QString::fromLatin1(QTest::currentDataTag())));

        tapAt(tab);
        QTRY_COMPARE_WITH_TIMEOUT(tabs()->selectedIndex(), mine, 15000);
    }

    // A button of a list ("换一批" in the circles' first column) gives the
    // keys back to its page once clicked: Space and Right turn the pager
    // rather than asking again.
    void clickedButtonLeavesTheKeysToThePage()
    {
        const QString recommend = QStringLiteral("Zone&a=recommendUser");
        const QString rows = QStringLiteral("Zone&a=group");
        server().setReply(rows, R"({"errcode":0,"errmsg":"成功","data":{"users":[]}})");
        QSNCircleViewController *circles = openCircles();
        QVERIFY(circles);
        QVERIFY(waitFor(QStringLiteral("换一批"), 15000, true));
        QVERIFY(waitIdle());
        QVERIFY(activate());
        const qsizetype asked = server().requests(recommend).size();
        QVERIFY(tapText(QStringLiteral("换一批"), 15000, true));
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(recommend).size(), asked + 1, 15000);
        QVERIFY(waitIdle());
        QWidget *focus = QApplication::focusWidget();
        QVERIFY2(focus && !qobject_cast<QAbstractButton *>(focus), focus ? focus->metaObject()->className() : "nothing");

        // Space and Right are the page's: each turns the pager a column on.
        const qsizetype rowsAsked = server().requests(rows).size();
        qh::ScrollView *pager = circles->circleScrollView()->mainScrollview();
        press(Qt::Key_Space);
        press(Qt::Key_Right);
        QTRY_COMPARE_WITH_TIMEOUT(pager->contentOffset().x(), 2 * pager->width(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(markedTitles(circles->circleScrollView()->slideTitleView()), QList<int>{2}, 10000);
        // The next column asks for its rows: what Space sent before is in
        // the log by the time every answer is in.
        QTRY_VERIFY_WITH_TIMEOUT(server().requests(rows).size() > rowsAsked, 15000);
        QVERIFY(qh::test::repliesHandled(qh::test::kCertainMs));
        QCOMPARE(server().requests(recommend).size(), asked + 1);
        shot(QStringLiteral("keys_button_gives_keys_back"));
    }

    // The theme panel lies over the start-live form: Esc, the mouse's back
    // button and the back keys put the panel away, as its "<" does, and the
    // form stays with its title, which has the keys again. Only then does
    // Esc leave the page.
    void themePanelIsClosedBeforeThePage_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Esc") << "esc";
        QTest::newRow("mouse back button") << "mouse";
        QTest::newRow("Backspace") << "backspace";
        QTest::newRow("Alt+Left") << "altleft";
    }
    void themePanelIsClosedBeforeThePage()
    {
        QFETCH(QString, how);
        QVERIFY(logIn());
        QVERIFY(tapText(QStringLiteral("直播"), 15000, true));
        QVERIFY(inFront(QStringLiteral("QSNStartLiveViewController")));
        QVERIFY(activate());
        typeAtWindow("night market");
        // Held loosely: a key that closes the page takes them with it.
        QPointer<QLineEdit> title = qobject_cast<QLineEdit *>(findField(QStringLiteral("night market")));
        QVERIFY(title);
        QVERIFY(tap(findButton(QStringLiteral("＋ 主题"))));
        QPointer<QWidget> panel = topPage()->findChild<QWidget *>(QStringLiteral("themePanel"));
        QVERIFY(panel);
        QTRY_COMPARE_WITH_TIMEOUT(panel->y(), 0, 10000);
        QVERIFY(find(QStringLiteral("选择主题"), true));
        shot(QStringLiteral("keys_theme_panel_%1_open").arg(how));

        if (how == QLatin1String("esc")) {
            press(Qt::Key_Escape);
        } else if (how == QLatin1String("mouse")) {
            const QPoint at = centreOf(panel);
            QTest::mousePress(window()->windowHandle(), Qt::BackButton, {}, at);
            QTest::mouseRelease(window()->windowHandle(), Qt::BackButton, {}, at);
        } else if (how == QLatin1String("backspace")) {
            press(Qt::Key_Backspace);
        } else {
            press(Qt::Key_Left, Qt::AltModifier);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!panel || !panel->isVisible(), 10000);
        QVERIFY2(panel && title, "the page went with the panel");
        QCOMPARE(topClass(), QStringLiteral("QSNStartLiveViewController"));
        QVERIFY(topPage()->isAppeared());
        QCOMPARE(title->text(), QStringLiteral("night market"));
        QTRY_VERIFY_WITH_TIMEOUT(title->hasFocus(), 10000);
        shot(QStringLiteral("keys_theme_panel_%1_closed").arg(how));

        // With the panel gone, Esc is the page's.
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(topClass() != QStringLiteral("QSNStartLiveViewController"), 10000);
    }

    // A category chosen by its title, then a key or the wheel turns the
    // pages (Home back to the first): the strip marks the category the
    // pager shows. A title of the strip is tapped, and a click into the list
    // gives it the keys; a title of the menu leaves them where the page put
    // them.
    void circleKeysTurnPagerAndTitlesTogether_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("column");
        QTest::newRow("strip, Home") << false << int(Qt::Key_Home) << 0;
        QTest::newRow("menu, Home") << true << int(Qt::Key_Home) << 0;
        QTest::newRow("strip, Right") << false << int(Qt::Key_Right) << 3;
        QTest::newRow("menu, Left") << true << int(Qt::Key_Left) << 1;
        // No key: the wheel turned sideways over the pages.
        QTest::newRow("strip, wheel") << false << 0 << 3;
    }
    void circleKeysTurnPagerAndTitlesTogether()
    {
        QFETCH(bool, fromMenu);
        QFETCH(int, key);
        QFETCH(int, column);
        QSNCircleViewController *circles = openCircles();
        QVERIFY(circles);
        QSNCircleScrollView *slides = circles->circleScrollView();
        QVERIFY(slides);
        QSNCircleHeaderView *strip = slides->slideTitleView();
        qh::ScrollView *pager = slides->mainScrollview();
        QVERIFY(strip->bntArray().size() > 3);
        const qreal w = pager->width();
        if (fromMenu) {
            QVERIFY(tap(findNamed(QStringLiteral("QSNCircleMenuButton"))));
            QTRY_VERIFY(strip->isMenuShown());
            QVERIFY(tap(strip->coverBntArray().at(2)));
            QVERIFY(!strip->isMenuShown());
        } else {
            QVERIFY(tap(strip->bntArray().at(2)));
        }
        QH_TRY_COMPARE(pager->contentOffset().x(), 2 * w, qh::test::kCertainMs);
        QCOMPARE(markedTitles(strip), QList<int>{2});
        QVERIFY(waitIdle());
        QH_TRY_VERIFY(titleWhollyInSight(strip, 2), qh::test::kCertainMs);
        if (!fromMenu) {
            // Below the category's few rows, where a click opens nothing.
            QSNCircleScrollContentViewController *page = slides->visibleCellForIndex(2);
            QVERIFY(page && page->tableView());
            qh::TableView *list = page->tableView();
            QVERIFY(rowCount(list) > 0);
            QVERIFY(qh::test::listSettled(list, window()));
            tapAt(list->mapTo(window(), QPoint(list->width() / 2, list->height() - 20)));
            QVERIFY(qobject_cast<qh::TableView *>(QApplication::focusWidget()));
            QCOMPARE(topPage(), circles);
        }
        shot(QStringLiteral("keys_circles_chosen_%1").arg(fromMenu ? QStringLiteral("menu") : QStringLiteral("strip")));

        QSignalSpy rested(pager, &qh::ScrollView::didEndScrollingAnimation);
        QWidget *keysWith = QApplication::focusWidget();
        const QString keysAt = keysWith ? QString::fromLatin1(keysWith->metaObject()->className()) + QLatin1Char('#')
                                              + keysWith->objectName()
                                        : QStringLiteral("nothing");
        if (key)
            press(key);
        else
            wheelAt(pager->mapTo(window(), pager->rect().center()), -2, Qt::Horizontal);
        QH_TRY_VERIFY2(!rested.isEmpty(), qPrintable(QStringLiteral("the keys were with ") + keysAt),
                                  qh::test::kCertainMs);
        QCOMPARE(pager->contentOffset().x(), column * w);
        QCOMPARE(markedTitles(strip), QList<int>{column});
        QCOMPARE(strip->previousPage, quint64(column));
        // The strip glides the marked title into sight.
        QH_TRY_VERIFY(titleWhollyInSight(strip, column), qh::test::kCertainMs);
        QVERIFY(waitIdle());
        QSNCircleScrollContentViewController *shown = slides->visibleCellForIndex(quint64(column));
        QVERIFY(shown && qh::test::listSettled(shown->tableView(), window()));
        shot(QStringLiteral("keys_circles_%1").arg(QString::fromLatin1(QTest::currentDataTag()).remove(u',').replace(u' ', u'_')));
    }

    // Keys typed as a page starts to slide in are the incoming page's: the
    // slide stands still at its start while they are typed, and none of
    // them reaches the page it covers.
    void keysDuringTheSlideReachTheIncomingPage_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QByteArray>("typed");
        QTest::newRow("login from 我的") << "login" << "QSLoginaViewController" << QByteArray("13800000000");
        QTest::newRow("password reset from the login page")
            << "reset" << "QSForgetPasswordViewController" << QByteArray("13800000000");
        QTest::newRow("chat") << "chat" << "QSNMyMessageViewCotroller" << QByteArray("see you soon");
        QTest::newRow("broadcast title") << "live" << "QSNStartLiveViewController" << QByteArray("night market");
        QTest::newRow("修改密码") << "password" << "QSEditPwdViewController" << QByteArray("123456");
        QTest::newRow("修改手机号") << "mobile" << "QSRelatedViewController" << QByteArray("13900000000");
    }
    void keysDuringTheSlideReachTheIncomingPage()
    {
        QFETCH(QString, road);
        QFETCH(QString, page);
        QFETCH(QByteArray, typed);
        const auto released = qScopeGuard([] { releaseSlides(); });
        // To the page the road starts from, settled.
        std::function<bool()> open;
        if (road == QLatin1String("login") || road == QLatin1String("reset")) {
            QVERIFY(tapTab(QStringLiteral("我的")));
            QVERIFY(inFront(QStringLiteral("QSNMyViewController")));
            open = [this] { return tapText(QStringLiteral("立即登录")); };
            if (road == QLatin1String("reset")) {
                QVERIFY(open());
                QVERIFY(inFront(QStringLiteral("QSLoginaViewController")));
                open = [this] { return tapText(QStringLiteral("忘记密码"), 15000, true); };
            }
        } else if (road == QLatin1String("chat")) {
            QVERIFY(logIn());
            QVERIFY(openMessages());
            qh::TableView *list = tables().value(0);
            QVERIFY(list);
            QTRY_VERIFY_WITH_TIMEOUT(list->cellForRow({0, 0}), 15000);
            open = [this, list] { return tap(list->cellForRow({0, 0})); };
        } else if (road == QLatin1String("live")) {
            QVERIFY(logIn());
            open = [this] { return tapText(QStringLiteral("直播"), 15000, true); };
        } else {
            QVERIFY(logIn());
            QWidget *arrow = findNamed(QStringLiteral("arrow"));
            QVERIFY(tap(arrow));
            QVERIFY(inFront(QStringLiteral("QSPersonalSettingsViewController")));
            QVERIFY(waitIdle());
            const QString row = road == QLatin1String("password") ? QStringLiteral("修改密码") : QStringLiteral("手机绑定");
            open = [this, row] { return tapText(row, 15000, true); };
        }
        // A message of the road ("登录成功") goes first: a tap waits for it.
        QVERIFY(waitIdle());
        QTRY_VERIFY_WITH_TIMEOUT(!qh::ProgressHud::isVisibleNow(window()), 15000);
        qh::Page *covered = topPage();
        QVERIFY(covered);
        const QList<QWidget *> coveredFields = fieldsOf(covered);
        QStringList coveredBefore;
        for (QWidget *field : coveredFields)
            coveredBefore << textIn(field);

        holdSlides();
        QVERIFY(open());
        QVERIFY(comingIn(page));
        qh::Page *incoming = topPage();
        typeAtWindow(typed);
        const QList<QWidget *> fields = fieldsOf(incoming);
        QVERIFY(!fields.isEmpty());
        // Typed during the slide, into the page's first field.
        QCOMPARE(textIn(fields.constFirst()), QString::fromLatin1(typed));
        QVERIFY(!incoming->isAppeared());
        for (int i = 0; i < coveredFields.size(); ++i)
            QCOMPARE(textIn(coveredFields.at(i)), coveredBefore.at(i));
        shot(QStringLiteral("keys_during_slide_%1").arg(road));
        releaseSlides();
        QVERIFY(inFront(page));
        QCOMPARE(textIn(fields.constFirst()), QString::fromLatin1(typed));
        QVERIFY(fields.constFirst()->hasFocus());
    }

    // Every page the registry can make, pushed onto the tab in front: from
    // the moment its slide starts the keys are in the page, and a page with
    // a text field (a form) has them in its first one.
    void everyPageTakesTheKeysAsItSlidesIn_data()
    {
        QTest::addColumn<QString>("className");
        QStringList names = qh::PageRegistry::instance().names();
        names.sort();
        for (const QString &name : std::as_const(names))
            QTest::newRow(qPrintable(name)) << name;
    }
    void everyPageTakesTheKeysAsItSlidesIn()
    {
        QFETCH(QString, className);
        QVERIFY(waitIdle());
        // As the window manager keeps it, whatever a page before did.
        QVERIFY(activate());
        qh::Page *root = topPage();
        qh::NavigationStack *stack = root ? root->navigationStack() : nullptr;
        QVERIFY(stack);
        const auto released = qScopeGuard([] { releaseSlides(); });
        holdSlides();
        QPointer<qh::Page> page = qh::PageRegistry::instance().create(className);
        QVERIFY(page);
        stack->pushPage(page, true);
        QCOMPARE(topPage(), page.data());
        QVERIFY(stack->isTransitioning());
        // In the page, or in a bar item it lends the bar (a search field).
        const auto keysInPage = [&page] {
            QWidget *focus = QApplication::focusWidget();
            for (QWidget *w = focus; w; w = w->parentWidget()) {
                if (w == page || w == page->leftBarItem() || w == page->rightBarItem() || w == page->titleView())
                    return true;
            }
            return false;
        };
        const QList<QWidget *> fields = fieldsOf(page);
        QVERIFY2(keysInPage(), qPrintable(QStringLiteral("focus on %1").arg(
                                   QApplication::focusWidget() ? QString::fromLatin1(QApplication::focusWidget()->metaObject()->className())
                                                               : QStringLiteral("nothing"))));
        if (!fields.isEmpty())
            QCOMPARE(QApplication::focusWidget(), fields.constFirst());
        releaseSlides();
        QTRY_VERIFY_WITH_TIMEOUT(!page || (page->isAppeared() && !stack->isTransitioning()), 15000);
        // A page opened without what it shows may close itself.
        if (!page)
            return;
        const QList<QWidget *> settled = fieldsOf(page);
        if (!settled.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), settled.constFirst(), 15000);
        } else if (topPage() == page) {
            // A surface the page shows (a video's own window) may take the
            // activation for a moment as it shows.
            const int bound = qh::test::kCertainMs;
            QTRY_VERIFY2_WITH_TIMEOUT(keysInPage(), qPrintable(QStringLiteral("focus on %1, window %2, focus window %3").arg(
                                       QApplication::focusWidget() ? QString::fromLatin1(QApplication::focusWidget()->metaObject()->className())
                                                                   : QStringLiteral("nothing"),
                                       window()->isActiveWindow() ? QStringLiteral("active") : QStringLiteral("inactive"),
                                       QGuiApplication::focusWindow() ? QString::fromLatin1(QGuiApplication::focusWindow()->metaObject()->className()) + QGuiApplication::focusWindow()->objectName() : QStringLiteral("none"))), bound);
        }
        shot(QStringLiteral("keys_registry_%1").arg(className));
    }

    // The share panel opened from a topic's share button has the keys:
    // Down, Page Down, Space, End and the wheel (over the panel, and on the
    // list itself) move nothing behind it. Esc closes it, and then the same
    // Page Down moves the topic's list.
    void theSharePanelHasTheKeysAndTheWheel()
    {
        QVERIFY(tapTab(QStringLiteral("首页")));
        QVERIFY(inFront(QStringLiteral("QSNFoundViewController")));
        QVERIFY(waitIdle());
        // 首页 may have been left scrolled down: Home brings its top, with
        // the topics, back.
        QVERIFY(!tables().isEmpty());
        qh::TableView *home = tables().constFirst();
        press(Qt::Key_Home);
        QTRY_VERIFY_WITH_TIMEOUT(home->contentOffset().y() <= home->minimumOffset().y() + 0.5, 10000);
        QVERIFY(qh::test::listSettled(home, window()));
        QWidget *tile = waitFor(QStringLiteral("地铁新线"), 15000, true);
        QVERIFY(tile);
        QVERIFY(tap(tile));
        QVERIFY(inFront(QStringLiteral("QSNThemeViewController")));
        QVERIFY(waitIdle());
        auto *topic = qobject_cast<QSNThemeViewController *>(topPage());
        QVERIFY(topic && topic->customeNavBarView() && topic->customeNavBarView()->rightButton());
        qh::TableView *list = topic->tableView();
        QVERIFY(list);
        QVERIFY(qh::test::listSettled(list, window()));
        QVERIFY(list->maximumOffset().y() > list->contentOffset().y() + 1);

        QSNShareView *panel = QSNShareView::shareManager();
        QVERIFY(tap(topic->customeNavBarView()->rightButton()));
        QTRY_VERIFY_WITH_TIMEOUT(panel->isShown(), 10000);
        QCOMPARE(panel->window(), static_cast<QWidget *>(window()));
        const QPointF before = list->contentOffset();
        const QPoint overList = listPoint(list);
        for (int key : {Qt::Key_Down, Qt::Key_PageDown, Qt::Key_Space, Qt::Key_End}) {
            press(key);
            QCOMPARE(list->contentOffset(), before);
        }
        wheelAt(overList, -3);
        wheelOver(panel->collectionView(), -3);
        wheelList(-3);
        restWheel();
        // Drawn after all of it: the panel shows over a list that stayed.
        shot(QStringLiteral("keys_share_panel_over_topic"));
        QCOMPARE(list->contentOffset(), before);
        QVERIFY(panel->isShown());
        QWidget *focus = QApplication::focusWidget();
        QVERIFY2(focus && (focus == panel || panel->isAncestorOf(focus)),
                 focus ? focus->metaObject()->className() : "nothing");

        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!panel->isShown(), 10000);
        QVERIFY(qh::test::nextTurn());
        press(Qt::Key_PageDown);
        QTRY_VERIFY_WITH_TIMEOUT(list->contentOffset().y() > before.y(), 10000);
    }

    // After a page replaces another, the page in front has the keys
    // without a click. A topic tile tapped on "首页", and back: Page Down
    // moves "首页", not the tile row that the tap focused.
    void afterATopicAndBackPageDownMovesHome()
    {
        QVERIFY(tapTab(QStringLiteral("首页")));
        QVERIFY(inFront(QStringLiteral("QSNFoundViewController")));
        QVERIFY(waitIdle());
        QWidget *tile = waitFor(QStringLiteral("地铁新线"), 15000, true);
        QVERIFY(tile);
        qh::ScrollView *row = nullptr;
        for (QWidget *w = tile->parentWidget(); w && !row; w = w->parentWidget())
            row = qobject_cast<qh::ScrollView *>(w);
        QVERIFY(row);
        QVERIFY(tap(tile));
        QVERIFY(inFront(QStringLiteral("QSNThemeViewController")));
        QVERIFY(waitIdle());
        QVERIFY(tapBack());
        QVERIFY(inFront(QStringLiteral("QSNFoundViewController")));
        QVERIFY(waitIdle());
        qh::TableView *home = nullptr;
        for (QWidget *w = row->parentWidget(); w && !home; w = w->parentWidget())
            home = qobject_cast<qh::TableView *>(w);
        QVERIFY(home);
        const qreal rowX = row->contentOffset().x();
        const qreal homeY = home->contentOffset().y();
        press(Qt::Key_PageDown);
        QTRY_VERIFY_WITH_TIMEOUT(home->contentOffset().y() > homeY, 10000);
        QCOMPARE(row->contentOffset().x(), rowX);
        shot(QStringLiteral("keys_home_after_topic"));
    }

    // A follow in the circles' first column rebuilds the columns under the
    // focus: the circles still take the keys, and Right turns the pager.
    void circlesTakeTheKeysAfterAFollowInTheFirstColumn()
    {
        QVERIFY(logIn());
        QSNCircleViewController *circles = openCircles();
        QVERIFY(circles);
        QAbstractButton *follow = firstColumnFollow(circles);
        QVERIFY(follow);
        QPointer<QSNCircleScrollContentViewController> old(circles->circleScrollView()->visibleCellForIndex(0));
        QVERIFY(tap(follow));
        QTRY_VERIFY_WITH_TIMEOUT(server().lastRequest(QStringLiteral("Zone&a=follow")).has_value(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(old.isNull(), 15000);
        QVERIFY(waitIdle());
        QSNCircleScrollView *slides = circles->circleScrollView();
        QTRY_VERIFY_WITH_TIMEOUT(slides->visibleCellForIndex(0), 15000);
        QVERIFY(qh::test::listSettled(slides->visibleCellForIndex(0)->tableView(), window()));
        rightTurnsThePager(circles);
        if (QTest::currentTestFailed())
            return;
        shot(QStringLiteral("keys_circles_after_follow"));
    }

    // Logged out, a follow in a column of the circles asks for the login:
    // it shows in front, over the circles, takes the typing, and Esc closes
    // it; the circles then have the keys again.
    void loginFromACircleColumnShowsInFrontAndTakesTheKeys()
    {
        QSNCircleViewController *circles = openCircles();
        QVERIFY(circles);
        QAbstractButton *follow = firstColumnFollow(circles);
        QVERIFY(follow);
        QVERIFY(tap(follow));
        QVERIFY(waitForPage(QStringLiteral("QSLoginaViewController")));
        QTRY_VERIFY_WITH_TIMEOUT(topPage()->isAppeared(), 10000);
        auto *number = qobject_cast<QLineEdit *>(find(QStringLiteral("请输入手机号码")));
        QVERIFY(number && number->isVisible());
        typeAtWindow("138");
        QTRY_COMPARE(number->text(), QStringLiteral("138"));
        shot(QStringLiteral("keys_login_from_circle_column"));
        press(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(topClass(), QStringLiteral("QSNCircleViewController"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(topPage()->isAppeared(), 10000);
        QVERIFY(!server().lastRequest(QStringLiteral("Zone&a=follow")).has_value());
        rightTurnsThePager(circles);
    }

    // A follow in an article leads through the login page; the article in
    // front afterwards takes Page Down without a click.
    void articleAfterAFollowsLoginTakesTheKeys()
    {
        qh::WebView *web = openArticle(QStringLiteral("周末去哪儿:城郊五条徒步路线推荐"));
        QVERIFY(web);
        const QPoint at = qh::test::elementCentre(web, QStringLiteral("#follow"));
        QVERIFY(at != QPoint(-1, -1));
        tapAt(web->mapTo(window(), at));
        QVERIFY(inFront(QStringLiteral("QSLoginaViewController")));
        typeAtWindow("13800000000");
        QVERIFY(tapText(QStringLiteral("请输入密码")));
        typeAtWindow("123456");
        QVERIFY(tap(findButton(QStringLiteral("登录"))));
        QVERIFY(waitForPage(QStringLiteral("QSNTextContentsViewController"), 60000));
        QVERIFY(waitIdle(60000));
        web = waitForWeb();
        QVERIFY(web);
        QVERIFY(qh::test::pagePainted(web));
        const auto scrollY = [web] { return qh::test::evaluate(web, QStringLiteral("Math.round(window.scrollY)")).toInt(); };
        const int before = scrollY();
        press(Qt::Key_PageDown);
        QTRY_VERIFY2_WITH_TIMEOUT(scrollY() > before,
                                  qPrintable(QStringLiteral("focus on %1 in %2").arg(
                                      QApplication::focusWidget() ? QString::fromLatin1(QApplication::focusWidget()->metaObject()->className()) : QStringLiteral("nothing"),
                                      topClass())),
                                  10000);
        shot(QStringLiteral("keys_article_after_follow_login"));
    }

    // A login over an article whose wait the user left, then "忘记密码",
    // and then the user goes back to the article: the keys are the
    // article's once it is in front, whether the way back was taken as the
    // pages still slid (the slides stand still while the clock is held) or
    // once they had settled.
    void keysFollowTheArticleBackFromALeftLoginAndItsResetForm_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("sliding");
        for (const char *way : {"esc", "back button", "bar", "alt+left", "swipe"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, settled").arg(QLatin1String(way)))) << QString::fromLatin1(way) << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, sliding").arg(QLatin1String(way)))) << QString::fromLatin1(way) << true;
        }
    }
    void keysFollowTheArticleBackFromALeftLoginAndItsResetForm()
    {
        QFETCH(QString, way);
        QFETCH(bool, sliding);
        const auto released = qScopeGuard([] { releaseSlides(); });
        const QString route = QStringLiteral("/api/home/login");
        QPointer<qh::Page> article;
        toTheResetFormOfALeftLogin(route, sliding, article);
        if (QTest::currentTestFailed())
            return;
        if (!sliding)
            QVERIFY(inFront(QStringLiteral("QSForgetPasswordViewController")));
        QPointer<QWidget> number = QApplication::focusWidget();
        QVERIFY(number && fieldsOf(topPage()).value(0) == number);
        // Back out of the form and the login, twice.
        for (int i = 0; i < 2; ++i) {
            if (way == QLatin1String("esc")) {
                press(Qt::Key_Escape);
            } else if (way == QLatin1String("alt+left")) {
                press(Qt::Key_Left, Qt::AltModifier);
            } else if (way == QLatin1String("swipe")) {
                // The form goes with a swipe; the login, which a swipe does
                // not close, with Esc.
                if (i == 0)
                    swipeBack();
                else
                    press(Qt::Key_Escape);
            } else if (way == QLatin1String("back button")) {
                QTest::mouseClick(window()->windowHandle(), Qt::BackButton, {}, window()->rect().center());
            } else {
                QWidget *back = backButton();
                QVERIFY(back);
                QVERIFY(tap(back));
            }
            if (!sliding)
                QVERIFY(waitIdle());
        }
        if (sliding) {
            // Typed with the article coming in front: never in the form.
            typeAtWindow("7");
            // The slides move on a little at a time; at every stop at which
            // the article is the page in front, once the app has had its
            // turn, the keys are the article's.
            int stops = 0;
            for (int guard = 0; guard < 200 && qh::DesktopKeys::holdsKeys(); ++guard) {
                qh::Clock::instance()->advance(40);
                QCoreApplication::sendPostedEvents();
                if (window()->keyPage() != article.data())
                    continue;
                ++stops;
                QWidget *focus = QApplication::focusWidget();
                QVERIFY2(article && article->isAncestorOf(focus),
                         qPrintable(QStringLiteral("stop %1: focus on %2%3").arg(stops).arg(
                             focus ? QString::fromLatin1(focus->metaObject()->className()) : QStringLiteral("nothing"),
                             focus && focus == number.data() ? QStringLiteral(" (the form's number field)") : QString())));
            }
            QVERIFY(stops > 0);
            releaseSlides();
        }
        QVERIFY(inFront(QStringLiteral("QSNTextContentsViewController")));
        QVERIFY(!topPage()->presentedPage());
        QTRY_VERIFY2_WITH_TIMEOUT(
            topPage()->isAncestorOf(QApplication::focusWidget()),
            qPrintable(QStringLiteral("focus on %1").arg(QApplication::focusWidget()
                                                             ? QString::fromLatin1(QApplication::focusWidget()->metaObject()->className())
                                                             : QStringLiteral("nothing"))),
            10000);
        typeAtWindow("42");
        QVERIFY(!number || !textIn(number).contains(QLatin1Char('4')));
        QVERIFY(!number || !textIn(number).contains(QLatin1Char('7')));
        shot(QStringLiteral("keys_article_back_from_reset_form_%1_%2")
                 .arg(QString(way).replace(u' ', u'_'), sliding ? QStringLiteral("sliding") : QStringLiteral("settled")));
        server().setFault(route, qh::dev::Fault());
    }

    // The reset form of a login whose wait was left, and then the article
    // is in front again by a path that hands the keys to no page: the
    // login's stack is marked as going and the pages it covered as coming,
    // and it is taken below the window, as a dismissal's slide does, but
    // nothing moves the focus. Once the app has had its turn the keys are
    // the article's, not the form's number field's, and what is typed
    // lands there.
    void keysLeftInTheResetFormGoToTheArticleInFront()
    {
        const QString route = QStringLiteral("/api/home/login");
        const auto answered = qScopeGuard([this, route] { server().setFault(route, qh::dev::Fault()); });
        QPointer<qh::Page> article;
        toTheResetFormOfALeftLogin(route, false, article);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(inFront(QStringLiteral("QSForgetPasswordViewController")));
        QPointer<qh::Page> form = topPage();
        QPointer<QWidget> number = QApplication::focusWidget();
        QVERIFY(number && fieldsOf(form).value(0) == number);

        QPointer<qh::Page> login = form->navigationStack();
        QVERIFY(login && login->presentingPage());
        // However this ends, the login goes as its dismissal would end it,
        // so that the next function finds no page half gone.
        const auto gone = qScopeGuard([login] {
            if (login && login->presentingPage())
                login->presentingPage()->dismissPage(false);
        });
        qh::Page *covered = window()->rootPage();
        login->beginAppearance(false, false);
        covered->beginAppearance(true, false);
        const QRect screen = window()->contentRect();
        login->setContainerGeometry(screen.translated(0, screen.height()));
        QCOMPARE(window()->keyPage(), article.data());
        // Nothing has moved them yet.
        QCOMPARE(QApplication::focusWidget(), number.data());
        QVERIFY(qh::test::nextTurn());
        QWidget *focus = QApplication::focusWidget();
        QVERIFY2(article && article->isAncestorOf(focus),
                 qPrintable(QStringLiteral("focus on %1%2").arg(
                     focus ? QString::fromLatin1(focus->metaObject()->className()) : QStringLiteral("nothing"),
                     focus && focus == number.data() ? QStringLiteral(" (the form's number field)") : QString())));
        typeAtWindow("42");
        QVERIFY(number);
        QVERIFY(!textIn(number).contains(QLatin1Char('4')));
        shot(QStringLiteral("keys_article_after_the_reset_form_went_without_a_hand_over"));

        // The login goes as its dismissal ends.
        QVERIFY(login && login->presentingPage());
        login->presentingPage()->dismissPage(false);
        QTRY_VERIFY_WITH_TIMEOUT(!login, 10000);
        QVERIFY(inFront(QStringLiteral("QSNTextContentsViewController")));
        QVERIFY(article->isAncestorOf(QApplication::focusWidget()));
    }

    // Return answers an alert that has one button.
    void returnAnswersAnAlertWithOneButton()
    {
        qh::AppConfig::instance().setValue(QStringLiteral("usercentre/camera"), QStringLiteral("true"));
        QVERIFY(logIn());
        QWidget *arrow = findNamed(QStringLiteral("arrow"));
        QVERIFY(arrow);
        QVERIFY(tap(arrow));
        QVERIFY(waitForPage(QStringLiteral("QSPersonalSettingsViewController")));
        QVERIFY(waitIdle());
        QVERIFY(tapText(QStringLiteral("头像"), 5000, true));
        QVERIFY(tapText(QStringLiteral("拍摄照片"), 5000, true));
        QTRY_VERIFY_WITH_TIMEOUT(!qh::AlertView::visibleAlerts().isEmpty(), 10000);
        QCOMPARE(qh::AlertView::lastRecord().buttons, QStringList{QStringLiteral("知道了")});
        shot(QStringLiteral("keys_one_button_alert"));
        press(Qt::Key_Return);
        QVERIFY(qh::AlertView::visibleAlerts().isEmpty());
        QCOMPARE(qh::AlertView::lastRecord().answer, 0);
        QCOMPARE(topClass(), QStringLiteral("QSPersonalSettingsViewController"));
    }

    // Esc closes the circles' open chip menu first, then goes back.
    void escClosesTheChipMenuBeforeGoingBack()
    {
        // The menu button comes with the categories' reply.
        QVERIFY(openCircles());
        QWidget *menuButton = findNamed(QStringLiteral("QSNCircleMenuButton"));
        QVERIFY(menuButton);
        QVERIFY(tap(menuButton));
        auto *strip = qobject_cast<QSNCircleHeaderView *>(menuButton->parentWidget());
        QVERIFY(strip);
        QTRY_VERIFY(strip->isMenuShown());
        shot(QStringLiteral("keys_chip_menu_open"));
        press(Qt::Key_Escape);
        QVERIFY(!strip->isMenuShown());
        QCOMPARE(topClass(), QStringLiteral("QSNCircleViewController"));
        press(Qt::Key_Escape);
        QVERIFY(waitForPage(QStringLiteral("QSNFoundViewController")));
    }

    // The gallery opened from an article's picture: the arrow keys move
    // between its pictures at once.
    void galleryArrowsMoveBetweenPictures()
    {
        qh::WebView *web = openArticle(QStringLiteral("周末去哪儿:城郊五条徒步路线推荐"));
        QVERIFY(web);
        // The page reads the article's pictures a moment after it loads.
        auto *article = qobject_cast<QSNTextContentsViewController *>(topPage());
        QVERIFY(article);
        QTRY_COMPARE_WITH_TIMEOUT(article->model()->imglist().size(), 3, 20000);
        const QPoint at = qh::test::elementCentre(web, QStringLiteral("article img"));
        QVERIFY(at != QPoint(-1, -1));
        tapAt(web->mapTo(window(), at));
        QVERIFY(waitForPage(QStringLiteral("QSAlbumController")));
        auto *gallery = qobject_cast<QSAlbumController *>(topPage());
        QVERIFY(gallery);
        QTRY_VERIFY_WITH_TIMEOUT(gallery->isAppeared(), 10000);
        QTRY_COMPARE(gallery->cellnum(), 3);
        QCOMPARE(gallery->currentIndex(), 0);
        press(Qt::Key_Right);
        QTRY_COMPARE(gallery->currentIndex(), 1);
        press(Qt::Key_Right);
        QTRY_COMPARE(gallery->currentIndex(), 2);
        shot(QStringLiteral("keys_gallery_third_picture"));
        press(Qt::Key_Left);
        QTRY_COMPARE(gallery->currentIndex(), 1);
        press(Qt::Key_Escape);
        QVERIFY(waitForPage(QStringLiteral("QSNTextContentsViewController")));
    }
};

QTEST_MAIN(TestKeysAndFocusRoads)
#include "tst_keysandfocus.moc"
