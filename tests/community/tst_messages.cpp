// Private messages against the development server: the conversation list,
// the chat (paging, sending, resending, blocking), the bubbles' sizes and
// phone numbers, and the block list.

#include "community/messages/communitymessagepages.h"
#include "community/messages/qsmessagerlistviewcontroller.h"
#include "community/messages/qsnchatcell.h"
#include "community/messages/qsnmessagecells.h"
#include "community/messages/qsnmymessageviewcotroller.h"
#include "community/messages/qsnmymessageviews.h"
#include "community/messages/qsnshieldindlistviewcontroller.h"

#include "core/appuserinformation.h"
#include "core/qsnchange.h"
#include "core/qsnhttp.h"
#include "platform/kits/phoneapplication.h"
#include "platform/views/appwindow.h"
#include "platform/views/barbutton.h"
#include "platform/views/navigationstack.h"
#include "platform/views/pageregistry.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/actionsheet.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/label.h"
#include "platform/widgets/progresshud.h"
#include "support/devserverfixture.h"
#include "support/listwaits.h"
#include "support/login.h"
#include "support/pagewindow.h"
#include "support/replywaits.h"
#include "support/testsupport.h"
#include "support/wheelinput.h"
#include "platform/base/clock.h"
#include "ui/trkpaging.h"
#include "ui/trkrefreshnotdatasview.h"
#include "ui/uiscrollviewtrkrefresh.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>

#include <memory>

using qh::ProgressHud;
using qh::dev::Fault;

namespace {

QSNMyMessageResultPtr message(const QString &text, qint64 msgfrom = 1, qint64 state = 1)
{
    return TRKModel::create<QSNMyMessageResult>(QVariantMap{{"id", "7"}, {"text", text}, {"msgfrom", msgfrom},
                                                            {"state", state}});
}

QStringList texts(const QSNMyMessageModel *model)
{
    QStringList out;
    for (const auto &r : model->datas())
        out << r->text();
    return out;
}

} // namespace

class TestMessages : public QObject
{
    Q_OBJECT

public:
    // The desktop's handler of "tel:" links, as QDesktopServices would ask it.
    Q_INVOKABLE void openTel(const QUrl &url) { m_telOpened << url; }

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // Bubbles.
    void bubbleSizes_data();
    void bubbleSizes();
    void avatarAndRowScaleWithTheScreen_data();
    void avatarAndRowScaleWithTheScreen();
    void failedMarkBySide();
    void phoneNumberSheetCallsAndCopies();

    // Conversation list.
    void listShowsConversationsAndOpensTheChat();
    void emptyFirstPageShowsNoticeUntilAPageComes();
    void outsideTextStaysText_data();
    void outsideTextStaysText();
    void listGoesWithTheSession();

    // Chat.
    void chatPagesOlderMessagesOnPull();
    void chatPagesLikeEveryList();
    void aTurnOfTheWheelPullsOnePage();
    void sendSuccessReloadsTheConversation();
    void typedWhileSendingStays();
    void oneMessagePerSend_data();
    void oneMessagePerSend();
    void sendFailures();
    void sendWithoutAnAnswerIsReadBack_data();
    void sendWithoutAnAnswerIsReadBack();
    void blockSendResendUnblockRoundTrip();
    void blockTakenWhileTheConversationReloadsStays();
    void blockedByTheOtherSideLocksTheInput();
    void oddRepliesStillDraw();

    // Block list.
    void blockListUnblocksByUser();
    void unblockIsToldDoneOnlyWhenTheReplySaysSo();

    // The area's log lines are reached by the app's logging rules.
    void messagesLogUnderTheAppPrefix();

private:
    qh::dev::DevServer &server() { return m_server->server(); }
    QSNMyMessageViewCotroller *openChat(const QString &uid, const QString &nickname);
    QSNShieldindListViewController *openBlockList();
    static void waitForChat(QSNMyMessageViewCotroller *page)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 5000);
        // The block notice and the table's place follow the reply a turn
        // later.
        const auto laidOut = [page] {
            const qreal top = page->tableView()->frame().top();
            switch (page->model()->myblock()) {
            case 0:
                return page->shirldindView()->isHidden() && top == page->tableViewFrame().top();
            case 1:
                return page->shirldindView()->isVisible() && top == 40;
            default:
                return true;
            }
        };
        QTRY_VERIFY_WITH_TIMEOUT(laidOut(), 5000);
    }
    // A drag of the chat's list downwards by `distance` points, released.
    void pullDown(qh::TableView *table, qreal distance);
    int requestCount(const QString &route) { return int(server().requests(route).size()); }

    std::unique_ptr<qh::test::DevServerFixture> m_server;
    std::unique_ptr<qh::test::TempProfile> m_profile;
    qh::AppWindow *m_window = nullptr;
    qh::NavigationStack *m_stack = nullptr;
    QList<QUrl> m_telOpened;
};

void TestMessages::initTestCase()
{
    m_server = std::make_unique<qh::test::DevServerFixture>();
    QVERIFY(m_server->isReady());
    registerCommunityMessagePages();
}

void TestMessages::init()
{
    m_profile = std::make_unique<qh::test::TempProfile>();
    server().reset();
    qh::ScreenMetrics::reset();
    ProgressHud::clearHistory();
    QVERIFY(!qh::test::loginSampleUser().isEmpty());
    m_window = new qh::AppWindow;
    m_stack = qh::test::showStack(m_window);
}

void TestMessages::cleanup()
{
    ProgressHud::dismissAll();
    QVERIFY(qh::test::closeWindow(m_window));
    AppUserInformation::logout();
    qh::ScreenMetrics::reset();
    m_profile.reset();
}

void TestMessages::cleanupTestCase()
{
    m_server.reset();
}

QSNMyMessageViewCotroller *TestMessages::openChat(const QString &uid, const QString &nickname)
{
    auto *page = new QSNMyMessageViewCotroller;
    page->setUid(uid);
    page->setNickname(nickname);
    m_stack->pushPage(page, false);
    return page;
}

QSNShieldindListViewController *TestMessages::openBlockList()
{
    auto *page = new QSNShieldindListViewController;
    m_stack->pushPage(page, false);
    return page;
}

void TestMessages::pullDown(qh::TableView *table, qreal distance)
{
    // The finger moves on until the content stands `distance` points past
    // its top (the rubber band follows it by less than its path).
    const QPointF from(100, 100);
    table->beginDrag(from);
    const qreal top = table->minimumOffset().y();
    for (int step = 1; step < 2000 && table->contentOffset().y() > top - distance; ++step)
        table->dragTo(from + QPointF(0, step));
    table->endDrag({});
}

// --- Bubbles ---------------------------------------------------------------------------

void TestMessages::bubbleSizes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("oneLine");
    QTest::newRow("short") << "好" << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("latin") << "See you at 9:30." << true;
    QTest::newRow("chinese long") << QString("周六上午九点半在一楼大厅签到，开放日会参观印刷车间、编辑部和报史馆，"
                                             "请带好身份证件，中午报社提供简餐。")
                                  << false;
    QTest::newRow("link") << "报名链接 http://127.0.0.1/openday/register?from=app&channel=message" << false;
}

