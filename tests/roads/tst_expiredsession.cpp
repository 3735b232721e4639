// A session the service no longer knows: the user is told once, offered
// the login, and the page that asked loads again after it; "取消" leaves
// every page showing the user logged out (the message list too), and a
// login as another user shows that user's. Both services say it, the
// content service in "errcode", the account service in "code". A follow
// refused for it goes again after a login of the account that sent it
// only.

#include "sweep.h"

#include "core/appuserinformation.h"
#include "core/qsnreplyenvelope.h"
#include "pageparts/rows/qsnauthorcell.h"
#include "reading/article/qsntextcontentsviewcontroller.h"
#include "ui/qsresetview.h"
#include "ui/rowkit.h"
#include "ui/trkpaging.h"
#include "platform/views/appwindow.h"
#include "platform/views/page.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/progresshud.h"
#include "platform/widgets/webview.h"
#include "support/followingpage.h"
#include "support/listwaits.h"
#include "support/replywaits.h"
#include "support/webwaits.h"

#include <QTest>

namespace {
const QString kNotice = QStringLiteral("登录已失效，请重新登录");
const QString kLoginFirst = QStringLiteral("请先登录");

// Where the request that finds the session gone is sent from.
enum class Road {
    MineRow,     // a row of "我的" opens the page, which asks
    Messages,    // the private-message entry of "我的"
    Chat,        // a conversation of the message list
    SpaceFollow, // the follow button of an author's space
    CircleFollow, // the follow button of a row of the circles' first column
    SpaceOpened,  // an author's space, opened from its row on "首页", asks its first page
    SpaceNext,    // an author's space asks its next page (the wheel at its end)
    CircleOpened, // the circles page, opened from "首页", asks its column's first page
    CircleRecommended, // ... a column with no authors of its own asks for recommended ones
    CircleNext,   // a circle column asks its next page (the wheel at its end)
    ArticleOpened, // an article, opened from its row on "首页", asks its record
    CommentsOpened // an article's comment button opens its comments, which ask their first page
};
const QString kArticleTitle = QStringLiteral("本地科技企业发布新一代智能家居平台");
} // namespace

class ExpiredSession : public qh::test::SweepFixture
{
    Q_OBJECT

