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
#include "platform/views/appwindow.h"
#include "platform/views/page.h"
#include "platform/views/scrollview.h"
#include "platform/views/tableview.h"
#include "platform/views/tableviewcell.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/webview.h"
#include "support/listwaits.h"
#include "support/webwaits.h"
#include "core/qsndefaultresult.h"
#include "reading/article/qsntextcontentsviewcontroller.h"
#include "reading/gallery/qsalbumcontroller.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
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
        const bool built = circles && QTest::qWaitFor([circles] { return circles->circleScrollView(); }, 15000);
        return built && waitIdle() ? circles : nullptr;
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


private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(prepare());
        QVERIFY(launch());
        // As the window manager makes it: active, without a click.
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
        QTRY_COMPARE_WITH_TIMEOUT(pager->contentOffset().x(), 2 * w, qh::test::kCertainMs);
        QCOMPARE(markedTitles(strip), QList<int>{2});
        QVERIFY(waitIdle());
        QTRY_VERIFY_WITH_TIMEOUT(titleWhollyInSight(strip, 2), qh::test::kCertainMs);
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
        if (key)
            press(key);
        else
            wheelAt(pager->mapTo(window(), pager->rect().center()), -2, Qt::Horizontal);
        QTRY_VERIFY_WITH_TIMEOUT(!rested.isEmpty(), qh::test::kCertainMs);
        QCOMPARE(pager->contentOffset().x(), column * w);
        QCOMPARE(markedTitles(strip), QList<int>{column});
        QCOMPARE(strip->previousPage, quint64(column));
        // The strip glides the marked title into sight.
        QTRY_VERIFY_WITH_TIMEOUT(titleWhollyInSight(strip, column), qh::test::kCertainMs);
        QVERIFY(waitIdle());
        QSNCircleScrollContentViewController *shown = slides->visibleCellForIndex(quint64(column));
        QVERIFY(shown && qh::test::listSettled(shown->tableView(), window()));
        shot(QStringLiteral("keys_circles_%1").arg(QString::fromLatin1(QTest::currentDataTag()).remove(u',').replace(u' ', u'_')));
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
        QVERIFY(tapTab(QStringLiteral("首页")));
        QVERIFY(waitForPage(QStringLiteral("QSNFoundViewController")));
        QWidget *header = scrollTo(QStringLiteral("自媒体"), 80, true, true);
        QVERIFY(header && header->parentWidget());
        QAbstractButton *more = nullptr;
        for (QAbstractButton *button : header->parentWidget()->findChildren<QAbstractButton *>()) {
            if (button->text().contains(QStringLiteral("更多")) && button->isVisible())
                more = button;
        }
        QVERIFY(tap(more));
        QVERIFY(waitForPage(QStringLiteral("QSNCircleViewController")));
        QVERIFY(waitIdle());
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