void TestMessages::bubbleSizes()
{
    QFETCH(QString, text);
    QFETCH(bool, oneLine);
    const qreal w = qh::ScreenMetrics::width();
    const auto record = message(text);
    const QSizeF t = QSNChatCell::chatTextHieght(*record);
    QVERIFY(t.width() <= w / 1.8);
    // The measure is the label's own font laid out in that width.
    const QFontMetricsF fm(::TRKLabel::textFont());
    if (oneLine) {
        QVERIFY(t.height() <= std::ceil(fm.height()) + 1);
        QVERIFY(qAbs(t.width() - std::ceil(fm.horizontalAdvance(text))) <= 1);
    } else {
        QVERIFY(t.height() >= 2 * fm.height() - 1);
        QVERIFY(t.width() > w / 1.8 - fm.maxWidth() - 2);
    }
    const QSizeF row = QSNChatCell::cellHieght(*record);
    QCOMPARE(row.width(), t.width());
    QCOMPARE(row.height(), t.height() + 10 < 40 ? 60.0 : t.height() + 40);

    for (qint64 from : {1, 0}) {
        QWidget host;
        host.resize(int(w), int(row.height()));
        QSNChatCell *cell = from == 1 ? static_cast<QSNChatCell *>(new QSNLeftChatCell("L", &host))
                                      : static_cast<QSNChatCell *>(new QSNRightChatCell("R", &host));
        cell->setGeometry(0, 0, int(w), int(row.height()));
        cell->setCellData(message(text, from));
        const QRectF bubble = cell->bubbleFrame();
        QCOMPARE(bubble.width(), t.width() < 40 ? 60.0 : t.width() + 30);
        QCOMPARE(bubble.height(), t.height() + 20 < 25 ? 25.0 : t.height() + 20);
        if (from == 1) {
            QCOMPARE(bubble.left(), cell->avatarFrame().right() + 5);
            QCOMPARE(cell->labelFrame().topLeft(), QPointF(20, 10));
        } else {
            // Whatever its width, the right bubble ends 5 points before the avatar.
            QCOMPARE(bubble.right(), cell->avatarFrame().left() - 5);
            QCOMPARE(cell->labelFrame().topLeft(), QPointF(12, 10));
        }
        QCOMPARE(cell->chatTextLabel->text(), text);
        // The bubble holds the text and stays inside the row.
        QVERIFY(bubble.bottom() <= row.height());
        QVERIFY(bubble.left() >= 0 && bubble.right() <= w);
    }
}

void TestMessages::avatarAndRowScaleWithTheScreen_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<qreal>("avatar");
    QTest::addColumn<qreal>("listRow");
    QTest::newRow("320x480") << "320x480" << 30.0 << 75.0;
    QTest::newRow("320x568") << "320x568" << 30.0 << 75.0;
    QTest::newRow("375x667") << "375x667" << 35.229 << 88.072;
}

void TestMessages::avatarAndRowScaleWithTheScreen()
{
    QFETCH(QString, screen);
    QFETCH(qreal, avatar);
    QFETCH(qreal, listRow);
    QVERIFY(qh::ScreenMetrics::setSize(screen));
    QVERIFY(qAbs(QSNChatCell::avatarSide() - avatar) < 0.01);
    QVERIFY(qAbs(QSMessagerListViewController::rowHeight() - listRow) < 0.01);
    QSNRightChatCell cell("R");
    cell.setCellData(message("嗯", 0));
    QCOMPARE(cell.avatarFrame().right(), qh::ScreenMetrics::width() - 10);
    QCOMPARE(QSNShieldindListViewController::kRowHeight, 65.0);
}

void TestMessages::failedMarkBySide()
{
    QSNLeftChatCell left("L");
    left.resize(375, 60);
    left.setCellData(message("没送到", 1, 0));
    QVERIFY(!left.msgStateView->isHidden());
    QCOMPARE(left.stateFrame().left(), left.bubbleFrame().right() + 10);
    QCOMPARE(left.stateFrame().center().y(), left.bubbleFrame().center().y());
    QCOMPARE(left.stateFrame().size(), QSizeF(20, 20));

    QSNRightChatCell right("R");
    right.resize(375, 60);
    right.setCellData(message("没送到", 0, 0));
    QVERIFY(!right.msgStateView->isHidden());
    QCOMPARE(right.stateFrame().left(), right.bubbleFrame().left() - 25);

    // A tap on the mark runs the page's block; nothing without one.
    int runs = 0;
    right.setChatCellMsgStateButtonBlock([&runs] { ++runs; });
    right.msgStateView->click();
    QCOMPARE(runs, 1);

    // A reused cell: 1 hides the mark, an unknown state leaves it as it was.
    right.setCellData(message("送到了", 0, 1));
    QVERIFY(right.msgStateView->isHidden());
    right.setCellData(message("未知", 0, 5));
    QVERIFY(right.msgStateView->isHidden());
    right.setCellData(message("没送到", 0, 0));
    right.setCellData(message("未知", 0, 5));
    QVERIFY(!right.msgStateView->isHidden());
}

