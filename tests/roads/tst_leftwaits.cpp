// Waits the user leaves with Esc: the page is as it was before the tap,
// the keyboard where it was, and what the server did with a request that
// changes data is still read and acted on.

#include "roadfixture.h"

#include "account/qsregisterviewcontroller.h"
#include "account/usercentre/qsnmyviewcontroller.h"
#include "account/usercentre/usercentresupport.h"
#include "community/messages/qsnmymessageviewcotroller.h"
#include "core/appuserinformation.h"
#include "core/qsnchange.h"
#include "core/qsnnetworkrequest.h"
#include "core/qsnreplyenvelope.h"
#include "core/trkmodel.h"
#include "live/start/qsnstartliveviewcontroller.h"
#include "platform/base/appconfig.h"
#include "platform/views/appwindow.h"
#include "platform/views/page.h"
#include "platform/widgets/progresshud.h"
#include "ui/trkinputview.h"
#include "ui/trkrefreshnotdatasview.h"
#include "support/replywaits.h"

#include <QApplication>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QWindow>

using qh::ProgressHud;

namespace {

const QString kCreate = QStringLiteral("LVB&a=create");
const QString kStop = QStringLiteral("LVB&a=stop");
const QString kPost = QStringLiteral("Comment&a=post");
const QString kRegister = QStringLiteral("/api/user/register");
const QString kFeedback = QStringLiteral("Feedback&a=receive");
const QString kModify = QStringLiteral("/api/user/modify");
const QString kReset = QStringLiteral("/api/home/verifypwdsms");
const QString kBind = QStringLiteral("/api/home/verifymobilesms");
const QString kCheckCode = QStringLiteral("/api/home/verifiessms");
const QString kBlock = QStringLiteral("SingleChat&a=block");
const QString kBlockList = QStringLiteral("SingleChat&a=blocklist");

QString textIn(const QWidget *field)
{
    if (auto *line = qobject_cast<const QLineEdit *>(field))
        return line->text();
    if (auto *edit = qobject_cast<const QTextEdit *>(field))
        return edit->toPlainText();
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(field))
        return plain->toPlainText();
    return {};
}

// A request of the app still out (or answered and not yet read) whose
// address holds `route`.
bool stillOut(const QString &route)
{
    const auto replies = QCoreApplication::instance()->findChildren<QNetworkReply *>();
    return std::any_of(replies.cbegin(), replies.cend(),
                       [&](const QNetworkReply *r) { return r->request().url().toString().contains(route); });
}

QString describe(const QWidget *w)
{
    return w ? QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
             : QStringLiteral("nothing");
}

} // namespace

class LeftWaits : public qh::test::RoadTest
{
    Q_OBJECT

    // Keys as the keyboard sends them: to the window, for whatever has the
    // focus.
    void typeAtWindow(const QByteArray &ascii)
    {
        for (char c : ascii)
            QTest::keyClick(window()->windowHandle(), c);
        QCoreApplication::processEvents();
    }
    bool inFront(const QString &className)
    {
        return waitForPage(className) && QTest::qWaitFor([this] { return topPage()->isAppeared(); }, 10000);
    }
    bool waitShows() { return QTest::qWaitFor([this] { return ProgressHud::currentKind(window()) == ProgressHud::Kind::Spinner; }, 15000); }
    // Taps the field that shows `placeholder` and types `text` into it.
    bool typeInto(const QString &placeholder, const QByteArray &text)
    {
        QWidget *field = find(placeholder, true);
        return field && tap(field) && (typeAtWindow(text), textIn(field) == QString::fromLatin1(text));
    }
    int timesTold(const QString &message) { return int(messageTexts().count(message)); }
    // A form's success, with the word that what was set is not what the
    // form shows when the user changed it and confirmed again ("other").
    static QString setEarlier(const QString &success, const QString &after)
    {
        return after == QLatin1String("other") ? success + QLatin1Char('\n') + QSNChange::kSetEarlier : success;
    }

    // `field` edited and `send` tapped while the form's request is out: the
    // tap is refused with the reason, and the edit stays in the field.
    bool otherValuesAreRefused(QWidget *field, QWidget *send)
    {
        if (!field || !send || !tap(field)) {
            qWarning() << "no field or button to tap" << field << send;
            return false;
        }
        press(Qt::Key_End);
        typeAtWindow("9");
        const QString edited = textIn(field);
        const int busyBefore = timesTold(QSNChange::kBusy);
        if (!tap(send)) {
            qWarning() << "the button took no tap";
            return false;
        }
        if (!QTest::qWaitFor([&] { return timesTold(QSNChange::kBusy) == busyBefore + 1; }, 15000)) {
            qWarning() << "not told" << QSNChange::kBusy << "but" << messageTexts();
            return false;
        }
        shot(QStringLiteral("leftwaits_form_busy"));
        return textIn(field) == edited && edited.endsWith(QLatin1Char('9'));
    }

    // From "我的" of a logged-in user: the personal settings page.
    bool openPersonalSettings()
    {
        QWidget *arrow = findNamed(QStringLiteral("arrow"));
        if (!arrow || !tap(arrow) || !inFront(QStringLiteral("QSPersonalSettingsViewController")) || !waitIdle())
            return false;
        return QTest::qWaitFor([this] { return !ProgressHud::isVisibleNow(window()); }, 15000);
    }
    // Asks for the SMS code on the form in front and waits for its word.
    bool askForCode()
    {
        if (!tapText(QStringLiteral("获取验证码"), 15000, true))
            return false;
        return QTest::qWaitFor([this] { return messageTexts().contains(QStringLiteral("验证码发送成功")); }, 15000)
            && waitIdle();
    }