    bool inFront(const QString &className)
    {
        return waitForPage(className) && QTest::qWaitFor([this] { return topPage()->isAppeared(); }, 10000);
    }
    qh::AlertView *notice() const
    {
        for (qh::AlertView *alert : qh::AlertView::visibleAlerts()) {
            if (alert->message() == kNotice)
                return alert;
        }
        return nullptr;
    }
    // Requests of `route` that carried `token`.
    int askedWith(const QString &route, const QString &token)
    {
        int n = 0;
        for (const auto &r : server().requests(route))
            n += r.form.value(QStringLiteral("token")) == token ? 1 : 0;
        return n;
    }
    // The "page" of each request of `route` that carried `token`.
    QStringList pagesAskedWith(const QString &route, const QString &token)
    {
        QStringList pages;
        for (const auto &r : server().requests(route)) {
            if (r.form.value(QStringLiteral("token")) == token)
                pages << r.form.value(QStringLiteral("page"));
        }
        return pages;
    }
    // The row's name, as the name of its pictures.
    static QString shotName()
    {
        return QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    }
    // Messages shown over the window since the record was emptied that say
    // "请先登录": a page's own word on what the notice says.
    static int pagesSaidLoginFirst()
    {
        int n = 0;
        for (const qh::ProgressHud::Entry &entry : qh::ProgressHud::history())
            n += entry.text.contains(kLoginFirst) ? 1 : 0;
        return n;
    }
    // Logged in and settled on "我的", the private messages reachable.
    bool loggedInAndSettled()
    {
        if (!activate() || !logIn())
            return false;
        if (!QTest::qWaitFor([this] { return findNamed(QStringLiteral("messageButton")) != nullptr; }, 15000))
            return false;
        return waitIdle()
            && QTest::qWaitFor([this] { return !qh::ProgressHud::isVisibleNow(window()); }, 15000);
    }
    // The notice's "登录", then the login page as a user fills it in.
    bool logInFromNotice(const QString &mobile = QStringLiteral("13800000000"),
                         const QString &password = QStringLiteral("123456"))
    {
        return tap(findButton(QStringLiteral("登录"))) && logInOnTheLoginPage(mobile, password);
    }
    // The login page in front, filled in and sent as a user does.
    bool logInOnTheLoginPage(const QString &mobile = QStringLiteral("13800000000"),
                             const QString &password = QStringLiteral("123456"))
    {
        if (!inFront(QStringLiteral("QSLoginaViewController")))
            return false;
        if (!tapText(QStringLiteral("请输入手机号码")))
            return false;
        type(mobile);
        if (!tapText(QStringLiteral("请输入密码")))
            return false;
        type(password);
        return tap(findButton(QStringLiteral("登录")))
            && QTest::qWaitFor([] { return AppUserInformation::isLogin(); }, 15000);
    }
    // The row of 美食小当家 in the circles' column in front.
    QSNAuthorCell *circleAuthorRow()
    {
        QWidget *name = find(QStringLiteral("美食小当家"), true);
        for (QWidget *w = name; w; w = w->parentWidget()) {
            if (auto *cell = qobject_cast<QSNAuthorCell *>(w))
                return cell;
        }
        return nullptr;
    }
    // The circles' 达人 column in front, reached as a user does from
    // "首页" ("更多", then the circles' menu): its first ten of 23 authors
    // at rest, so a next page follows.
    qh::TableView *talentColumn()
    {
        QWidget *first = qh::test::atCircleColumn(*this, QStringLiteral("达人"), QStringLiteral("山野行者"));
        qh::TableView *list = nullptr;
        for (QWidget *w = first; w && !list; w = w->parentWidget())
            list = qobject_cast<qh::TableView *>(w);
        return list && qh::test::listSettled(list, window()) && waitIdle() ? list : nullptr;
    }
    // The service forgets the session, and says so to `route`: the sample
    // world answers an author's space and the circles' authors to anyone,
    // so there the refusal is set as its answer, until the next login.
    void forgetTheSessionAt(const QString &route)
    {
        server().reset();
        server().setFault(route, qh::dev::Fault::errorCode(int(QSNReplyEnvelope::kNeedLogin), kLoginFirst));
    }
    // The wheel turned over `list` towards its end, as a user asks for its
    // next page; true once the list has asked `route` for it (the page
    // after its rows), whether or not the answer has come.
    bool askNextPage(qh::TableView *list, const QString &route)
    {
        TRKPaging *paging = TRKPaging::of(list);
        const QString next = QString::number(paging->nextPage());
        const auto asked = [&] { return paging->isBusy() || !server().requests(route).isEmpty(); };
        for (int i = 0; i < 60 && !asked(); ++i) {
            wheelOver(list, -3);
            if (!qh::test::nextTurn())
                return false;
        }
        return next != QLatin1String("1")
            && QTest::qWaitFor([&] { return !server().requests(route).isEmpty(); }, 15000)
            && server().requests(route).first().form.value(QStringLiteral("page")) == next;
    }

private Q_SLOTS:
    // The service forgot the session (it started afresh): the page the
    // user opens next, its next page, or the follow tapped there, gets
    // "请先登录". One notice says so, with no page's own "请先登录" over it,
    // and offers the login; after it the page that asked, still where it
    // was, asks again with the new session, for its first page, once.
    void forgottenSessionIsToldOnceAndThePageReloadsAfterTheLogin_data()
    {
        QTest::addColumn<int>("road");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("paged");
        QTest::newRow("钱包") << int(Road::MineRow) << "钱包" << "QSNMyPurseViewController" << "Wallet&a=index"
                            << "Wallet&a=index" << false;
        QTest::newRow("收藏") << int(Road::MineRow) << "收藏" << "QSHistoryAndCollectionViewController"
                            << "Favor&a=lists" << "Favor&a=lists" << true;
        QTest::newRow("私信") << int(Road::Messages) << "" << "QSMessagerListViewController" << "SingleChat&a=msgList"
                            << "SingleChat&a=msgList" << true;
        QTest::newRow("对话") << int(Road::Chat) << "" << "QSNMyMessageViewCotroller" << "SingleChat&a=chatList"
                            << "SingleChat&a=chatList" << true;
        QTest::newRow("作者空间") << int(Road::SpaceFollow) << "" << "QSNSpaceViewController" << "Zone&a=follow"
                              << "Zone&a=space" << true;
        QTest::newRow("圈子") << int(Road::CircleFollow) << "" << "QSNCircleViewController" << "Zone&a=follow"
                            << "Zone&a=group" << true;
        QTest::newRow("作者空间 第一页") << int(Road::SpaceOpened) << "" << "QSNSpaceViewController"
                                    << "Zone&a=space" << "Zone&a=space" << true;
        QTest::newRow("作者空间 下一页") << int(Road::SpaceNext) << "" << "QSNSpaceViewController" << "Zone&a=space"
                                    << "Zone&a=space" << true;
        QTest::newRow("圈子 第一页") << int(Road::CircleOpened) << "" << "QSNCircleViewController" << "Zone&a=group"
                                  << "Zone&a=group" << true;
        QTest::newRow("圈子 推荐") << int(Road::CircleRecommended) << "" << "QSNCircleViewController"
                                 << "Zone&a=recommendUser" << "Zone&a=recommendUser" << true;
        QTest::newRow("圈子 下一页") << int(Road::CircleNext) << "" << "QSNCircleViewController" << "Zone&a=group"
                                  << "Zone&a=group" << true;
        QTest::newRow("文章") << int(Road::ArticleOpened) << "" << "QSNTextContentsViewController" << "Doc&a=info"
                            << "Doc&a=info" << false;
        QTest::newRow("评论") << int(Road::CommentsOpened) << "" << "QSNCommentListViewController"
                            << "Comment&a=latest" << "Comment&a=latest" << true;
    }
    void forgottenSessionIsToldOnceAndThePageReloadsAfterTheLogin()
    {
        QFETCH(int, road);
        QFETCH(QString, row);
        QFETCH(QString, page);
        QFETCH(QString, refused);
        QFETCH(QString, route);
        QFETCH(bool, paged);
        QVERIFY(loggedInAndSettled());
        const QString stale = AppUserInformation::shareUserInformation()->GetToken();
        QVERIFY(!stale.isEmpty());
        qh::ProgressHud::clearHistory();
        const int alertsBefore = qh::AlertView::shownCount();

        switch (Road(road)) {
        case Road::MineRow: {
            server().reset(); // the service's sessions are gone
            QWidget *entry = scrollTo(row, 40, false, true);
            QVERIFY(entry && tap(entry));
            break;
        }
        case Road::Messages:
            server().reset();
            QVERIFY(tap(findNamed(QStringLiteral("messageButton"))));
            break;
        case Road::Chat:
            QVERIFY(tap(findNamed(QStringLiteral("messageButton"))));
            QVERIFY(inFront(QStringLiteral("QSMessagerListViewController")));
            QVERIFY(waitIdle());
            server().reset();
            QVERIFY(tapText(QStringLiteral("清和晚报"), 15000, true));
            break;
        case Road::SpaceFollow:
            qh::test::atHome(*this);
            QVERIFY(tapText(QStringLiteral("城市观察员")));
            QVERIFY(inFront(page));
            QVERIFY(waitIdle());
            QTRY_VERIFY_WITH_TIMEOUT(inSight(QStringLiteral("城市观察员")), 15000);
            server().reset();
            QVERIFY(tapText(QStringLiteral("+ 关注"), 15000, true));
            break;
        case Road::CircleFollow: {
            qh::test::atCircleAuthors(*this);
            QSNAuthorCell *author = circleAuthorRow();
            QVERIFY(author && author->followButton);
            server().reset();
            QVERIFY(tap(author->followButton));
            break;
        }
        case Road::SpaceOpened:
            qh::test::atHome(*this);
            QVERIFY(!QTest::currentTestFailed());
            forgetTheSessionAt(route);
            QVERIFY(tapText(QStringLiteral("城市观察员")));
            break;
        case Road::SpaceNext: {
            QVERIFY(talentColumn());
            QVERIFY(tapText(QStringLiteral("山野行者"), 15000, true));
            QVERIFY(inFront(page));
            QTRY_VERIFY_WITH_TIMEOUT(!tables().isEmpty() && rowCount(tables().first()) == 10, 15000);
            qh::TableView *list = tables().first();
            QVERIFY(qh::test::listSettled(list, window()) && waitIdle());
            forgetTheSessionAt(route);
            QVERIFY(askNextPage(list, route));
            break;
        }
        case Road::CircleOpened:
        case Road::CircleRecommended:
            qh::test::atHome(*this);
            QVERIFY(!QTest::currentTestFailed());
            forgetTheSessionAt(route);
            if (Road(road) == Road::CircleRecommended)
                server().setReply(QStringLiteral("Zone&a=group"), R"({"errcode":0,"errmsg":"成功","data":{"users":[]}})");
            qh::test::toCircles(*this);
            break;
        case Road::CircleNext: {
            qh::TableView *list = talentColumn();
            QVERIFY(list);
            forgetTheSessionAt(route);
            QVERIFY(askNextPage(list, route));
            break;
        }
        case Road::ArticleOpened: {
            qh::test::atHome(*this);
            QVERIFY(!QTest::currentTestFailed());
            QWidget *article = scrollTo(kArticleTitle);
            QVERIFY(article);
            forgetTheSessionAt(route);
            QVERIFY(tap(article));
            break;
        }
        case Road::CommentsOpened: {
            QVERIFY(openArticle(kArticleTitle));
            // The comment button takes taps once the record has said that
            // comments are open.
            QWidget *comments = findNamed(QStringLiteral("icon50_comment"));
            QVERIFY(comments);
            QTRY_VERIFY_WITH_TIMEOUT(comments->isEnabled(), 15000);
            forgetTheSessionAt(route);
            QVERIFY(tap(comments));
            break;
        }
        }
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(inFront(page));
        QTRY_VERIFY_WITH_TIMEOUT(askedWith(refused, stale) > 0, 15000);
        // A follow refused for the forgotten session goes, as a comment
        // does, through the login page and out again after the login: the
        // follow's own path leads there, with no notice over it.
        const bool followRoad = refused != route;
        if (followRoad) {
            QTRY_VERIFY_WITH_TIMEOUT(inFront(QStringLiteral("QSLoginaViewController")), 15000);
            QVERIFY(qh::test::repliesHandled());
            QVERIFY(waitIdle());
            QCOMPARE(qh::AlertView::shownCount(), alertsBefore);
            QVERIFY(!AppUserInformation::isLogin());
            const int askedBefore = askedWith(route, stale);
            QVERIFY(logInOnTheLoginPage());
            const QString fresh = AppUserInformation::shareUserInformation()->GetToken();
            QVERIFY(!fresh.isEmpty() && fresh != stale);
            QVERIFY(inFront(page));
            QTRY_VERIFY_WITH_TIMEOUT(askedWith(refused, fresh) > 0, 15000);
            QVERIFY(qh::test::repliesHandled());
            QVERIFY(waitIdle());
            QCOMPARE(askedWith(refused, fresh), 1);
            // Whatever the page asks again asks its first page, never "0".
            const QStringList pages = pagesAskedWith(route, fresh);
            QVERIFY2(pages.count(QStringLiteral("1")) <= 1 && !pages.contains(QStringLiteral("0")),
                     qPrintable(pages.join(QLatin1Char(','))));
            QCOMPARE(askedWith(route, stale), askedBefore);
            QCOMPARE(qh::AlertView::shownCount(), alertsBefore);
            shot(QStringLiteral("expired_followed_again_%1").arg(shotName()));
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(notice(), 15000);
        // Told once, however many replies said so, and by nothing else;
        // the dead session is dropped.
        QVERIFY(qh::test::repliesHandled());
        QVERIFY(waitIdle());
        shot(QStringLiteral("expired_notice_%1").arg(shotName()));
        QCOMPARE(qh::AlertView::shownCount(), alertsBefore + 1);
        // A list's own refusal is the notice's to tell (a refused follow
        // is told by the follow's own path).
        if (refused == route)
            QCOMPARE(pagesSaidLoginFirst(), 0);
        QVERIFY(!AppUserInformation::isLogin());
        // The page that asked stays for the login to come back to.
        QCOMPARE(topClass(), page);
        const QPointer<QSNTextContentsViewController> article = qobject_cast<QSNTextContentsViewController *>(topPage());
        if (article) {
            // Under the notice, the refused record's reload view.
            QSResetView *cover = article->loadingBackgroundView();
            QVERIFY(cover && cover->isVisible() && !cover->isLoading());
        }

        const int askedBefore = askedWith(route, stale);
        server().clearFaults(); // the service knows the session the login makes
        QVERIFY(logInFromNotice());
        const QString fresh = AppUserInformation::shareUserInformation()->GetToken();
        QVERIFY(!fresh.isEmpty() && fresh != stale);
        // The page that asked is in front again and asks with the new
        // session: its first page, once, whatever brought it back.
        QVERIFY(inFront(page));
        QTRY_VERIFY_WITH_TIMEOUT(askedWith(route, fresh) > 0, 15000);
        QVERIFY(qh::test::repliesHandled());
        QVERIFY(waitIdle());
        QVERIFY(qh::test::repliesHandled());
        if (paged) {
            // (A list too short to fill its view goes on to its next page.)
            const QStringList pages = pagesAskedWith(route, fresh);
            QVERIFY2(pages.value(0) == QStringLiteral("1") && pages.count(QStringLiteral("1")) == 1
                         && !pages.contains(QStringLiteral("0")),
                     qPrintable(pages.join(QLatin1Char(','))));
        } else {
            QCOMPARE(askedWith(route, fresh), 1);
        }
        QCOMPARE(askedWith(route, stale), askedBefore);
        if (article) {
            // The record came with the new session: the article shows.
            qh::WebView *web = waitForWeb();
            QVERIFY2(web, "the article shows no web page");
            QVERIFY(qh::test::pagePainted(web));
            QTRY_VERIFY_WITH_TIMEOUT(!article->loadingBackgroundView()->isVisible(), 15000);
        }
        if (page == QLatin1String("QSNMyPurseViewController")) {
            // The wallet is a web page the reply names: it shows now.
            qh::WebView *web = waitForWeb();
            QVERIFY2(web, "the wallet shows no web page");
            QVERIFY2(web->url().path().startsWith(QStringLiteral("/wallet")), qPrintable(web->url().toString()));
            QVERIFY(qh::test::pagePainted(web));
        }
        QCOMPARE(qh::AlertView::shownCount(), alertsBefore + 1);
        shot(QStringLiteral("expired_reloaded_%1").arg(shotName()));
    }

    // A web login confirmed on the scan page with a session the service
    // forgot: the notice tells it, the overlay "授权中" ends under it with
    // no word of the page's own, and the page stays. The confirmation is
    // the user's to give again: the notice's login does not send it.
    void scanLoginRefusedIsTheNoticesToTell()
    {
        const QString route = QStringLiteral("User&a=qrdologin");
        QVERIFY(loggedInAndSettled());
        qh::test::atHome(*this);
        QWidget *scan = findNamed(QStringLiteral("icon50_shao"));
        QVERIFY(scan);
        QTRY_VERIFY_WITH_TIMEOUT(scan->isEnabled(), 10000);
        QVERIFY(tap(scan));
        QVERIFY(inFront(QStringLiteral("QSNScanCodeViewController")));
        answerNextFileDialog(qrPicture(QStringLiteral("qhlogin:expired")));
        QVERIFY(tapText(QStringLiteral("识别图片中的二维码"), 15000, true));
        QVERIFY(inFront(QStringLiteral("QSNScanLoginViewController")));
        QVERIFY(waitForWeb());
        QVERIFY(waitIdle());
        const int alertsBefore = qh::AlertView::shownCount();
        forgetTheSessionAt(route);
        qh::ProgressHud::clearHistory();
        QVERIFY(tapLink(QStringLiteral("action:login")));
        QTRY_VERIFY_WITH_TIMEOUT(!server().requests(route).isEmpty(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(notice(), 15000);
        QVERIFY(qh::test::repliesHandled());
        QVERIFY(waitIdle());
        shot(QStringLiteral("expired_notice_scanlogin"));
        QCOMPARE(qh::AlertView::shownCount(), alertsBefore + 1);
        QCOMPARE(pagesSaidLoginFirst(), 0);
        QVERIFY(!qh::ProgressHud::isVisibleNow(window()));
        QCOMPARE(topClass(), QStringLiteral("QSNScanLoginViewController"));
        QVERIFY(!AppUserInformation::isLogin());
    }

    // The account service says it in "code": a password or number change
    // sent with a session it forgot is the same stale session, told by the
    // same notice; the form adds no "请先登录" of its own, and the user is
    // no longer shown logged in.
    void accountServiceRefusalIsTheSameNotice_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("修改密码") << "/api/user/modify";
        QTest::newRow("手机绑定") << "/api/home/verifymobilesms";
    }
    void accountServiceRefusalIsTheSameNotice()
    {
        QFETCH(QString, route);
        QVERIFY(loggedInAndSettled());
        const QString name = AppUserInformation::shareUserInformation()->username();
        QVERIFY(!name.isEmpty());
        if (route == QLatin1String("/api/user/modify")) {
            qh::test::toPersonalSettings(*this);
            QVERIFY(tapText(QStringLiteral("修改密码"), 15000, true));
            QVERIFY(inFront(QStringLiteral("QSEditPwdViewController")));
            qh::test::typeInto(*this, QStringLiteral("请输入原密码"), QStringLiteral("123456"));
            qh::test::typeInto(*this, QStringLiteral("请输入新密码"), QStringLiteral("abcdef"));
            qh::test::typeInto(*this, QStringLiteral("请再次输入新密码"), QStringLiteral("abcdef"));
        } else {
            qh::test::newNumberFilledIn(*this);
        }
        QVERIFY(!QTest::currentTestFailed());
        const QString form = topClass();
        const int alertsBefore = qh::AlertView::shownCount();
        server().reset();
        qh::ProgressHud::clearHistory();
        QVERIFY(tap(findButton(QStringLiteral("确定"))));
        QTRY_VERIFY_WITH_TIMEOUT(!server().requests(route).isEmpty(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(notice(), 15000);
        QVERIFY(qh::test::repliesHandled());
        QVERIFY(waitIdle());
        shot(QStringLiteral("expired_account_%1").arg(route.section(QLatin1Char('/'), -1)));
        QCOMPARE(qh::AlertView::shownCount(), alertsBefore + 1);
        QCOMPARE(pagesSaidLoginFirst(), 0);
        QVERIFY(!AppUserInformation::isLogin());
        // Left with "取消": the form stays, and "我的" no longer shows the
        // user.
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!notice(), 10000);
        QCOMPARE(topClass(), form);
        QVERIFY(tapBack());
        QVERIFY(tapBack());
        QVERIFY(inFront(QStringLiteral("QSNMyViewController")));
        QVERIFY(waitFor(QStringLiteral("立即登录")));
        QVERIFY(!find(name, true));
        QCOMPARE(qh::AlertView::shownCount(), alertsBefore + 1);
    }

    // "取消" on the notice: the page that asked shows at once what it shows
    // to a user who is not logged in, without being left and come back to.
    void cancelledNoticeLeavesThePageLoggedOut_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::newRow("关注") << "关注";
        QTest::newRow("我的") << "我的";
    }
    void cancelledNoticeLeavesThePageLoggedOut()
    {
        QFETCH(QString, tab);
        const bool following = tab == QStringLiteral("关注");
        QVERIFY(loggedInAndSettled());
        const QString name = AppUserInformation::shareUserInformation()->username();
        QVERIFY(!name.isEmpty());
        const int alertsBefore = qh::AlertView::shownCount();
        if (following) {
            server().setReply(QStringLiteral("Subscribe&a=index"), qh::test::sampleFollowingPage());
            QVERIFY(tapTab(tab));
            QVERIFY(inFront(QStringLiteral("QSNHomeViewController")));
            QVERIFY(waitFor(QStringLiteral("关注的文章 1")));
            QVERIFY(waitIdle());
            server().reset(); // the sessions, and the page served above
            qh::ProgressHud::clearHistory();
            // A tap on the tab in front reloads it.
            QVERIFY(tapTab(tab));
        } else {
            QVERIFY(tapTab(QStringLiteral("首页")));
            QVERIFY(inFront(QStringLiteral("QSNFoundViewController")));
            server().reset();
            qh::ProgressHud::clearHistory();
            // Back on "我的", it asks for the user's menu.
            QVERIFY(tapTab(tab));
            QVERIFY(inFront(QStringLiteral("QSNMyViewController")));
            QVERIFY(find(name, true));
        }
        QTRY_VERIFY_WITH_TIMEOUT(notice(), 15000);
        QVERIFY(qh::test::repliesHandled());
        QVERIFY(waitIdle());
        QCOMPARE(pagesSaidLoginFirst(), 0);
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!notice(), 10000);
        QVERIFY(!AppUserInformation::isLogin());
        if (following) {
            QCOMPARE(topClass(), QStringLiteral("QSNHomeViewController"));
            QVERIFY(waitFor(QStringLiteral("去关注"), 15000, true));
            QVERIFY(inSight(QStringLiteral("去关注")));
            QList<qh::TableView *> lists = topPage()->findChildren<qh::TableView *>();
            QVERIFY(!lists.isEmpty());
            QCOMPARE(rowCount(lists.first()), 0);
        } else {
            QCOMPARE(topClass(), QStringLiteral("QSNMyViewController"));
            QVERIFY(waitFor(QStringLiteral("立即登录")));
            QVERIFY(!find(name, true));
            QVERIFY(!findNamed(QStringLiteral("messageButton")));
        }
        shot(QStringLiteral("expired_cancelled_%1").arg(following ? "following" : "mine"));
        QCOMPARE(qh::AlertView::shownCount(), alertsBefore + 1);
    }

    // "取消" on the notice: the user stays where they were, logged out,
    // and is not asked again by the next refused reply.
    void noticeLeftWithCancelLeavesTheUserLoggedOut()
    {
        QVERIFY(activate());
        QVERIFY(logIn());
        QVERIFY(waitIdle());
        QTRY_VERIFY_WITH_TIMEOUT(!qh::ProgressHud::isVisibleNow(window()), 15000);
        const int alertsBefore = qh::AlertView::shownCount();
        server().reset();
        QWidget *entry = scrollTo(QStringLiteral("收藏"), 40, false, true);
        QVERIFY(entry && tap(entry));
        QVERIFY(inFront(QStringLiteral("QSHistoryAndCollectionViewController")));
        QTRY_VERIFY_WITH_TIMEOUT(notice(), 15000);
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!notice(), 10000);
        QCOMPARE(topClass(), QStringLiteral("QSHistoryAndCollectionViewController"));
        QVERIFY(!AppUserInformation::isLogin());
        QVERIFY(tapBack());
        QVERIFY(inFront(QStringLiteral("QSNMyViewController")));
        QVERIFY(waitFor(QStringLiteral("立即登录")));
        QCOMPARE(qh::AlertView::shownCount(), alertsBefore + 1);
    }