void TestMessages::phoneNumberSheetCallsAndCopies()
{
    QWidget host;
    host.resize(375, 300);
    auto *cell = new QSNLeftChatCell("L", &host);
    cell->setGeometry(0, 0, 375, 120);
    cell->setCellData(message("打 13912345678 或看 http://www.qinghe.cn/a", 1));
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    host.grab(); // the label lays its text out and finds its links when it draws
    ::TRKLabel *label = cell->chatTextLabel;
    QTRY_VERIFY(label->hasFrame());

    QPointF phoneAt(-1, -1), linkAt(-1, -1);
    for (qreal y = 2; y < label->height(); y += 4) {
        for (qreal x = 1; x < label->width(); x += 2) {
            if (const TRKLinkRecord *r = label->getLinkWithPoint({x, y})) {
                if (r->kind == TRKLinkRecord::PhoneNumber && phoneAt.x() < 0)
                    phoneAt = {x, y};
                if (r->kind == TRKLinkRecord::Link && linkAt.x() < 0)
                    linkAt = {x, y};
            }
        }
    }
    QVERIFY(phoneAt.x() >= 0);
    QVERIFY(linkAt.x() >= 0);

    // A link does nothing.
    label->handleTap(linkAt);
    QVERIFY(!cell->phoneSheet());

    auto *phone = qh::PhoneApplication::sharedApplication();
    const int opened = int(phone->openedURLs().size());
    label->handleTap(phoneAt);
    qh::ActionSheet *sheet = cell->phoneSheet();
    QVERIFY(sheet);
    QCOMPARE(sheet->title(), QString("13912345678\n可能是一个电话号码，你可以"));
    QCOMPARE(sheet->buttonTitles(), QStringList({"取消", "呼叫", "复制"}));
    qh::test::saveScreen(&host, "messages_phone_sheet_cell");
    // A desktop has no phone to call with: its handler for "tel:" (none
    // on most desktops, which Qt warns about) is never asked, and the user
    // is told instead.
    QDesktopServices::setUrlHandler(QStringLiteral("tel"), this, "openTel");
    phone->setOpensURLsExternally(true);
    auto noHandler = qScopeGuard([phone] {
        phone->setOpensURLsExternally(false);
        QDesktopServices::unsetUrlHandler(QStringLiteral("tel"));
    });
    const int alerts = qh::AlertView::shownCount();
    QVERIFY(sheet->pressButton("呼叫"));
    QCOMPARE(phone->openedURLs().size(), opened + 1);
    QCOMPARE(phone->openedURLs().last(), QUrl("tel://13912345678"));
    // Nothing here can call: the user is told so, as for other outside links.
    QVERIFY(m_telOpened.isEmpty());
    QCOMPARE(qh::AlertView::shownCount(), alerts + 1);
    QCOMPARE(qh::AlertView::lastRecord().message,
             QString("这台电脑上没有电话，无法呼叫 13912345678。可以复制号码，在手机上拨打。"));
    QVERIFY(qh::AlertView::lastShown() && qh::AlertView::lastShown()->pressButton("知道了"));

    QGuiApplication::clipboard()->setText("before");
    label->handleTap(phoneAt);
    QVERIFY(cell->phoneSheet()->pressButton("复制"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("13912345678"));

    QGuiApplication::clipboard()->setText("kept");
    label->handleTap(phoneAt);
    QVERIFY(cell->phoneSheet()->pressButton("取消"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("kept"));
    QCOMPARE(phone->openedURLs().size(), opened + 1);
}

// --- Conversation list ---------------------------------------------------------------------

// However the session ends, the list shows none of its conversations, and
// a page asked for it lands nowhere; after another login, that user's.
void TestMessages::listGoesWithTheSession()
{
    auto *page = static_cast<QSMessagerListViewController *>(
        qh::PageRegistry::instance().create("QSMessagerListViewController"));
    m_stack->pushPage(page, false);
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas().size(), 4, 5000);
    QVERIFY(qh::test::repliesHandled());
    server().setFault("SingleChat&a=msgList", Fault::hold());
    const int asked = requestCount("SingleChat&a=msgList");
    page->__requestNetworking(1);
    QH_TRY_COMPARE(requestCount("SingleChat&a=msgList"), asked + 1, qh::test::kClaimMs);
    AppUserInformation::logout();
    QCOMPARE(page->model()->datas().size(), 0);
    QCOMPARE(page->tableView()->numberOfRows(0), 0);
    QVERIFY(!page->messagesEmptyView()->isHidden());
    QCOMPARE(server().releaseHeld("SingleChat&a=msgList"), 1);
    QVERIFY(qh::test::repliesHandled());
    QCOMPARE(page->model()->datas().size(), 0);
    qh::test::saveScreen(m_window, "messages_list_logged_out");

    server().clearFaults();
    QVERIFY(!qh::test::loginSampleUser("13900000000", "654321").isEmpty());
    page->__updateData();
    QTRY_VERIFY_WITH_TIMEOUT(!page->model()->datas().isEmpty(), 5000);
    QVERIFY(qh::test::repliesHandled());
    QStringList with;
    for (const auto &row : page->model()->datas())
        with << row->touid();
    QVERIFY2(with.contains("10001") && !with.contains("20001"), qPrintable(with.join(',')));
    QVERIFY(page->messagesEmptyView()->isHidden());
}

void TestMessages::listShowsConversationsAndOpensTheChat()
{
    QVERIFY(qh::PageRegistry::instance().has("QSMessagerListViewController"));
    auto *page = static_cast<QSMessagerListViewController *>(
        qh::PageRegistry::instance().create("QSMessagerListViewController"));
    m_stack->pushPage(page, false);
    QCOMPARE(page->title(), QString("私信"));
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas().size(), 4, 5000);
    QCOMPARE(server().requests("SingleChat&a=msgList").first().form.value("page"), QString("1"));
    QVERIFY(page->messagesEmptyView()->isHidden());
    QVERIFY(qh::test::listSettled(page->tableView()));

    // Newest first: the second sample user's message five minutes ago.
    const auto &rows = page->model()->datas();
    QCOMPARE(rows.at(0)->touid(), QString("10002"));
    QCOMPARE(rows.at(0)->isnew(), 0);
    QCOMPARE(rows.at(1)->touid(), QString("20003"));
    QVERIFY(rows.at(1)->isnew() > 0);
    auto *read = qobject_cast<QSNMessageListCell *>(page->tableView()->cellForRow({0, 0}));
    auto *unread = qobject_cast<QSNMessageListCell *>(page->tableView()->cellForRow({0, 1}));
    QVERIFY(read && unread);
    QVERIFY(read->badgeNumberLabel->isHidden());
    QVERIFY(!unread->badgeNumberLabel->isHidden());
    QCOMPARE(unread->nicknameLabel->text(), QString("美食小当家"));
    QCOMPARE(unread->timeLabel->text(), QString("30分钟前"));
    QCOMPARE(page->tableView()->rectForRow({0, 0}).height(), QSMessagerListViewController::rowHeight());
    QVERIFY(qobject_cast<qh::BarButton *>(page->rightBarItem()));
    qh::test::saveScreen(m_window, "messages_list");

    // A load-more appends; an empty later page neither ends the list nor
    // shows the empty view.
    // (A list too short for its view may have asked for page 2 and on by
    // itself already.)
    page->__requestNetworking(2);
    auto askedForPage2 = [this] {
        for (const auto &request : server().requests("SingleChat&a=msgList")) {
            if (request.form.value("page") == "2")
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(askedForPage2(), 5000);
    QVERIFY(qh::test::repliesHandled());
    QCOMPARE(page->model()->datas().size(), 4);
    QVERIFY(page->messagesEmptyView()->isHidden());

    // A tap hides the mark at once and opens the chat with that user.
    unread = qobject_cast<QSNMessageListCell *>(page->tableView()->cellForRow({0, 1}));
    QVERIFY(unread && !unread->badgeNumberLabel->isHidden());
    page->tableView()->tapRow({0, 1});
    QVERIFY(unread->badgeNumberLabel->isHidden());
    QCOMPARE(rows.at(1)->isnew(), 1); // the record keeps it
    auto *chat = qobject_cast<QSNMyMessageViewCotroller *>(m_stack->topPage());
    QVERIFY(chat);
    QCOMPARE(chat->uid(), QString("20003"));
    QCOMPARE(chat->title(), QString("美食小当家"));
    waitForChat(chat);
    QCOMPARE(server().lastRequest("SingleChat&a=chatList")->form.value("touid"), QString("20003"));
    m_stack->popPage(false);

    // The bar button opens the block list.
    page->_showShieldindList();
    QVERIFY(qobject_cast<QSNShieldindListViewController *>(m_stack->topPage()));
}

void TestMessages::emptyFirstPageShowsNoticeUntilAPageComes()
{
    server().setReply("SingleChat&a=msgList", R"({"errcode":0,"errmsg":"","data":[]})");
    auto *page = new QSMessagerListViewController;
    m_stack->pushPage(page, false);
    QTRY_VERIFY_WITH_TIMEOUT(page->messagesEmptyView() && page->messagesEmptyView()->isVisible(), 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));
    qh::test::saveScreen(m_window, "messages_list_empty");

    // The real conversations on the next pull remove the notice.
    server().reset();
    qh::test::loginSampleUser();
    page->tableView()->pullAndRelease(Qt::TopEdge);
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas().size(), 4, 5000);
    QVERIFY(page->messagesEmptyView()->isHidden());

    // A refusal adds nothing but is no empty list to keep.
    server().setFault("SingleChat&a=msgList", Fault::http500());
    page->tableView()->pullAndRelease(Qt::TopEdge);
    QTRY_VERIFY_WITH_TIMEOUT(!UIScrollViewTRKRefresh::loading(page->tableView()), 5000);
    QCOMPARE(page->model()->datas().size(), 4);
}

void TestMessages::outsideTextStaysText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("picture markup") << QStringLiteral("<b>访客</b>") << QStringLiteral("<img src=\"/nonexistent/p.png\">你好");
    QTest::newRow("table markup") << QStringLiteral("<table><tr><td>x</td></tr></table>")
                                  << QStringLiteral("<font color=red>红字</font>");
    QTest::newRow("200,000 characters") << QString(200000, QChar(0x540d)) << QString(200000, QChar(0x5b57));
}

