// Roads where a login meets trouble or comes in between: logging in while
// the start-up data cannot be loaded, a comment the service refuses because
// it no longer knows the session, a favourite tapped while logged out; and
// "首页" reloading at the end of its list after a failed load-more.

#include "roadfixture.h"

#include "core/appuserinformation.h"
#include "core/qsndefaultresult.h"
#include "platform/views/appwindow.h"
#include "platform/views/page.h"
#include "platform/views/tableview.h"
#include "platform/widgets/progresshud.h"
#include "reading/article/qsntextcontentsviewcontroller.h"
#include "ui/trkloadmore.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

namespace {

// A feed row of "首页" whose article every road here opens.
const QString kArticleTitle = QStringLiteral("本地科技企业发布新一代智能家居平台");
const QString kArticlePage = QStringLiteral("QSNTextContentsViewController");
const QString kLoginPage = QStringLiteral("QSLoginaViewController");

} // namespace

class TestLoginRoads : public qh::test::RoadTest
{
    Q_OBJECT

    // Types the sample user's number and password into the login page in
    // front and taps "登录".
    void logInHere()
    {
        QVERIFY(tapText(QStringLiteral("请输入手机号码")));
        type(QStringLiteral("13800000000"));
        QVERIFY(tapText(QStringLiteral("请输入密码")));
        type(QStringLiteral("123456"));
        QVERIFY(tap(findButton(QStringLiteral("登录"))));
    }

    // From "首页", the article of kArticleTitle, its foot bar answering.
    QSNTextContentsViewController *openArticle()
    {
        if (!tapTab(QStringLiteral("首页")) || !waitForPage(QStringLiteral("QSNFoundViewController")))
            return nullptr;
        QWidget *row = scrollTo(kArticleTitle);
        if (!row || !tap(row) || !waitForPage(kArticlePage) || !waitIdle(60000) || !waitFor(QStringLiteral("写评论")))
            return nullptr;
        return qobject_cast<QSNTextContentsViewController *>(topPage());
    }

    // The longest list of the page in front: the feed itself.
    qh::TableView *feed() const
    {
        qh::TableView *longest = nullptr;
        for (qh::TableView *table : tables()) {
            if (!longest || table->height() > longest->height())
                longest = table;
        }
        return longest;
    }

private Q_SLOTS:
    // The session is stored: the login succeeded, and the page closes as
    // after any login even though "App&a=init" fails; the user is told
    // only what could not be loaded.
    void logInWhileTheStartUpDataFails()
    {
        server().setFault(QStringLiteral("App&a=init"), qh::dev::Fault::http500());
        QVERIFY(tapTab(QStringLiteral("我的")));
        QVERIFY(waitForPage(QStringLiteral("QSNMyViewController")));
        QVERIFY(tapText(QStringLiteral("立即登录")));
        QVERIFY(waitForPage(kLoginPage));
        const qsizetype initsBefore = server().requests(QStringLiteral("App&a=init")).size();
        logInHere();
        QTRY_VERIFY_WITH_TIMEOUT(server().requests(QStringLiteral("App&a=init")).size() > initsBefore, 15000);
        QVERIFY2(waitForPage(QStringLiteral("QSNMyViewController")), qPrintable(topClass()));
        QTRY_VERIFY_WITH_TIMEOUT(messageTexts().contains(QStringLiteral("登陆成功，直播权限未能加载")), 15000);
        shot(QStringLiteral("login_startup_data_failed"));
        QVERIFY(AppUserInformation::isLogin());
        QVERIFY(!messageTexts().contains(QStringLiteral("请检测网络连接")));
        QVERIFY(waitIdle());
        QVERIFY(!find(QStringLiteral("立即登录")));
    }

    // The service started afresh and forgot the session the app keeps:
    // "发送" leads to the login page, and the comment typed goes out after
    // the login and shows in the article's comments.
    void commentWhenTheServiceForgotTheSession()
    {
        QVERIFY(logIn());
        const QString oldToken = AppUserInformation::shareUserInformation()->GetToken();
        server().reset();
        qh::ProgressHud::clearHistory();

        QVERIFY(openArticle());
        QVERIFY(tapText(QStringLiteral("写评论")));
        QWidget *send = nullptr;
        // The sheet rises over the keyboard: "发送" is tapped where it rests.
        auto risen = [&] {
            send = findButton(QStringLiteral("发送"));
            return send && window()->rect().contains(QRect(send->mapTo(window(), QPoint(0, 0)), send->size()));
        };
        QTRY_VERIFY_WITH_TIMEOUT(risen(), 5000);
        const QString text = QStringLiteral("山里的空气真好");
        type(text);
        QTRY_VERIFY_WITH_TIMEOUT(send->isEnabled() && risen(), 5000);
        QVERIFY(tap(send));

        QVERIFY2(waitForPage(kLoginPage), qPrintable(topClass()));
        QVERIFY(messageTexts().contains(QStringLiteral("请先登录后再评论")));
        QCOMPARE(server().requests(QStringLiteral("Comment&a=post")).size(), 1);
        shot(QStringLiteral("login_comment_refused_session"));
        logInHere();
        QVERIFY2(waitForPage(kArticlePage), qPrintable(topClass()));
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(QStringLiteral("Comment&a=post")).size(), 2, 15000);
        const auto post = server().lastRequest(QStringLiteral("Comment&a=post"));
        QCOMPARE(post->form.value(QStringLiteral("comment")), text);
        const QString newToken = AppUserInformation::shareUserInformation()->GetToken();
        QVERIFY(!newToken.isEmpty() && newToken != oldToken);
        QCOMPARE(post->form.value(QStringLiteral("token")), newToken);
        QTRY_VERIFY_WITH_TIMEOUT(messageTexts().contains(QStringLiteral("评论成功")), 15000);
        QVERIFY(waitIdle());