    // The logged-in user blocks `uid` at the service, as a chat's "屏蔽"
    // leaves it; true once the service took it.
    bool blockAtService(const QString &uid)
    {
        auto done = std::make_shared<int>(0);
        QSNNetworkRequest::requestManager()->POST_N(
            qh::AppConfig::instance().messageUrl(QStringLiteral("block")),
            {{QStringLiteral("touid"), uid}, {QStringLiteral("isblock"), QStringLiteral("1")}},
            [done](QNetworkReply *, const QByteArray &bytes) {
                *done = QSNReplyEnvelope::isContentSuccess(TRKModel::parseJSON(bytes)) ? 1 : -1;
            },
            [done](QNetworkReply *, const QSNNetworkError &) { *done = -1; });
        return QTest::qWaitFor([done] { return *done != 0; }, 30000) && *done == 1;
    }
    // From "我的" of a logged-in user: the block list, settled.
    bool openBlockList()
    {
        return openMessages() && tapText(QStringLiteral("屏蔽列表"), 15000, true)
            && inFront(QStringLiteral("QSNShieldindListViewController")) && waitIdle();
    }

private Q_SLOTS:
    // A block chosen in a chat whose wait the user left (Esc) is still
    // read: the service took it, so the chat says the user is blocked, its
    // menu offers the end of the block, and the user is told once.
    void chatBlockWhoseWaitWasLeftShowsBlocked()
    {
        QVERIFY(activate());
        QVERIFY(logIn());
        QVERIFY(openMessages());
        QVERIFY(tapText(QStringLiteral("清和晚报"), 15000, true));
        QVERIFY(inFront(QStringLiteral("QSNMyMessageViewCotroller")));
        QVERIFY(waitFor(QStringLiteral("有新闻线索欢迎随时私信我们")));
        QVERIFY(waitIdle());
        auto *chat = qobject_cast<QSNMyMessageViewCotroller *>(topPage());
        QVERIFY(chat);
        const auto noticeShows = [chat] { return chat->shirldindView() && chat->shirldindView()->isVisible(); };
        QVERIFY(!noticeShows());

        server().setFault(kBlock, qh::dev::Fault::hold());
        QVERIFY(tap(topPage()->rightBarItem()));
        QVERIFY(tapText(QStringLiteral("屏蔽"), 15000, true));
        QVERIFY(waitShows());
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(kBlock).size(), 1, 15000);
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!ProgressHud::isVisibleNow(window()), 10000);
        QCOMPARE(topClass(), QStringLiteral("QSNMyMessageViewCotroller"));
        QVERIFY(!noticeShows());
        QCOMPARE(server().releaseHeld(kBlock), 1);
        QTRY_VERIFY_WITH_TIMEOUT(noticeShows(), 15000);
        QCOMPARE(chat->model()->myblock(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(timesTold(QStringLiteral("屏蔽成功")), 1, 15000);
        QVERIFY(waitIdle());
        shot(QStringLiteral("leftwaits_chat_block"));
        // Its menu offers the end of the block now.
        QVERIFY(tap(topPage()->rightBarItem()));
        QVERIFY(waitFor(QStringLiteral("取消屏蔽"), 15000, true));
        press(Qt::Key_Escape);
        QCOMPARE(server().requests(kBlock).size(), 1);
        QCOMPARE(server().lastRequest(kBlock)->form.value(QStringLiteral("isblock")), QStringLiteral("1"));
        server().clearFaults();
    }

    // An unblock in the block list whose wait the user left (Esc) is still
    // read: the service took it, so the row goes (from the list still open,
    // or the next time it is opened), and the user is told once.
    void unblockWhoseWaitWasLeftRemovesTheRow_data()
    {
        QTest::addColumn<bool>("closeList");
        QTest::newRow("list still open") << false;
        QTest::newRow("list closed") << true;
    }
    void unblockWhoseWaitWasLeftRemovesTheRow()
    {
        QFETCH(bool, closeList);
        QVERIFY(activate());
        QVERIFY(logIn());
        QVERIFY(blockAtService(QStringLiteral("20001")));
        QVERIFY(openBlockList());
        QVERIFY(waitFor(QStringLiteral("清和晚报"), 15000, true));

        server().setFault(kBlock, qh::dev::Fault::hold());
        QVERIFY(tap(findButton(QStringLiteral("解除屏蔽"))));
        QVERIFY(waitShows());
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(kBlock).size(), 2, 15000);
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!ProgressHud::isVisibleNow(window()), 10000);
        QCOMPARE(topClass(), QStringLiteral("QSNShieldindListViewController"));
        QVERIFY(find(QStringLiteral("清和晚报"), true));
        if (closeList) {
            press(Qt::Key_Escape);
            QVERIFY(inFront(QStringLiteral("QSMessagerListViewController")));
        }
        QCOMPARE(server().releaseHeld(kBlock), 1);
        QTRY_COMPARE_WITH_TIMEOUT(timesTold(QStringLiteral("解除成功")), 1, 15000);
        if (closeList) {
            QVERIFY(waitIdle());
            QVERIFY(tapText(QStringLiteral("屏蔽列表"), 15000, true));
            QVERIFY(inFront(QStringLiteral("QSNShieldindListViewController")));
        }
        QVERIFY(waitIdle());
        QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("清和晚报"), true), 15000);
        QVERIFY(waitFor(TRKRefreshNotDatasView::textForType(TRKRefreshNotDatasView::NoData), 15000, true));
        shot(QStringLiteral("leftwaits_unblock_%1").arg(closeList ? QStringLiteral("closed") : QStringLiteral("open")));
        QCOMPARE(server().requests(kBlock).size(), 2);
        QCOMPARE(server().lastRequest(kBlock)->form.value(QStringLiteral("isblock")), QStringLiteral("0"));
        server().clearFaults();
    }

    // The block list refreshed and refused: the rows it showed stay.
    void refusedBlockListKeepsItsRows()
    {
        QVERIFY(activate());
        QVERIFY(logIn());
        QVERIFY(blockAtService(QStringLiteral("20001")));
        QVERIFY(openBlockList());
        QVERIFY(waitFor(QStringLiteral("清和晚报"), 15000, true));
        const qsizetype asked = server().requests(kBlockList).size();
        server().setFault(kBlockList, qh::dev::Fault::errorCode(1, QStringLiteral("服务繁忙")));
        restWheel();
        wheelList(8);
        wheelList(3);
        restWheel();
        QTRY_VERIFY_WITH_TIMEOUT(server().requests(kBlockList).size() > asked, 15000);
        QVERIFY(qh::test::repliesHandled());
        QVERIFY(waitIdle());
        QVERIFY(find(QStringLiteral("清和晚报"), true));
        shot(QStringLiteral("leftwaits_block_list_refused"));
        server().clearFaults();
    }

    // After Esc leaves the wait of a form, the keys go on into the field
    // that had them before the tap on the form's button, without a click.
    void keysReturnToTheFieldAfterAWaitIsLeft_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("route");
        QTest::newRow("意见反馈") << "feedback" << "Feedback&a=receive";
        QTest::newRow("修改密码") << "password" << "/api/user/modify";
    }
    void keysReturnToTheFieldAfterAWaitIsLeft()
    {
        QFETCH(QString, road);
        QFETCH(QString, route);
        QVERIFY(activate());
        QVERIFY(logIn());
        QVERIFY(waitIdle());
        QTRY_VERIFY_WITH_TIMEOUT(!ProgressHud::isVisibleNow(window()), 15000);
        QWidget *field = nullptr;
        QWidget *send = nullptr;
        if (road == QLatin1String("feedback")) {
            QWidget *row = scrollTo(QStringLiteral("反馈"), 40, false, true);
            QVERIFY(row);
            QVERIFY(tap(row));
            QVERIFY(inFront(QStringLiteral("QSIdeaViewController")));
            field = findNamed(QStringLiteral("textView"));
            QVERIFY(field);
            QVERIFY(tap(field));
            typeAtWindow("bigger font");
            send = findNamed(QStringLiteral("btn_post"));
        } else {
            QWidget *arrow = findNamed(QStringLiteral("arrow"));
            QVERIFY(tap(arrow));
            QVERIFY(inFront(QStringLiteral("QSPersonalSettingsViewController")));
            QVERIFY(waitIdle());
            QVERIFY(tapText(QStringLiteral("修改密码"), 15000, true));
            QVERIFY(inFront(QStringLiteral("QSEditPwdViewController")));
            for (const auto &[placeholder, typed] : {std::pair{"请输入原密码", "123456"},
                                                     std::pair{"请输入新密码", "abcdef"},
                                                     std::pair{"请再次输入新密码", "abcdef"}}) {
                field = find(QString::fromUtf8(placeholder));
                QVERIFY2(field && tap(field), placeholder);
                typeAtWindow(typed);
            }
            send = findNamed(QStringLiteral("_enterBtn"));
        }
        QVERIFY(send);
        const QString before = textIn(field);
        QVERIFY(!before.isEmpty());
        QCOMPARE(QApplication::focusWidget(), field);

        server().setFault(route, qh::dev::Fault::hold());
        QVERIFY(tap(send));
        QVERIFY(waitShows());
        QTRY_VERIFY_WITH_TIMEOUT(server().lastRequest(route).has_value(), 15000);
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!ProgressHud::isVisibleNow(window()), 10000);
        QVERIFY2(QApplication::focusWidget() == field, qPrintable(describe(QApplication::focusWidget())));
        typeAtWindow("xy");
        QCOMPARE(textIn(field), before + QStringLiteral("xy"));
        shot(QStringLiteral("leftwaits_keys_%1").arg(road));
        // The request the user left is still read: its answer is acted on
        // here, not in a later test.
        QCOMPARE(server().releaseHeld(route), 1);
        if (road == QLatin1String("feedback"))
            QTRY_VERIFY_WITH_TIMEOUT(messageTexts().contains(QStringLiteral("提交成功")), 15000);
        else
            QVERIFY(inFront(QStringLiteral("QSLoginaViewController")));
        QVERIFY(waitIdle());
        server().clearFaults();
    }

    // A broadcast whose making the user left (Esc) is made by the service
    // all the same: the app reads the answer and stops that channel, with
    // the form still open or closed meanwhile; it says nothing of it.
    void broadcastMadeAfterTheUserLeftIsStopped_data()
    {
        QTest::addColumn<bool>("closePage");
        QTest::newRow("form still open") << false;
        QTest::newRow("start-live page closed") << true;
    }
    void broadcastMadeAfterTheUserLeftIsStopped()
    {
        QFETCH(bool, closePage);
        QVERIFY(activate());
        QVERIFY(logIn());
        QVERIFY(waitIdle());
        QTRY_VERIFY_WITH_TIMEOUT(!ProgressHud::isVisibleNow(window()), 15000);
        QVERIFY(tapText(QStringLiteral("直播"), 15000, true));
        QVERIFY(inFront(QStringLiteral("QSNStartLiveViewController")));
        QPointer<QSNStartLiveViewController> page = qobject_cast<QSNStartLiveViewController *>(topPage());
        QVERIFY(page);
        QVERIFY(tapText(QStringLiteral("给直播写个标题吧")));
        typeAtWindow("night market");
        server().setFault(kCreate, qh::dev::Fault::hold());
        QVERIFY(tap(findButton(QStringLiteral("开始直播"))));
        QVERIFY(waitShows());
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(kCreate).size(), 1, 15000);
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!ProgressHud::isVisibleNow(window()), 10000);
        QCOMPARE(page->state(), QSNStartLiveViewController::State::Preview);
        if (closePage) {
            press(Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(page.isNull() || !page->isVisible(), 15000);
            QVERIFY(inFront(QStringLiteral("QSNMyViewController")));
        }
        const int told = messagesShown();
        // The service made channel 9001 (the first of the run since the
        // server was emptied); its answer comes now.
        QCOMPARE(server().releaseHeld(kCreate), 1);
        QTRY_VERIFY_WITH_TIMEOUT(server().lastRequest(kStop).has_value(), 15000);
        QCOMPARE(server().lastRequest(kStop)->form.value(QStringLiteral("channelid")), QStringLiteral("9001"));
        QCOMPARE(server().requests(kStop).size(), 1);
        QVERIFY(waitIdle());
        QCOMPARE(messagesShown(), told);
        if (!closePage) {
            QCOMPARE(page->state(), QSNStartLiveViewController::State::Preview);
            QVERIFY(findField(QStringLiteral("night market")));
        }
        shot(QStringLiteral("leftwaits_live_%1").arg(closePage ? QStringLiteral("closed") : QStringLiteral("form")));
        server().clearFaults();
    }

    // A comment whose wait the user left is taken by the service all the
    // same: the sheet that came back with the words closes when the answer
    // says so, or the same words sent again wait for that answer; either
    // way the list shows the comment once.
    void commentTakenAfterTheUserLeftShowsOnce_data()
    {
        QTest::addColumn<bool>("sendAgain");
        QTest::addColumn<bool>("edited");
        QTest::newRow("sheet left open") << false << false;
        QTest::newRow("sent again while out") << true << false;
        // A comment cannot be taken back: other words wait until it is in,
        // refused with the reason, and stay in the sheet.
        QTest::newRow("edited and sent again while out") << true << true;
    }
    void commentTakenAfterTheUserLeftShowsOnce()
    {
        QFETCH(bool, sendAgain);
        QFETCH(bool, edited);
        QVERIFY(activate());
        QVERIFY(logIn());
        QVERIFY(tapTab(QStringLiteral("首页")));
        QVERIFY(waitForPage(QStringLiteral("QSNFoundViewController")));
        QWidget *row = scrollTo(QStringLiteral("周末去哪儿:城郊五条徒步路线推荐"));
        QVERIFY(row);
        QVERIFY(tap(row));
        QVERIFY(waitForPage(QStringLiteral("QSNTextContentsViewController")));
        QVERIFY(waitIdle(60000));
        QWidget *commentsButton = findNamed(QStringLiteral("icon50_comment"));
        QVERIFY(commentsButton);
        QTRY_VERIFY_WITH_TIMEOUT(server().lastRequest(QStringLiteral("Doc&a=info")) && commentsButton->isEnabled(), 60000);
        QVERIFY(tap(commentsButton));
        QVERIFY(inFront(QStringLiteral("QSNCommentListViewController")));
        QVERIFY(waitIdle());
        QVERIFY(tapText(QStringLiteral("写评论")));
        TRKInputView *sheet = TRKInputView::shareView();
        QWidget *send = nullptr;
        auto risen = [&] {
            send = findButton(QStringLiteral("发送"));
            return send && window()->rect().contains(QRect(send->mapTo(window(), QPoint(0, 0)), send->size()));
        };
        QTRY_VERIFY_WITH_TIMEOUT(risen() && sheet->inputTextView()->hasFocus(), 30000);
        type(QStringLiteral("说得好"));
        QTRY_VERIFY_WITH_TIMEOUT(send->isEnabled() && risen(), 30000);
        server().setFault(kPost, qh::dev::Fault::hold());
        QVERIFY(tap(send));
        QVERIFY(waitShows());
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(kPost).size(), 1, 15000);
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!ProgressHud::isVisibleNow(window()), 10000);
        QVERIFY(sheet->isOpen());
        QCOMPARE(sheet->inputTextView()->toPlainText(), QStringLiteral("说得好"));
        QTRY_VERIFY_WITH_TIMEOUT(risen() && send->isEnabled(), 30000);
        if (sendAgain && edited) {
            press(Qt::Key_End);
            type(QStringLiteral("呀"));
            QTRY_COMPARE_WITH_TIMEOUT(sheet->inputTextView()->toPlainText(), QStringLiteral("说得好呀"), 15000);
            const int busy = timesTold(QSNChange::kBusy);
            QVERIFY(tap(send));
            QTRY_COMPARE_WITH_TIMEOUT(timesTold(QSNChange::kBusy), busy + 1, 15000);
            QTRY_VERIFY_WITH_TIMEOUT(sheet->isOpen(), 15000);
            QCOMPARE(sheet->inputTextView()->toPlainText(), QStringLiteral("说得好呀"));
            // The panel at rest over the keyboard, the words in it.
            QTRY_VERIFY_WITH_TIMEOUT(risen() && sheet->inputTextView()->hasFocus()
                                         && sheet->inputBackgroundView()->geometry() == sheet->panelTargetFrame()
                                         && sheet->panelTargetFrame().bottom() == window()->height() - 1,
                                     30000);
            shot(QStringLiteral("leftwaits_comment_edited_busy"));
        } else if (sendAgain) {
            QVERIFY(tap(send));
            QVERIFY(waitShows());
            QCOMPARE(ProgressHud::lastMessage(), QStringLiteral("评论发表中"));
        }
        const auto firstPages = [this] {
            int n = 0;
            for (const auto &r : server().requests(QStringLiteral("Comment&a=latest")))
                n += r.form.value(QStringLiteral("page")) == QLatin1String("1") ? 1 : 0;
            return n;
        };
        const int listedBefore = firstPages();
        QCOMPARE(server().releaseHeld(kPost), 1);
        QTRY_VERIFY_WITH_TIMEOUT(messageTexts().contains(QStringLiteral("评论成功")), 15000);
        if (edited) {
            // The words taken are not offered again; the user's new ones
            // stay, to be sent or not.
            QVERIFY(qh::test::repliesHandled());
            QVERIFY(sheet->isOpen());
            QCOMPARE(sheet->inputTextView()->toPlainText(), QStringLiteral("说得好呀"));
            // The user lets the message go, then closes the sheet.
            QTRY_VERIFY_WITH_TIMEOUT(!ProgressHud::isVisibleNow(window()), 15000);
            press(Qt::Key_Escape);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isOpen(), 15000);
        // The list asks again after the comment was taken, and shows it once.
        QTRY_VERIFY_WITH_TIMEOUT(firstPages() > listedBefore, 15000);
        QVERIFY(waitIdle());
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("说得好"), true), 15000);
        QCOMPARE(findAll(QStringLiteral("说得好"), true).size(), 1);
        QVERIFY(!find(QStringLiteral("说得好呀"), true));
        QCOMPARE(server().requests(kPost).size(), 1);
        shot(QStringLiteral("leftwaits_comment_%1")
                 .arg(edited ? QStringLiteral("edited") : sendAgain ? QStringLiteral("sent_again") : QStringLiteral("left")));
        server().clearFaults();
    }

    // A registration whose wait the user left makes the account all the
    // same: tapped again, the form waits for that answer instead of being
    // refused; tapped with another nickname, it is refused with a reason and
    // the field kept; gone back from the form, the user is still told;
    // either way the new account is logged in.
    void registrationTakenAfterTheUserLeftLogsIn_data()
    {
        QTest::addColumn<QString>("after");
        QTest::newRow("tapped again while out") << "again";
        QTest::newRow("tapped with another nickname") << "other";
        QTest::newRow("gone back from the form") << "back";
    }
    void registrationTakenAfterTheUserLeftLogsIn()
    {
        QFETCH(QString, after);
        QVERIFY(activate());
        QVERIFY(tapTab(QStringLiteral("我的")));
        QVERIFY(inFront(QStringLiteral("QSNMyViewController")));
        QVERIFY(tapText(QStringLiteral("立即登录")));
        QVERIFY(inFront(QStringLiteral("QSLoginaViewController")));
        QVERIFY(tap(findButton(QStringLiteral("注册"))));
        QVERIFY(inFront(QStringLiteral("QSNRegistViewController")));
        const auto typeInto = [this](const QString &placeholder, const QByteArray &text) {
            QWidget *field = find(placeholder);
            return field && tap(field) && (typeAtWindow(text), textIn(field) == QString::fromLatin1(text));
        };
        QVERIFY(typeInto(QStringLiteral("请输入手机号码"), "13700000000"));
        const int before = messagesShown();
        QVERIFY(tapText(QStringLiteral("获取验证码"), 15000, true));
        QTRY_VERIFY_WITH_TIMEOUT(messagesShown() > before, 15000);
        QVERIFY(waitIdle());
        QVERIFY(typeInto(QStringLiteral("请输入验证码"), "123456"));
        QVERIFY(tap(findButton(QStringLiteral("下一步"))));
        QVERIFY(inFront(QStringLiteral("QSNRequestRegViewController")));
        QVERIFY(waitIdle());
        QWidget *nickname = find(QStringLiteral("昵称（2-20个字符）"));
        QVERIFY(typeInto(QStringLiteral("昵称（2-20个字符）"), "newreader"));
        QVERIFY(typeInto(QStringLiteral("登录密码（6-16个字符，区分大小写）"), "abcdef12"));

        server().setFault(kRegister, qh::dev::Fault::hold());
        QVERIFY(tap(findButton(QStringLiteral("完成注册"))));
        QVERIFY(waitShows());
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(kRegister).size(), 1, 15000);
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!ProgressHud::isVisibleNow(window()), 10000);
        QCOMPARE(topClass(), QStringLiteral("QSNRequestRegViewController"));
        QVERIFY(!AppUserInformation::isLogin());
        if (after == QLatin1String("again")) {
            QVERIFY(tap(findButton(QStringLiteral("完成注册"))));
            QVERIFY(waitShows());
        } else if (after == QLatin1String("other")) {
            QVERIFY(otherValuesAreRefused(nickname, findButton(QStringLiteral("完成注册"))));
        } else {
            press(Qt::Key_Escape);
            QVERIFY(inFront(QStringLiteral("QSNRegistViewController")));
        }
        QCOMPARE(server().releaseHeld(kRegister), 1);
        QTRY_VERIFY_WITH_TIMEOUT(AppUserInformation::isLogin(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(ProgressHud::lastKind() == ProgressHud::Kind::Success, 15000);
        // With another nickname on screen, the success says it set the one
        // first confirmed.
        QCOMPARE(ProgressHud::lastMessage(), setEarlier(QStringLiteral("注册成功"), after));
        QVERIFY(!messageTexts().contains(QStringLiteral("请先验证手机号码")));
        QCOMPARE(server().requests(kRegister).size(), 1);
        QCOMPARE(AppUserInformation::shareUserInformation()->mobile(), QStringLiteral("13700000000"));
        // The account is the one first confirmed.
        QCOMPARE(server().lastRequest(kRegister)->form.value(QStringLiteral("username")), QStringLiteral("newreader"));
        shot(QStringLiteral("leftwaits_registration_%1").arg(after));
        server().clearFaults();
    }

    // A form whose wait the user left (Esc) while its request was out: the
    // service acts on it all the same, and the app reads the answer. Sent
    // again meanwhile, the form waits for that answer rather than sending
    // twice; closed meanwhile, what was done is still stored and told once.
    // A refusal left behind keeps what was typed.
    void formLeftWhileItsRequestIsOut_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("after");
        QTest::newRow("意见反馈, form stays") << "feedback" << "stay";
        QTest::newRow("意见反馈, sent again") << "feedback" << "again";
        QTest::newRow("意见反馈, form closed") << "feedback" << "close";
        QTest::newRow("修改密码, sent again") << "password" << "again";
        QTest::newRow("修改密码, form closed") << "password" << "close";
        QTest::newRow("修改密码, refused") << "password" << "refused";
        QTest::newRow("重置密码, form stays") << "reset" << "stay";
        QTest::newRow("重置密码, sent again") << "reset" << "again";
        QTest::newRow("重置密码, form closed") << "reset" << "close";
        QTest::newRow("修改手机号, sent again") << "mobile" << "again";
        QTest::newRow("修改手机号, form closed") << "mobile" << "close";
        QTest::newRow("修改手机号, logged out meanwhile") << "mobile" << "logout";
        // Confirmed again with other values while the first is out: refused
        // with a reason, the fields kept; the first's answer is told.
        QTest::newRow("意见反馈, edited and sent again") << "feedback" << "other";
        QTest::newRow("修改密码, another password sent again") << "password" << "other";
        QTest::newRow("重置密码, another password sent again") << "reset" << "other";
        QTest::newRow("修改手机号, another code sent again") << "mobile" << "other";
        // A refusal is told on the form still open, and only there.
        QTest::newRow("意见反馈, refused, form stays") << "feedback" << "refused";
        QTest::newRow("意见反馈, refused, form closed") << "feedback" << "refusedclosed";
        QTest::newRow("修改密码, refused, form closed") << "password" << "refusedclosed";
        // Only the session whose password changed is logged out, and told.
        QTest::newRow("修改密码, another user logged in meanwhile") << "password" << "otheruser";
    }
    void formLeftWhileItsRequestIsOut()
    {
        QFETCH(QString, form);
        QFETCH(QString, after);
        const bool refused = after.startsWith(QLatin1String("refused"));
        QVERIFY(activate());
        QString route;
        QString page;
        QWidget *send = nullptr;
        if (form == QLatin1String("reset")) {
            route = kReset;
            page = QStringLiteral("QSForgetPasswordViewController");
            QVERIFY(tapTab(QStringLiteral("我的")));
            QVERIFY(inFront(QStringLiteral("QSNMyViewController")));
            QVERIFY(tapText(QStringLiteral("立即登录")));
            QVERIFY(inFront(QStringLiteral("QSLoginaViewController")));
            QVERIFY(tapText(QStringLiteral("忘记密码"), 15000, true));
            QVERIFY(inFront(page));
            QVERIFY(typeInto(QStringLiteral("请输入手机号码"), "13800000000"));
            QVERIFY(askForCode());
            QVERIFY(typeInto(QStringLiteral("请输入验证码"), "123456"));
            QVERIFY(typeInto(QStringLiteral("密码（6-16个字符，区分大小写）"), "abcdef"));
            QVERIFY(typeInto(QStringLiteral("请再次输入密码"), "abcdef"));
            send = findButton(QStringLiteral("确定"));
        } else {
            QVERIFY(logIn());
            QVERIFY(waitIdle());
            QTRY_VERIFY_WITH_TIMEOUT(!ProgressHud::isVisibleNow(window()), 15000);
            if (form == QLatin1String("feedback")) {
                route = kFeedback;
                page = QStringLiteral("QSIdeaViewController");
                QWidget *row = scrollTo(QStringLiteral("反馈"), 40, false, true);
                QVERIFY(row);
                QVERIFY(tap(row));
                QVERIFY(inFront(page));
                QWidget *field = findNamed(QStringLiteral("textView"));
                QVERIFY(field && tap(field));
                // Blank words pass the form and are refused by the service.
                typeAtWindow(refused ? "   " : "bigger font");
                send = findNamed(QStringLiteral("btn_post"));
            } else if (form == QLatin1String("password")) {
                route = kModify;
                page = QStringLiteral("QSEditPwdViewController");
                QVERIFY(openPersonalSettings());
                QVERIFY(tapText(QStringLiteral("修改密码"), 15000, true));
                QVERIFY(inFront(page));
                QVERIFY(typeInto(QStringLiteral("请输入原密码"), refused ? "654321" : "123456"));
                QVERIFY(typeInto(QStringLiteral("请输入新密码（6-16个字符）"), "abcdef"));
                QVERIFY(typeInto(QStringLiteral("请再次输入新密码"), "abcdef"));
                send = findNamed(QStringLiteral("_enterBtn"));
            } else {
                route = kBind;
                page = QStringLiteral("QSRelatedViewController");
                QVERIFY(openPersonalSettings());
                QVERIFY(tapText(QStringLiteral("手机绑定"), 15000, true));
                QVERIFY(inFront(page));
                QVERIFY(typeInto(QStringLiteral("请输入新手机号码"), "13700000000"));
                QVERIFY(askForCode());
                QVERIFY(typeInto(QStringLiteral("请输入验证码"), "123456"));
                send = findNamed(QStringLiteral("enterBtn"));
            }
        }
        QVERIFY(send);
        QPointer<qh::Page> formPage = topPage();
        QString kept;

        server().setFault(route, qh::dev::Fault::hold());
        QVERIFY(tap(send));
        QVERIFY(waitShows());
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(route).size(), 1, 15000);
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!ProgressHud::isVisibleNow(window()), 10000);
        QCOMPARE(topClass(), page);
        QString edited;
        if (after == QLatin1String("again")) {
            QVERIFY(tap(send));
            QVERIFY(waitShows());
        } else if (after == QLatin1String("other")) {
            // Another value in the form, confirmed while the first is out.
            const QString field = form == QLatin1String("feedback") ? QStringLiteral("textView")
                                  : form == QLatin1String("password") ? QStringLiteral("_newPwdFiele")
                                  : form == QLatin1String("reset")    ? QString()
                                                                      : QStringLiteral("vcField");
            auto *reset = qobject_cast<QSForgetPasswordViewController *>(topPage());
            QWidget *changed = field.isEmpty() ? (reset ? reset->registerView()->loginPw_tf : nullptr) : findNamed(field);
            QVERIFY(changed && tap(changed));
            press(Qt::Key_End);
            typeAtWindow("9");
            if (form == QLatin1String("password") || form == QLatin1String("reset")) {
                // The repeated password too, as the form asks.
                QWidget *repeated = form == QLatin1String("password") ? findNamed(QStringLiteral("_resetPwdField"))
                                                                     : reset->registerView()->repeatPw_tf;
                QVERIFY(repeated && tap(repeated));
                press(Qt::Key_End);
                typeAtWindow("9");
            }
            edited = textIn(changed);
            const int busyBefore = timesTold(QSNChange::kBusy);
            QVERIFY(tap(send));
            QTRY_COMPARE_WITH_TIMEOUT(timesTold(QSNChange::kBusy), busyBefore + 1, 15000);
            QCOMPARE(textIn(changed), edited);
            QCOMPARE(topClass(), page);
            shot(QStringLiteral("leftwaits_form_%1_busy").arg(form));
        } else if (after == QLatin1String("close") || after == QLatin1String("logout")
                   || after == QLatin1String("refusedclosed") || after == QLatin1String("otheruser")) {
            press(Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(formPage.isNull() || !formPage->isVisible(), 15000);
            QTRY_VERIFY_WITH_TIMEOUT(topClass() != page && topPage()->isAppeared(), 15000);
            if (after == QLatin1String("logout") || after == QLatin1String("otheruser")) {
                QVERIFY(tap(findButton(QStringLiteral("退出登录"))));
                QVERIFY(inFront(QStringLiteral("QSNMyViewController")));
                QVERIFY(!AppUserInformation::isLogin());
                kept = AppUserInformation::shareUserInformation()->mobile();
                if (after == QLatin1String("otheruser")) {
                    QVERIFY(logIn(QStringLiteral("13900000000"), QStringLiteral("654321")));
                    QVERIFY(waitIdle());
                    kept = AppUserInformation::shareUserInformation()->GetToken();
                }
            }
        }
        const int toldBefore = messagesShown();
        QCOMPARE(server().releaseHeld(route), 1);

        if (after == QLatin1String("refusedclosed")) {
            // The answer is in and read; the form that would keep the words
            // is gone, and nothing is said.
            QVERIFY(qh::test::repliesHandled());
            QVERIFY(waitIdle());
            QCOMPARE(messagesShown(), toldBefore);
            QVERIFY(AppUserInformation::isLogin());
        } else if (after == QLatin1String("otheruser")) {
            // The user now logged in keeps the session, and hears nothing of
            // another account's password.
            QVERIFY(qh::test::repliesHandled());
            QVERIFY(waitIdle());
            QCOMPARE(AppUserInformation::shareUserInformation()->GetToken(), kept);
            QCOMPARE(timesTold(QStringLiteral("修改密码成功，请重新登录！")), 0);
            QCOMPARE(messagesShown(), toldBefore);
            QCOMPARE(topClass(), QStringLiteral("QSNMyViewController"));
        } else if (form == QLatin1String("feedback") && after == QLatin1String("refused")) {
            QTRY_COMPARE_WITH_TIMEOUT(messagesShown(), toldBefore + 1, 15000);
            QVERIFY(ProgressHud::lastKind() == ProgressHud::Kind::Error);
            QCOMPARE(topClass(), page);
            QCOMPARE(textIn(findNamed(QStringLiteral("textView"))), QStringLiteral("   "));
        } else if (form == QLatin1String("feedback")) {
            QTRY_COMPARE_WITH_TIMEOUT(timesTold(QStringLiteral("提交成功")), 1, 15000);
            if (after == QLatin1String("other")) {
                // The edited words stay for another send.
                QCOMPARE(topClass(), page);
                QCOMPARE(textIn(findNamed(QStringLiteral("textView"))), edited);
            } else {
                QVERIFY(inFront(QStringLiteral("QSNMyViewController")));
            }
        } else if (form == QLatin1String("password") && after == QLatin1String("refused")) {
            QTRY_VERIFY_WITH_TIMEOUT(messageTexts().contains(QStringLiteral("原密码错误")), 15000);
            QCOMPARE(topClass(), page);
            QVERIFY(AppUserInformation::isLogin());
            QCOMPARE(textIn(findNamed(QStringLiteral("_oldPwdField"))), QStringLiteral("654321"));
            QCOMPARE(textIn(findNamed(QStringLiteral("_newPwdFiele"))), QStringLiteral("abcdef"));
            QCOMPARE(textIn(findNamed(QStringLiteral("_resetPwdField"))), QStringLiteral("abcdef"));
        } else if (form == QLatin1String("password")) {
            QTRY_VERIFY_WITH_TIMEOUT(!AppUserInformation::isLogin(), 15000);
            QTRY_COMPARE_WITH_TIMEOUT(timesTold(setEarlier(QStringLiteral("修改密码成功，请重新登录！"), after)), 1, 15000);
            // Gone back from the form, the user meets the login on "我的".
            if (after == QLatin1String("close")) {
                QVERIFY(waitIdle());
                QVERIFY(tapBack());
            }
            QVERIFY(inFront(QStringLiteral("QSLoginaViewController")));
        } else if (form == QLatin1String("reset")) {
            QTRY_COMPARE_WITH_TIMEOUT(timesTold(setEarlier(QStringLiteral("修改密码成功！"), after)), 1, 15000);
            QVERIFY(inFront(QStringLiteral("QSLoginaViewController")));
        } else if (after == QLatin1String("logout")) {
            // Bound to the account that asked; nothing is stored for a user
            // no longer logged in.
            QTRY_COMPARE_WITH_TIMEOUT(timesTold(QStringLiteral("绑定成功！")), 1, 15000);
            QVERIFY(!AppUserInformation::isLogin());
            QCOMPARE(AppUserInformation::shareUserInformation()->mobile(), kept);
            QCOMPARE(topClass(), QStringLiteral("QSNMyViewController"));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(timesTold(QStringLiteral("绑定成功！")), 1, 15000);
            QCOMPARE(AppUserInformation::shareUserInformation()->mobile(), QStringLiteral("13700000000"));
            QVERIFY(inFront(QStringLiteral("QSPersonalSettingsViewController")));
            QVERIFY(waitFor(QSUserCentre::maskedMobile(QStringLiteral("13700000000")), 15000, true));
        }
        QVERIFY(waitIdle());
        QCOMPARE(server().requests(route).size(), 1);
        shot(QStringLiteral("leftwaits_form_%1_%2").arg(form, after));
        server().clearFaults();
    }

    // The one-page registration checks the code, then makes the account.
    // Its wait left while either request is out, the chain goes on: the
    // account is made and logged in, tapped again it waits for that answer,
    // and nothing is sent twice. A refusal is told on the form still open,
    // which keeps what was typed, and not once the form is closed.
    void onePageRegistrationLeftWhileOut_data()
    {
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<QString>("told");
        const QString made = QStringLiteral("注册成功");
        const QString taken = QStringLiteral("手机号码已经注册");
        QTest::newRow("creation held, tapped again") << kRegister << "again" << "13700000000" << made;
        QTest::newRow("creation held, form closed") << kRegister << "close" << "13700000000" << made;
        QTest::newRow("code check held, tapped again") << kCheckCode << "again" << "13700000000" << made;
        QTest::newRow("code check held, form closed") << kCheckCode << "close" << "13700000000" << made;
        QTest::newRow("creation held, another nickname") << kRegister << "other" << "13700000000" << made;
        QTest::newRow("code check held, another nickname") << kCheckCode << "other" << "13700000000" << made;
        QTest::newRow("refused, form stays") << kRegister << "stay" << "13800000000" << taken;
        QTest::newRow("refused, form closed") << kRegister << "close" << "13800000000" << taken;
    }
    void onePageRegistrationLeftWhileOut()
    {
        QFETCH(QString, held);
        QFETCH(QString, after);
        QFETCH(QString, mobile);
        QFETCH(QString, told);
        const bool refused = told != QStringLiteral("注册成功");
        QVERIFY(activate());
        QVERIFY(tapTab(QStringLiteral("我的")));
        QVERIFY(inFront(QStringLiteral("QSNMyViewController")));
        // The logged-out header's code for the one-page registration; no
        // button of the card reports it.
        auto *my = qobject_cast<QSNMyViewController *>(topPage());
        QVERIFY(my && my->pcView() && my->pcView()->clickBtnEvent);
        my->pcView()->clickBtnEvent(133122);
        QVERIFY(inFront(QStringLiteral("QSRegisterViewController")));
        QPointer<qh::Page> formPage = topPage();
        QVERIFY(typeInto(QStringLiteral("请输入手机号码"), mobile.toLatin1()));
        QVERIFY(askForCode());
        QVERIFY(typeInto(QStringLiteral("请输入验证码"), "123456"));
        QWidget *nickname = find(QStringLiteral("昵称（2-20个字符）"));
        QVERIFY(typeInto(QStringLiteral("昵称（2-20个字符）"), "onepager"));
        QVERIFY(typeInto(QStringLiteral("登录密码（6-16个字符，区分大小写）"), "abcdef12"));
        QVERIFY(typeInto(QStringLiteral("请再次输入密码"), "abcdef12"));
        QWidget *send = findButton(QStringLiteral("注册"));
        QVERIFY(send);

        server().setFault(held, qh::dev::Fault::hold());
        QVERIFY(tap(send));
        QVERIFY(waitShows());
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(held).size(), 1, 15000);
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!ProgressHud::isVisibleNow(window()), 10000);
        QCOMPARE(topClass(), QStringLiteral("QSRegisterViewController"));
        QVERIFY(!AppUserInformation::isLogin());
        if (after == QLatin1String("again")) {
            QVERIFY(tap(send));
            QVERIFY(waitShows());
            QCOMPARE(ProgressHud::lastMessage(), QStringLiteral("正在注册…"));
        } else if (after == QLatin1String("other")) {
            QVERIFY(otherValuesAreRefused(nickname, send));
        } else if (after == QLatin1String("close")) {
            press(Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(formPage.isNull() || !formPage->isVisible(), 15000);
            QVERIFY(inFront(QStringLiteral("QSNMyViewController")));
        }
        const int before = messagesShown();
        QCOMPARE(server().releaseHeld(held), 1);
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(kRegister).size(), 1, 15000);
        // Both answers read.
        QTRY_VERIFY_WITH_TIMEOUT(!stillOut(kCheckCode) && !stillOut(kRegister), 15000);

        if (!refused) {
            QTRY_VERIFY_WITH_TIMEOUT(AppUserInformation::isLogin(), 15000);
            QTRY_COMPARE_WITH_TIMEOUT(timesTold(setEarlier(told, after)), 1, 15000);
            QCOMPARE(AppUserInformation::shareUserInformation()->mobile(), mobile);
            QVERIFY(inFront(QStringLiteral("QSNMyViewController")));
        } else if (after == QLatin1String("stay")) {
            QTRY_COMPARE_WITH_TIMEOUT(timesTold(told), 1, 15000);
            QCOMPARE(topClass(), QStringLiteral("QSRegisterViewController"));
            const auto *view = qobject_cast<QSRegisterViewController *>(topPage())->registerView();
            QCOMPARE(view->phoneNum_ft->text(), mobile);
            QCOMPARE(view->VC_tf->text(), QStringLiteral("123456"));
            QCOMPARE(view->nickname_tf->text(), QStringLiteral("onepager"));
            QCOMPARE(view->loginPw_tf->text(), QStringLiteral("abcdef12"));
            QCOMPARE(view->repeatPw_tf->text(), QStringLiteral("abcdef12"));
        }
        QVERIFY(waitIdle());
        if (refused) {
            QVERIFY(!AppUserInformation::isLogin());
            if (after == QLatin1String("close")) {
                // The answer is in; it was read, and nothing was said.
                QCOMPARE(messagesShown(), before);
                QCOMPARE(timesTold(told), 0);
            }
        }
        QVERIFY(!messageTexts().contains(QStringLiteral("请先验证手机号码")));
        QCOMPARE(server().requests(kCheckCode).size(), 1);
        QCOMPARE(server().requests(kRegister).size(), 1);
        QCOMPARE(server().lastRequest(kRegister)->form.value(QStringLiteral("username")), QStringLiteral("onepager"));
        shot(QStringLiteral("leftwaits_onepage_%1_%2")
                 .arg(refused ? QStringLiteral("refused") : held == kRegister ? QStringLiteral("creation") : QStringLiteral("check"),
                      after));
        server().clearFaults();
    }
};

QTEST_MAIN(LeftWaits)
#include "tst_leftwaits.moc"