// Names and messages come from other users: the conversation rows show them
// as the characters they are, cut before they are laid out.
void TestMessages::outsideTextStaysText()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    qh::test::loginSampleUser();
    const QJsonObject row{{"touid", "20009"}, {"username", name}, {"text", text}, {"avatar", ""},
                          {"ctime", 1700000000}, {"isnew", 1}};
    server().setReply("SingleChat&a=msgList", QJsonDocument(QJsonObject{{"errcode", 0}, {"errmsg", ""}, {"data", QJsonArray{row}}})
                                                  .toJson(QJsonDocument::Compact));
    auto *page = static_cast<QSMessagerListViewController *>(
        qh::PageRegistry::instance().create("QSMessagerListViewController"));
    m_stack->pushPage(page, false);
    // The one reply answers every page; the list asks for the next while
    // its rows leave room, so only the first row is read here.
    QTRY_VERIFY_WITH_TIMEOUT(!page->model()->datas().isEmpty(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!UIScrollViewTRKRefresh::loading(page->tableView()), 5000);
    auto *cell = qobject_cast<QSNMessageListCell *>(page->tableView()->cellForRow({0, 0}));
    QVERIFY(cell);
    QVERIFY(qh::test::listSettled(page->tableView()));
    qh::test::saveScreen(m_window, QStringLiteral("messages_list_outside_text_%1").arg(QTest::currentDataTag()).replace(' ', '_'));
    bool sawName = false;
    for (QLabel *label : cell->findChildren<QLabel *>()) {
        if (label->text().isEmpty())
            continue;
        QVERIFY2(label->textFormat() == Qt::PlainText || !Qt::mightBeRichText(label->text()),
                 qPrintable(label->text().left(80)));
        QVERIFY(label->text().size() <= qh::kLabelTextCap);
        sawName = sawName || label->text() == qh::cappedText(name);
    }
    QVERIFY(sawName);
    QVERIFY(!cell->descLabel->text().isEmpty());
}

// --- Chat ------------------------------------------------------------------------------------

void TestMessages::chatPagesOlderMessagesOnPull()
{
    QSNMyMessageViewCotroller *page = openChat("20001", "清和晚报");
    QCOMPARE(page->title(), QString("清和晚报"));
    waitForChat(page);
    QCOMPARE(page->pageNumber(), 1);
    QCOMPARE(page->model()->datas().size(), 10);
    const auto first = server().lastRequest("SingleChat&a=chatList");
    QCOMPARE(first->form.value("touid"), QString("20001"));
    QCOMPARE(first->form.value("page"), QString("1"));
    // The newest message is the last row, and the list shows it.
    QCOMPARE(page->model()->datas().last()->text(), QString("有新闻线索欢迎随时私信我们,或致电 13951234567。"));
    qh::TableView *table = page->tableView();
    QVERIFY(table->contentSize().height() > table->height());
    QCOMPARE(table->contentOffset().y(), table->contentSize().height() - table->height());
    // Both sides are drawn.
    bool left = false, right = false;
    for (qh::TableViewCell *c : table->visibleCells()) {
        left |= qobject_cast<QSNLeftChatCell *>(c) != nullptr;
        right |= qobject_cast<QSNRightChatCell *>(c) != nullptr;
    }
    QVERIFY(left && right);

    // A short pull asks for nothing.
    const int before = requestCount("SingleChat&a=chatList");
    table->setContentOffset({0, 0});
    pullDown(table, 30);
    QVERIFY(qh::test::repliesHandled());
    QCOMPARE(requestCount("SingleChat&a=chatList"), before);

    // A pull past 40 points loads page 2 above the rows shown, in order.
    const QStringList shown = texts(page->model());
    server().setFault("SingleChat&a=chatList", Fault::hold());
    pullDown(table, 80);
    QVERIFY(page->isLoading());
    QVERIFY(page->msssagerLoadView()->isVisible());
    QCOMPARE(table->contentInset().bottom, 40.0);
    // A second pull while it loads asks for nothing.
    pullDown(table, 80);
    QTRY_COMPARE_WITH_TIMEOUT(requestCount("SingleChat&a=chatList"), before + 1, 10000);
    QVERIFY(page->isLoading());
    QVERIFY(page->msssagerLoadView()->isVisible());
    server().setFault("SingleChat&a=chatList", Fault());
    waitForChat(page);
    QVERIFY(qh::test::repliesHandled());
    QCOMPARE(requestCount("SingleChat&a=chatList"), before + 1);
    QCOMPARE(server().lastRequest("SingleChat&a=chatList")->form.value("page"), QString("2"));
    QCOMPARE(page->pageNumber(), 2);
    QCOMPARE(page->model()->datas().size(), 14);
    QCOMPARE(texts(page->model()).mid(4), shown);
    QCOMPARE(page->model()->datas().first()->text(), QString("你好,欢迎订阅清和晚报!"));
    QVERIFY(page->msssagerLoadView()->isHidden());
    QCOMPARE(table->contentInset().bottom, 0.0);

    // Page 3 is empty: nothing changes, the counter still rises.
    server().setFault("SingleChat&a=chatList", Fault());
    table->setContentOffset({0, 0});
    pullDown(table, 80);
    waitForChat(page);
    QCOMPARE(server().lastRequest("SingleChat&a=chatList")->form.value("page"), QString("3"));
    QCOMPARE(page->model()->datas().size(), 14);
    QCOMPARE(page->pageNumber(), 3);

    // A failed pull stops the strip, keeps the rows and says why.
    server().setFault("SingleChat&a=chatList", Fault::http500());
    table->setContentOffset({0, 0});
    pullDown(table, 80);
    waitForChat(page);
    QCOMPARE(page->model()->datas().size(), 14);
    QVERIFY(page->msssagerLoadView()->isHidden());
    QTRY_COMPARE_WITH_TIMEOUT(ProgressHud::lastKind(), ProgressHud::Kind::Error, 5000);
    QVERIFY(ProgressHud::currentKind(m_window) != ProgressHud::Kind::Spinner || !ProgressHud::isVisibleNow(m_window));
    // The conversation springs back to its top.
    QTRY_VERIFY_WITH_TIMEOUT(table->contentOffset().y() >= table->minimumOffset().y() - 0.5, 5000);
}

// A page that failed is the one the next pull asks for, and after a send
// (which brings page 1 again) the older pages come again from page 2.
void TestMessages::chatPagesLikeEveryList()
{
    QSNMyMessageViewCotroller *page = openChat("20001", "清和晚报");
    waitForChat(page);
    QCOMPARE(page->model()->datas().size(), 10);
    qh::TableView *table = page->tableView();
    const QString route("SingleChat&a=chatList");
    auto pullAsks = [&](const QString &expected) {
        const int before = requestCount(route);
        table->setContentOffset({0, 0});
        pullDown(table, 80);
        waitForChat(page);
        QCOMPARE(requestCount(route), before + 1);
        QCOMPARE(server().lastRequest(route)->form.value("page"), expected);
    };

    server().setFault(route, Fault::http500());
    pullAsks("2");
    QCOMPARE(page->model()->datas().size(), 10);
    QCOMPARE(page->pageNumber(), 1);
    server().setFault(route, Fault());
    pullAsks("2");
    QCOMPARE(page->model()->datas().size(), 14);
    QCOMPARE(page->pageNumber(), 2);

    // A send brings the newest page again: page 2 can be pulled again.
    QPlainTextEdit *input = page->inputView();
    page->textViewDidBeginEditing();
    input->setPlainText("收到");
    const int loads = requestCount(route);
    page->sendButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(requestCount(route), loads + 1, 5000);
    waitForChat(page);
    QCOMPARE(server().lastRequest(route)->form.value("page"), QString("1"));
    QCOMPARE(page->model()->datas().size(), 10);
    pullAsks("2");
    // The whole conversation again, with the message sent.
    QCOMPARE(page->model()->datas().size(), 15);
    QCOMPARE(page->model()->datas().last()->text(), QString("收到"));
}