        QWidget *comments = findNamed(QStringLiteral("icon50_comment"));
        QVERIFY(comments);
        QVERIFY(tap(comments));
        QVERIFY(waitForPage(QStringLiteral("QSNCommentListViewController")));
        QVERIFY(waitFor(text));
        QVERIFY(waitIdle());
        shot(QStringLiteral("login_comment_sent_after_login"));
    }

    // Logged out, the star leads to the login page; after "登陆成功" the
    // article is a favourite and its star is filled.
    void favouriteAfterTheLogin()
    {
        QSNTextContentsViewController *article = openArticle();
        QVERIFY(article);
        QCOMPARE(article->starImageName(), QStringLiteral("icon60_star"));
        QWidget *star = findNamed(QStringLiteral("icon60_star"));
        QVERIFY(star);
        QVERIFY(tap(star));
        QVERIFY2(waitForPage(kLoginPage), qPrintable(topClass()));
        QVERIFY(server().requests(QStringLiteral("Favor&a=post")).isEmpty());
        logInHere();
        QVERIFY2(waitForPage(kArticlePage), qPrintable(topClass()));
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(QStringLiteral("Favor&a=post")).size(), 1, 15000);
        QCOMPARE(server().lastRequest(QStringLiteral("Favor&a=post"))->form.value(QStringLiteral("docid")),
                 article->model()->docid());
        QTRY_COMPARE_WITH_TIMEOUT(article->starImageName(), QStringLiteral("icon60_star_on"), 15000);
        QVERIFY(messageTexts().contains(QStringLiteral("登陆成功")));
        QTRY_VERIFY_WITH_TIMEOUT(messageTexts().contains(QStringLiteral("收藏成功")), 15000);
        QVERIFY(waitIdle());
        shot(QStringLiteral("login_favourite_after_login"));
    }

    // The wheel turned down to the end of the list in front, a few notches
    // at a time (every row on the way is measured), and on past it.
    void wheelPastTheEnd(qh::TableView *list)
    {
        for (int turn = 0; turn < 300 && !list->isDragging(); ++turn)
            wheelList(-3);
        QVERIFY(list->isDragging());
        // The notch that reached the end may have pulled only a little.
        wheelList(-3);
        QVERIFY(list->contentOffset().y() - list->maximumOffset().y() >= 100);
    }

    // A failed load-more at the end of "首页" reloads the list with what it
    // has once the list has come to rest: the end stays in view with the
    // same rows where they were, and the load-more footer right under the
    // last row. Several times, as a user turning the wheel again and again.
    void homeReloadsAtTheEndOfItsList()
    {
        QVERIFY(tapTab(QStringLiteral("首页")));
        QVERIFY(waitForPage(QStringLiteral("QSNFoundViewController")));
        QVERIFY(waitIdle());
        qh::TableView *list = feed();
        QVERIFY(list);
        const QList<TRKLoadMore *> footers = list->findChildren<TRKLoadMore *>();
        QCOMPARE(footers.size(), 1);
        TRKLoadMore *footer = footers.first();
        const QString route = QStringLiteral("Discover&a=index");
        const auto onScreen = [list] {
            QList<std::pair<qh::IndexPath, int>> seen;
            for (qh::TableViewCell *cell : list->visibleCells())
                seen.append({list->indexPathForCell(cell), cell->geometry().top()});
            return seen;
        };
        QSignalSpy reloaded(list, &qh::TableView::dataReloaded);

        // The second page comes in: the user reads on.
        wheelPastTheEnd(list);
        QTRY_VERIFY_WITH_TIMEOUT(server().lastRequest(route)->form.value(QStringLiteral("page")) == "2", 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!reloaded.isEmpty(), 15000);
        QVERIFY(waitIdle());
        QTRY_VERIFY_WITH_TIMEOUT(!list->isDragging() && !list->isDecelerating(), 15000);

        // The third is refused once the list is at rest: the refusal is held
        // until then, well within the request's deadline.
        server().setReply(route, R"({"errcode":1,"errmsg":"服务器繁忙","data":null})");
        server().setFault(route, qh::dev::Fault::hold());
        const auto lift = qScopeGuard([this] { server().clearFaults(); });
        for (int round = 1; round <= 3; ++round) {
            const qsizetype asked = server().requests(route).size();
            reloaded.clear();
            wheelPastTheEnd(list);
            QTRY_VERIFY_WITH_TIMEOUT(server().requests(route).size() > asked, 15000);
            QCOMPARE(server().lastRequest(route)->form.value(QStringLiteral("page")), QStringLiteral("3"));
            QTRY_VERIFY_WITH_TIMEOUT(!list->isDragging() && !list->isDecelerating(), 15000);
            QVERIFY(reloaded.isEmpty());
            QCOMPARE(list->contentOffset().y(), list->maximumOffset().y());
            const auto before = onScreen();
            QVERIFY(!before.isEmpty());
            QCOMPARE(server().releaseHeld(route), 1);

            QTRY_VERIFY_WITH_TIMEOUT(!reloaded.isEmpty(), 15000);
            QVERIFY(waitIdle());
            shot(QStringLiteral("login_home_reloaded_at_end_%1").arg(round));
            QCOMPARE(onScreen(), before);
            QCOMPARE(list->contentOffset().y(), list->maximumOffset().y());
            QCOMPARE(list->contentFrame(footer).top(), list->contentSize().height());
            QVERIFY(footer->isVisible());
            QCOMPARE(footer->geometry().bottom() + 1, list->height());
        }
    }
};

QTEST_MAIN(TestLoginRoads)
#include "tst_loginroads.moc"