    // A follow answered slowly with "请先登录" (the service forgot the
    // session) goes again only after a login of the account that sent it.
    // Another account logged in from the session notice meanwhile, or on
    // the login page the refusal led to, is not made to follow anybody and
    // hears nothing of it; nobody logged in any more (the notice's "取消"),
    // no login page comes.
    void followRefusedForAForgottenSessionIsOnlyItsAccounts_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("another account from the notice") << "notice";
        QTest::newRow("another account on the login page it led to") << "login";
        QTest::newRow("logged out with the notice") << "cancel";
    }
    void followRefusedForAForgottenSessionIsOnlyItsAccounts()
    {
        QFETCH(QString, meanwhile);
        const QString kFollow = QStringLiteral("Zone&a=follow");
        QVERIFY(loggedInAndSettled());
        const QString stale = AppUserInformation::shareUserInformation()->GetToken();
        qh::test::atHome(*this);
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(tapText(QStringLiteral("城市观察员")));
        QVERIFY(inFront(QStringLiteral("QSNSpaceViewController")));
        QVERIFY(waitIdle());
        QTRY_VERIFY_WITH_TIMEOUT(inSight(QStringLiteral("+ 关注")), 15000);
        server().reset(); // the service's sessions are gone
        const bool held = meanwhile != QLatin1String("login");
        if (held)
            server().setFault(kFollow, qh::dev::Fault::hold());
        QVERIFY(tapText(QStringLiteral("+ 关注"), 15000, true));
        QTRY_COMPARE_WITH_TIMEOUT(askedWith(kFollow, stale), 1, 15000);
        const QString page = held ? QStringLiteral("QSNMyViewController") : QStringLiteral("QSNSpaceViewController");
        if (held) {
            // Another page asks with the forgotten session: the notice.
            QVERIFY(tapBack());
            QVERIFY(inFront(QStringLiteral("QSNFoundViewController")));
            QVERIFY(tapTab(QStringLiteral("我的")));
            QTRY_VERIFY_WITH_TIMEOUT(notice(), 15000);
            if (meanwhile == QLatin1String("notice")) {
                QVERIFY(logInFromNotice(QStringLiteral("13900000000"), QStringLiteral("654321")));
            } else {
                press(Qt::Key_Escape);
                QTRY_VERIFY_WITH_TIMEOUT(!notice(), 10000);
                QVERIFY(!AppUserInformation::isLogin());
            }
            QVERIFY(waitIdle());
        } else {
            QVERIFY(logInOnTheLoginPage(QStringLiteral("13900000000"), QStringLiteral("654321")));
        }
        const QString in = AppUserInformation::shareUserInformation()->GetToken();
        QVERIFY(inFront(page));
        // (The follow is still out where it is held.)
        QVERIFY(held || qh::test::repliesHandled());
        QVERIFY(waitIdle());
        qh::ProgressHud::clearHistory();
        const int alerts = qh::AlertView::shownCount();
        if (held)
            QCOMPARE(server().releaseHeld(kFollow), 1);
        // Anything sent from here on is answered at once.
        server().clearFaults();
        QVERIFY(qh::test::repliesHandled());
        QVERIFY(waitIdle());
        // Nothing follows for the account now in, nobody is asked to log
        // in, and nobody hears of it.
        QCOMPARE(server().requests(kFollow).size(), 1);
        QCOMPARE(AppUserInformation::shareUserInformation()->GetToken(), in);
        QCOMPARE(AppUserInformation::isLogin(), meanwhile != QLatin1String("cancel"));
        QCOMPARE(topClass(), page);
        QStringList heard;
        for (const qh::ProgressHud::Entry &entry : qh::ProgressHud::history()) {
            if (entry.kind != qh::ProgressHud::Kind::Spinner)
                heard << entry.text;
        }
        QVERIFY2(heard.isEmpty(), qPrintable(heard.join(QLatin1Char('|'))));
        QCOMPARE(qh::AlertView::shownCount(), alerts);
        shot(QStringLiteral("expired_follow_of_another_account_%1").arg(meanwhile));
    }

    // The message list once the session has gone: "取消" on the notice
    // leaves it with none of the old user's conversations; a login as
    // another user from the notice shows that user's.
    void messageListGoesWithTheSession_data()
    {
        QTest::addColumn<bool>("otherUser");
        QTest::newRow("取消") << false;
        QTest::newRow("another user logs in") << true;
    }
    void messageListGoesWithTheSession()
    {
        QFETCH(bool, otherUser);
        QVERIFY(loggedInAndSettled());
        QVERIFY(tap(findNamed(QStringLiteral("messageButton"))));
        QVERIFY(inFront(QStringLiteral("QSMessagerListViewController")));
        QVERIFY(waitFor(QStringLiteral("清和晚报"), 15000, true));
        QVERIFY(waitIdle());
        server().reset();
        // A pull down asks again, with the forgotten session.
        restWheel();
        wheelList(8);
        wheelList(3);
        restWheel();
        QTRY_VERIFY_WITH_TIMEOUT(notice(), 15000);
        if (otherUser) {
            QVERIFY(logInFromNotice(QStringLiteral("13900000000"), QStringLiteral("654321")));
        } else {
            press(Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(!notice(), 10000);
            QVERIFY(!AppUserInformation::isLogin());
        }
        QVERIFY(inFront(QStringLiteral("QSMessagerListViewController")));
        QVERIFY(qh::test::repliesHandled());
        QVERIFY(waitIdle());
        QList<qh::TableView *> lists = tables();
        QVERIFY(!lists.isEmpty());
        if (otherUser) {
            // The second user's conversation with the reader.
            QVERIFY(waitFor(QStringLiteral("清和读者"), 15000, true));
            QVERIFY(rowCount(lists.first()) > 0);
        } else {
            QCOMPARE(rowCount(lists.first()), 0);
            QVERIFY(waitFor(QStringLiteral("当前暂没消息"), 15000, true));
        }
        QVERIFY(!find(QStringLiteral("清和晚报"), true));
        QCOMPARE(pagesSaidLoginFirst(), 0);
        shot(QStringLiteral("expired_message_list_%1").arg(otherUser ? "other_user" : "cancelled"));
    }
};

QTEST_MAIN(ExpiredSession)
#include "tst_expiredsession.moc"