// Notches at the top, each let go, are one pull while they come soon
// after one another: one older page, not one a notch. A later turn pulls
// the next.
void TestMessages::aTurnOfTheWheelPullsOnePage()
{
    QSNMyMessageViewCotroller *page = openChat("20001", "清和晚报");
    waitForChat(page);
    qh::TableView *table = page->tableView();
    const QString route("SingleChat&a=chatList");
    qh::Clock *clock = qh::Clock::instance();
    clock->setManual(true);
    const auto clockRuns = qScopeGuard([clock] { clock->setManual(false); });
    const int before = requestCount(route);
    auto notch = [&] {
        table->setContentOffset({0, 0});
        qh::test::wheelTurn(table, 1);
        waitForChat(page);
    };
    notch();
    QCOMPARE(requestCount(route), before + 1);
    QCOMPARE(page->model()->datas().size(), 14);
    notch();
    notch();
    clock->advance(TRKPaging::kWheelTurnMs + 1);
    notch();
    // The later turn's request comes after anything the first one sent.
    QCOMPARE(requestCount(route), before + 2);
    QCOMPARE(server().lastRequest(route)->form.value("page"), QString("3"));
}

void TestMessages::sendSuccessReloadsTheConversation()
{
    QSNMyMessageViewCotroller *page = openChat("10002", "江南小记者");
    waitForChat(page);
    QCOMPARE(page->model()->datas().size(), 1);
    QPlainTextEdit *input = page->inputView();
    // The chat is there to write: it opens with the keyboard in its input,
    // which has put its placeholder away.
    QTRY_VERIFY(input->hasFocus());
    QCOMPARE(input->toPlainText(), QString());
    page->sendButton()->click();
    QCOMPARE(ProgressHud::lastMessage(), QString("请您输入内容"));
    QCOMPARE(ProgressHud::lastKind(), ProgressHud::Kind::Error);
    QCOMPARE(requestCount("SingleChat&a=send"), 0);

    // Leaving the input brings the placeholder back; it is no message.
    page->_endTextViewEdit();
    QCOMPARE(input->toPlainText(), QString("说点什么"));
    ProgressHud::clearHistory();
    page->sendButton()->click();
    QCOMPARE(ProgressHud::lastMessage(), QString("请您输入内容"));
    QCOMPARE(requestCount("SingleChat&a=send"), 0);
    page->textViewDidBeginEditing();
    QCOMPARE(input->toPlainText(), QString());

    input->setPlainText("好啊,几点?");
    const int loads = requestCount("SingleChat&a=chatList");
    page->sendButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(requestCount("SingleChat&a=send"), 1, 5000);
    const auto sent = server().lastRequest("SingleChat&a=send");
    QCOMPARE(sent->form.value("touid"), QString("10002"));
    QCOMPARE(sent->form.value("text"), QString("好啊,几点?"));
    QVERIFY(!sent->form.contains("id"));
    QTRY_COMPARE_WITH_TIMEOUT(requestCount("SingleChat&a=chatList"), loads + 1, 5000);
    waitForChat(page);
    QCOMPARE(server().lastRequest("SingleChat&a=chatList")->form.value("page"), QString("1"));
    QCOMPARE(page->model()->datas().size(), 2);
    const auto mine = page->model()->datas().last();
    QCOMPARE(mine->text(), QString("好啊,几点?"));
    QCOMPARE(mine->msgfrom(), 0);
    QCOMPARE(mine->state(), 1);
    QVERIFY(input->toPlainText().isEmpty() || input->toPlainText() == "说点什么");
    QVERIFY(qobject_cast<QSNRightChatCell *>(page->tableView()->cellForRow({0, 1})));
    QVERIFY(qobject_cast<QSNRightChatCell *>(page->tableView()->cellForRow({0, 1}))->msgStateView->isHidden());
}

// What the user types while a message is on its way is the next message:
// the sent text leaves the input, what came after it stays.
void TestMessages::typedWhileSendingStays()
{
    QSNMyMessageViewCotroller *page = openChat("10002", "江南小记者");
    waitForChat(page);
    QPlainTextEdit *input = page->inputView();
    QTRY_VERIFY(input->hasFocus());
    server().setFault("SingleChat&a=send", qh::dev::Fault::hold());
    QTest::keyClicks(input, "see you");
    page->sendButton()->click();
    QH_TRY_COMPARE(requestCount("SingleChat&a=send"), 1, qh::test::kClaimMs);
    QTest::keyClicks(input, " soon");
    QCOMPARE(server().releaseHeld("SingleChat&a=send"), 1);
    QH_TRY_COMPARE(server().lastRequest("SingleChat&a=chatList").has_value() && page->model()->datas().size() == 2,
                              true, qh::test::kCertainMs);
    waitForChat(page);
    QCOMPARE(server().lastRequest("SingleChat&a=send")->form.value("text"), QString("see you"));
    QCOMPARE(input->toPlainText(), QString(" soon"));
    // Typing goes on after it.
    QTest::keyClicks(input, "!");
    QCOMPARE(input->toPlainText(), QString(" soon!"));
}

// A second tap on "发送" (or Return) while the message is on its way sends
// nothing: one message, one row. The button takes the next one once the
// answer is in (after a failure too: see sendFailures).
void TestMessages::oneMessagePerSend_data()
{
    QTest::addColumn<bool>("byReturn");
    QTest::newRow("tap") << false;
    QTest::newRow("Return") << true;
}

void TestMessages::oneMessagePerSend()
{
    QFETCH(bool, byReturn);
    QSNMyMessageViewCotroller *page = openChat("10002", "江南小记者");
    waitForChat(page);
    QPlainTextEdit *input = page->inputView();
    QTRY_VERIFY(input->hasFocus());
    QTest::keyClicks(input, "see you");
    const auto send = [&] {
        if (byReturn)
            QTest::keyClick(input, Qt::Key_Return);
        else
            QTest::mouseClick(page->sendButton(), Qt::LeftButton);
    };
    server().setFault("SingleChat&a=send", Fault::hold());
    send();
    QH_TRY_COMPARE(requestCount("SingleChat&a=send"), 1, qh::test::kClaimMs);
    QVERIFY(!page->sendButton()->isEnabled());
    send();
    server().setFault("SingleChat&a=send", Fault());
    QVERIFY(qh::test::repliesHandled(qh::test::kCertainMs));
    QCOMPARE(requestCount("SingleChat&a=send"), 1);
    QCOMPARE(server().lastRequest("SingleChat&a=send")->form.value("text"), QString("see you"));
    int rows = 0;
    QStringList shown;
    for (const auto &r : page->model()->datas()) {
        rows += r->text() == QLatin1String("see you") ? 1 : 0;
        shown << r->text();
    }
    QVERIFY2(rows == 1, qPrintable(QStringLiteral("rows: [%1], chatList requests: %2")
                                       .arg(shown.join(QLatin1Char('|')))
                                       .arg(requestCount("SingleChat&a=chatList"))));
    // Nothing of the Return presses went into the input.
    QVERIFY(!input->toPlainText().contains(QLatin1Char('\n')));
    QVERIFY(page->sendButton()->isEnabled());
}

void TestMessages::sendFailures()
{
    QSNMyMessageViewCotroller *page = openChat("10002", "江南小记者");
    waitForChat(page);
    QPlainTextEdit *input = page->inputView();

    // A transport failure does nothing: the text stays, nothing reloads.
    server().setFault("SingleChat&a=send", Fault::http500());
    page->textViewDidBeginEditing();
    input->setPlainText("第一条");
    const int loads = requestCount("SingleChat&a=chatList");
    page->sendButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(requestCount("SingleChat&a=send"), 1, 5000);
    QVERIFY(qh::test::repliesHandled());
    QCOMPARE(input->toPlainText(), QString("第一条"));
    QCOMPARE(requestCount("SingleChat&a=chatList"), loads);

    // A refusal shows its text and page 1 reloads; what was written stays
    // to be sent again.
    server().setFault("SingleChat&a=send", Fault::errorCode(3, "发送太频繁"));
    page->sendButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(requestCount("SingleChat&a=chatList"), loads + 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(ProgressHud::lastMessage(), QString("发送太频繁"), 5000);
    QCOMPARE(ProgressHud::lastKind(), ProgressHud::Kind::Error);
    QCOMPARE(input->toPlainText(), QString("第一条"));
}

// Sent, and the connection dropped: the newest page says whether the
// service kept the message. Kept, the chat shows it once and the input is
// empty (a second Return sends nothing); not kept, the words stay in the
// input and the user hears it was not sent.
void TestMessages::sendWithoutAnAnswerIsReadBack_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("kept");
    QTest::newRow("kept, then the connection dropped") << Fault::takeAndClose() << true;
    QTest::newRow("dropped before it was kept") << Fault::close() << false;
}

void TestMessages::sendWithoutAnAnswerIsReadBack()
{
    QFETCH(Fault, fault);
    QFETCH(bool, kept);
    QSNMyMessageViewCotroller *page = openChat("10002", "江南小记者");
    waitForChat(page);
    QPlainTextEdit *input = page->inputView();
    QTRY_VERIFY(input->hasFocus());
    // Words the conversation holds already: the same again is another message.
    input->setPlainText("好的");
    page->sendButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(texts(page->model()).count("好的"), 1, 5000);
    waitForChat(page);
    page->textViewDidBeginEditing();
    input->setPlainText("好的");
    server().setFault("SingleChat&a=send", fault);
    const int loads = requestCount("SingleChat&a=chatList");
    QTest::keyClick(input, Qt::Key_Return);
    QH_TRY_VERIFY(!page->sendButton()->isEnabled() || requestCount("SingleChat&a=send") == 2, qh::test::kClaimMs);
    // Return again while it is read back sends nothing.
    QTest::keyClick(input, Qt::Key_Return);
    QH_TRY_VERIFY(page->sendButton()->isEnabled(), qh::test::kClaimMs);
    QVERIFY(qh::test::repliesHandled());
    waitForChat(page);
    QCOMPARE(requestCount("SingleChat&a=send"), 2);
    QCOMPARE(texts(page->model()).count("好的"), kept ? 2 : 1);
    QVERIFY(!ProgressHud::history().isEmpty());
    QStringList told;
    for (const auto &entry : ProgressHud::history())
        told << entry.text;
    QVERIFY2(!told.contains(QSNHttp::outcomeUnknownText()), qPrintable(told.join('|')));
    if (kept) {
        QVERIFY(input->toPlainText().isEmpty() || input->toPlainText() == QSNMyMessageViewCotroller::kPlaceholder);
        QVERIFY2(!told.contains(QSNChange::kNotTaken), qPrintable(told.join('|')));
    } else {
        QCOMPARE(input->toPlainText(), QString("好的"));
        QCOMPARE(ProgressHud::lastMessage(), QSNChange::kNotTaken);
    }
    qh::test::saveScreen(m_window, kept ? "messages_read_back_kept" : "messages_read_back_not_kept");
    // (The conversation was read back.)
    QVERIFY(requestCount("SingleChat&a=chatList") > loads);
}

void TestMessages::blockSendResendUnblockRoundTrip()
{
    QSNMyMessageViewCotroller *page = openChat("20001", "清和晚报");
    waitForChat(page);
    QCOMPARE(page->model()->myblock(), 0);
    QVERIFY(page->shirldindView()->isHidden());
    const QRectF resting = page->tableViewFrame();
    QCOMPARE(page->tableView()->frame(), resting);

    // Cancel sends nothing.
    page->__showShareButtonClickEvent();
    QVERIFY(page->blockSheet());
    QCOMPARE(page->blockSheet()->buttonTitles(), QStringList({"取消", "屏蔽"}));
    QVERIFY(page->blockSheet()->pressButton("取消"));
    QVERIFY(qh::test::repliesHandled());
    QCOMPARE(requestCount("SingleChat&a=block"), 0);

    // Block: the service's text as success, the notice, the table lower.
    page->__showShareButtonClickEvent();
    QVERIFY(page->blockSheet()->pressButton("屏蔽"));
    QCOMPARE(ProgressHud::lastMessage(), QString("操作中"));
    QTRY_COMPARE_WITH_TIMEOUT(ProgressHud::lastMessage(), QString("屏蔽成功"), 5000);
    QCOMPARE(ProgressHud::lastKind(), ProgressHud::Kind::Success);
    auto req = server().lastRequest("SingleChat&a=block");
    QCOMPARE(req->form.value("touid"), QString("20001"));
    QCOMPARE(req->form.value("isblock"), QString("1"));
    QCOMPARE(page->model()->myblock(), 1);
    QTRY_VERIFY(page->shirldindView()->isVisible());
    QCOMPARE(page->shirldindView()->geometry(), QRect(0, 0, 375, 40));
    QCOMPARE(page->tableView()->frame(), QRectF(resting.x(), 40, resting.width(), resting.height() - 40));

    // A message sent now is kept undelivered with its mark.
    page->textViewDidBeginEditing();
    page->inputView()->setPlainText("周六见");
    page->sendButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(ProgressHud::lastMessage(), QString("你已屏蔽对方,请先取消屏蔽"), 5000);
    waitForChat(page);
    const auto failed = page->model()->datas().last();
    QCOMPARE(failed->text(), QString("周六见"));
    QCOMPARE(failed->state(), 0);
    auto *cell = qobject_cast<QSNRightChatCell *>(page->tableView()->cellForRow({0, int(page->model()->datas().size()) - 1}));
    QVERIFY(cell);
    QVERIFY(!cell->msgStateView->isHidden());
    ProgressHud::dismissAll();
    page->inputView()->clearFocus();
    page->textViewDidEndEditing();
    qh::test::saveScreen(m_window, "messages_chat_failed");

    // A resend while still blocked: the refusal, nothing else.
    const int loads = requestCount("SingleChat&a=chatList");
    cell->msgStateView->click();
    QCOMPARE(ProgressHud::lastMessage(), QString("重发中"));
    QTRY_COMPARE_WITH_TIMEOUT(ProgressHud::lastMessage(), QString("你已屏蔽对方,请先取消屏蔽"), 5000);
    req = server().lastRequest("SingleChat&a=send");
    QCOMPARE(req->form.value("id"), failed->id());
    QCOMPARE(req->form.value("text"), QString("周六见"));
    QCOMPARE(req->form.value("touid"), QString("20001"));
    QCOMPARE(requestCount("SingleChat&a=chatList"), loads);

    // Unblock: the sheet offers it, the notice goes.
    page->__showShareButtonClickEvent();
    QCOMPARE(page->blockSheet()->buttonTitles(), QStringList({"取消", "取消屏蔽"}));
    QVERIFY(page->blockSheet()->pressButton("取消屏蔽"));
    QTRY_COMPARE_WITH_TIMEOUT(ProgressHud::lastMessage(), QString("已取消屏蔽"), 5000);
    QCOMPARE(server().lastRequest("SingleChat&a=block")->form.value("isblock"), QString("0"));
    QTRY_VERIFY(page->shirldindView()->isHidden());
    QCOMPARE(page->tableView()->frame(), resting);

    // The resend now delivers it and the mark goes.
    cell = qobject_cast<QSNRightChatCell *>(page->tableView()->cellForRow({0, int(page->model()->datas().size()) - 1}));
    QVERIFY(cell);
    cell->msgStateView->click();
    QTRY_COMPARE_WITH_TIMEOUT(requestCount("SingleChat&a=chatList"), loads + 1, 5000);
    waitForChat(page);
    QCOMPARE(page->model()->datas().last()->state(), 1);
    QCOMPARE(page->model()->datas().last()->id(), failed->id());

    // Block and resend failures show the request layer's text.
    server().setFault("SingleChat&a=block", Fault::http500());
    page->__showShareButtonClickEvent();
    QVERIFY(page->blockSheet()->pressButton("屏蔽"));
    QTRY_COMPARE_WITH_TIMEOUT(ProgressHud::lastKind(), ProgressHud::Kind::Error, 5000);
    QCOMPARE(page->model()->myblock(), 0);
    server().setFault("SingleChat&a=block", Fault::errorCode(5, "操作失败"));
    page->__showShareButtonClickEvent();
    QVERIFY(page->blockSheet()->pressButton("屏蔽"));
    QTRY_COMPARE_WITH_TIMEOUT(ProgressHud::lastMessage(), QString("操作失败"), 5000);
    QCOMPARE(page->model()->myblock(), 0);
}

// The user blocks while the conversation's reload (after a send) is out:
// the reload's page, made before the block, lands and the chat stays
// blocked, its notice showing.
void TestMessages::blockTakenWhileTheConversationReloadsStays()
{
    QSNMyMessageViewCotroller *page = openChat("20001", "清和晚报");
    waitForChat(page);
    QCOMPARE(page->model()->myblock(), 0);
    const QString reload = QStringLiteral("SingleChat&a=chatList");
    server().setFault(reload, Fault::hold());
    auto released = qScopeGuard([this, reload] { server().setFault(reload, Fault()); });
    const int loads = requestCount(reload);
    page->textViewDidBeginEditing();
    page->inputView()->setPlainText("在吗");
    page->sendButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(requestCount(reload), loads + 1, 5000);

    page->__showShareButtonClickEvent();
    QVERIFY(page->blockSheet()->pressButton("屏蔽"));
    QTRY_COMPARE_WITH_TIMEOUT(ProgressHud::lastMessage(), QString("屏蔽成功"), 5000);
    QCOMPARE(page->model()->myblock(), 1);

    QCOMPARE(server().releaseHeld(reload), 1);
    QVERIFY(qh::test::repliesHandled());
    waitForChat(page);
    QCOMPARE(page->model()->myblock(), 1);
    QTRY_VERIFY(page->shirldindView()->isVisible());

    // Let out again, for the functions after.
    page->__showShareButtonClickEvent();
    QVERIFY(page->blockSheet()->pressButton("取消屏蔽"));
    QTRY_COMPARE_WITH_TIMEOUT(ProgressHud::lastMessage(), QString("已取消屏蔽"), 5000);
}

void TestMessages::blockedByTheOtherSideLocksTheInput()
{
    QSNMyMessageViewCotroller *page = openChat("20002", "城市观察员");
    waitForChat(page);
    QCOMPARE(page->model()->hisblock(), 1);
    QCOMPARE(page->model()->myblock(), 0);
    QPlainTextEdit *input = page->inputView();
    QCOMPARE(input->toPlainText(), QString("对方已将你屏蔽"));
    QVERIFY(input->isReadOnly());
    QVERIFY(!page->sendButton()->isEnabled());
    // Neither the button nor the action sends the notice.
    page->_sendMessager();
    QVERIFY(qh::test::repliesHandled());
    QCOMPARE(requestCount("SingleChat&a=send"), 0);
    // The undelivered sample message shows its mark on the right.
    auto *cell = qobject_cast<QSNRightChatCell *>(page->tableView()->cellForRow({0, 0}));
    QVERIFY(cell);
    QVERIFY(!cell->msgStateView->isHidden());
    qh::test::saveScreen(m_window, "messages_chat_blocked_by_other");

    // A later reply without the block does not undo it.
    server().setReply("SingleChat&a=chatList",
                      R"({"errcode":0,"errmsg":"","data":{"myblock":0,"hisblock":0,"msglist":[]}})");
    page->_requestNetworking(1);
    waitForChat(page);
    QVERIFY(input->isReadOnly());
    QVERIFY(!page->sendButton()->isEnabled());
}

void TestMessages::oddRepliesStillDraw()
{
    server().setReply("SingleChat&a=chatList", R"({"errcode":0,"errmsg":"","data":{"myblock":2,"hisblock":0,
        "msglist":[{"id":"1","msgfrom":7,"text":"来自未知的一方","state":1},
                   {"id":"2","msgfrom":0,"state":1},
                   {"id":"3","msgfrom":1,"text":"旧客户端","state":9}]}})");
    QSNMyMessageViewCotroller *page = openChat("20004", "科技前沿");
    waitForChat(page);
    QCOMPARE(page->model()->datas().size(), 3);
    // An unknown side is drawn as the other party's bubble.
    QVERIFY(qobject_cast<QSNLeftChatCell *>(page->tableView()->cellForRow({0, 0})));
    // No text: the smallest bubble.
    auto *empty = qobject_cast<QSNRightChatCell *>(page->tableView()->cellForRow({0, 1}));
    QVERIFY(empty);
    QCOMPARE(empty->bubbleFrame().size(), QSizeF(60, 25));
    QCOMPARE(page->tableView()->rectForRow({0, 1}).height(), 60.0);
    // myblock 2 leaves the layout as it was.
    QVERIFY(page->shirldindView()->isHidden());
    QCOMPARE(page->tableView()->frame(), page->tableViewFrame());

    // A refusal is no conversation: the rows and the block states stay, and
    // its text is shown.
    const qsizetype rows = page->model()->datas().size();
    const qint64 myblock = page->model()->myblock();
    server().setReply("SingleChat&a=chatList", R"({"errcode":1,"errmsg":"x"})");
    page->_requestNetworking(1);
    waitForChat(page);
    QCOMPARE(page->model()->datas().size(), rows);
    QCOMPARE(page->model()->myblock(), myblock);
    QTRY_COMPARE_WITH_TIMEOUT(ProgressHud::lastMessage(), QString("x"), 5000);
    // A reply that says nothing of blocks clears them; page 1 empties the list.
    server().setReply("SingleChat&a=chatList", R"({"errcode":0,"errmsg":""})");
    page->_requestNetworking(1);
    waitForChat(page);
    QCOMPARE(page->model()->datas().size(), 0);
    QCOMPARE(page->model()->myblock(), 0);
}

// --- Block list ------------------------------------------------------------------------------

void TestMessages::blockListUnblocksByUser()
{
    for (const char *uid : {"20001", "20003", "20004"}) {
        QSNMyMessageModel model;
        bool done = false;
        model.GET(qh::AppConfig::instance().messageUrl("block"), {{"touid", uid}, {"isblock", "1"}},
                  [&done](const QVariant &) { done = true; }, [&done](const QString &) { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
    }
    QSNShieldindListViewController *page = openBlockList();
    QCOMPARE(page->title(), QString("屏蔽列表"));
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas().size(), 3, 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));
    auto *cell = qobject_cast<QSNShieldindListCell *>(page->tableView()->cellForRow({0, 0}));
    QVERIFY(cell);
    QCOMPARE(cell->nicknameLabel->text(), QString("清和晚报"));
    QCOMPARE(page->tableView()->rectForRow({0, 2}).height(), 65.0);
    qh::test::saveScreen(m_window, "messages_blocklist");

    // A refusal keeps the row.
    server().setFault("SingleChat&a=block", Fault::errorCode(2, "解除失败"));
    cell->removePBButton->click();
    QCOMPARE(ProgressHud::lastMessage(), QString("解除中"));
    QTRY_COMPARE_WITH_TIMEOUT(ProgressHud::lastMessage(), QString("解除失败"), 5000);
    QCOMPARE(page->model()->datas().size(), 3);

    // While the reply is on its way the rows change: the user who was
    // unblocked goes, not whatever row now sits at that index.
    server().setFault("SingleChat&a=block", Fault::hold());
    const int blocks = requestCount("SingleChat&a=block");
    auto *second = qobject_cast<QSNShieldindListCell *>(page->tableView()->cellForRow({0, 1}));
    second->removePBButton->click();
    page->model()->datas().removeFirst(); // as if a refresh had dropped 20001
    page->tableView()->reloadData();
    QTRY_COMPARE_WITH_TIMEOUT(requestCount("SingleChat&a=block"), blocks + 1, 10000);
    QCOMPARE(server().releaseHeld("SingleChat&a=block"), 1);
    QTRY_COMPARE_WITH_TIMEOUT(ProgressHud::lastMessage(), QString("解除成功"), 10000);
    QCOMPARE(server().lastRequest("SingleChat&a=block")->form.value("touid"), QString("20003"));
    QCOMPARE(server().lastRequest("SingleChat&a=block")->form.value("isblock"), QString("0"));
    QCOMPARE(page->model()->datas().size(), 1);
    QCOMPARE(page->model()->datas().first()->touid(), QString("20004"));

    // A pull-down replaces the rows with the service's list.
    server().setFault("SingleChat&a=block", Fault());
    page->tableView()->pullAndRelease(Qt::TopEdge);
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas().size(), 2, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!UIScrollViewTRKRefresh::loading(page->tableView()), 5000);

    // A pull-down whose answer was made before an unblock taken while it
    // was out: the user let out stays out.
    const QString list = QStringLiteral("SingleChat&a=blocklist");
    server().setFault(list, Fault::hold());
    const int lists = requestCount(list);
    page->tableView()->pullAndRelease(Qt::TopEdge);
    QTRY_COMPARE_WITH_TIMEOUT(requestCount(list), lists + 1, 5000);
    const QString letOut = page->model()->datas().first()->touid();
    qobject_cast<QSNShieldindListCell *>(page->tableView()->cellForRow({0, 0}))->removePBButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas().size(), 1, 5000);
    QCOMPARE(server().releaseHeld(list), 1);
    server().setFault(list, Fault());
    QVERIFY(qh::test::repliesHandled());
    QTRY_VERIFY_WITH_TIMEOUT(!UIScrollViewTRKRefresh::loading(page->tableView()), 5000);
    QCOMPARE(page->model()->datas().size(), 1);
    QVERIFY(page->model()->datas().first()->touid() != letOut);
    QCOMPARE(page->tableView()->numberOfRows(0), 1);

    // Unblocking the last user leaves an empty table.
    auto *last = qobject_cast<QSNShieldindListCell *>(page->tableView()->cellForRow({0, 0}));
    QVERIFY(last);
    last->removePBButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(int(page->model()->datas().size()), 0, 5000);
    QCOMPARE(page->tableView()->numberOfRows(0), 0);
}

// An answer that does not say the unblock was done (JSON, but not the
// envelope) is no success: the user is not told "解除成功" and the row stays.
void TestMessages::unblockIsToldDoneOnlyWhenTheReplySaysSo()
{
    QSNMyMessageModel model;
    bool done = false;
    model.GET(qh::AppConfig::instance().messageUrl("block"), {{"touid", "20001"}, {"isblock", "1"}},
              [&done](const QVariant &) { done = true; }, [&done](const QString &) { done = true; });
    QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
    QSNShieldindListViewController *page = openBlockList();
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas().size(), 1, 5000);
    auto *cell = qobject_cast<QSNShieldindListCell *>(page->tableView()->cellForRow({0, 0}));
    QVERIFY(cell);
    server().setReply("SingleChat&a=block", "[]");
    const int blocks = requestCount("SingleChat&a=block");
    cell->removePBButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(requestCount("SingleChat&a=block"), blocks + 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(ProgressHud::lastKind(), ProgressHud::Kind::Error, 5000);
    QCOMPARE(ProgressHud::lastMessage(), QString("请求失败"));
    for (const ProgressHud::Entry &entry : ProgressHud::history())
        QVERIFY(entry.text != QStringLiteral("解除成功"));
    QCOMPARE(page->model()->datas().size(), 1);
}

namespace {
QStringList g_categories;
void collectCategory(QLoggingCategory *category)
{
    g_categories << QString::fromLatin1(category->categoryName());
}
} // namespace

void TestMessages::messagesLogUnderTheAppPrefix()
{
    // A block list read, so the area's category exists; a filter installed
    // now is shown every category made so far.
    QSNMyMessageModel model;
    bool blocked = false;
    model.GET(qh::AppConfig::instance().messageUrl("block"), {{"touid", "20001"}, {"isblock", "1"}},
              [&blocked](const QVariant &) { blocked = true; }, [&blocked](const QString &) { blocked = true; });
    QTRY_VERIFY_WITH_TIMEOUT(blocked, 5000);
    QSNShieldindListViewController *list = openBlockList();
    QTRY_COMPARE_WITH_TIMEOUT(list->model()->datas().size(), 1, 5000);
    g_categories.clear();
    const QLoggingCategory::CategoryFilter previous = QLoggingCategory::installFilter(collectCategory);
    QLoggingCategory::installFilter(previous);
    QVERIFY(!g_categories.isEmpty());
    QStringList outside;
    for (const QString &name : std::as_const(g_categories)) {
        // Qt's own and the unnamed one; everything of the app under one prefix.
        if (!name.startsWith(QLatin1String("qinghe.")) && !name.startsWith(QLatin1String("qt."))
            && name != QLatin1String("default"))
            outside << name;
    }
    QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QLatin1Char(' '))));
    QVERIFY2(g_categories.contains(QStringLiteral("qinghe.messages")), qPrintable(g_categories.join(QLatin1Char(' '))));
}

QTEST_MAIN(TestMessages)
#include "tst_messages.moc"
