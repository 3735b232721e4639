// Roads from the "我的" tab: logging in, each menu row, the personal
// settings behind the user's card, the settings and their rows, the
// private messages, and the tab once the session has ended.

#include "roadfixture.h"

#include "account/usercentre/qsnmyviewcontroller.h"
#include "core/appuserinformation.h"
#include "support/replywaits.h"
#include "platform/views/page.h"
#include "platform/views/tableview.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/progresshud.h"
#include "platform/widgets/webview.h"

#include <QTest>

class TestMineRoads : public qh::test::RoadTest
{
    Q_OBJECT

    // Taps the menu row that shows `text` and checks the page it opens; a
    // page that shows a web page (`webPath`) is shot once that has loaded.
    void openRow(const QString &text, const QString &pageClass, const QString &shotName,
                 const QString &webPath = {})
    {
        // Exactly: "钱包" is also inside the "我的钱包" row the service adds.
        QWidget *row = scrollTo(text, 40, false, true);
        QVERIFY2(row, qPrintable(text));
        QVERIFY(tap(row));
        QVERIFY2(waitForPage(pageClass), qPrintable(topClass()));
        QVERIFY(waitIdle(60000));
        if (!webPath.isEmpty()) {
            qh::WebView *web = waitForWeb();
            QVERIFY2(web, "the page shows no web page");
            QVERIFY2(web->url().path().startsWith(webPath), qPrintable(web->url().toString()));
        }
        shot(shotName);
        QVERIFY(tapBack());
        QVERIFY(waitForPage(QStringLiteral("QSNMyViewController")));
        QVERIFY(waitIdle());
    }

    // The menu "我的" shows now: each row's title, section by section.
    QStringList menu() const
    {
        QStringList rows;
        auto *mine = qobject_cast<QSNMyViewController *>(topPage());
        if (!mine)
            return {QStringLiteral("not on 我的: ") + topClass()};
        for (const QVariantList &section : mine->setTexts()) {
            QStringList titles;
            for (const QVariant &row : section)
                titles << (row.typeId() == QMetaType::QString ? row.toString() : QStringLiteral("(the service's row)"));
            rows << titles.join(QLatin1Char(','));
        }
        return rows;
    }

    qh::AlertView *sessionNotice() const
    {
        for (qh::AlertView *alert : qh::AlertView::visibleAlerts()) {
            if (alert->message() == QStringLiteral("登录已失效，请重新登录"))
                return alert;
        }
        return nullptr;
    }

private Q_SLOTS:
    void logInFromMine()
    {
        QVERIFY(tapTab(QStringLiteral("我的")));
        QVERIFY(waitForPage(QStringLiteral("QSNMyViewController")));
        QVERIFY(waitFor(QStringLiteral("立即登录")));
        shot(QStringLiteral("mine_logged_out"));
        QVERIFY(tapText(QStringLiteral("立即登录")));
        QVERIFY(waitForPage(QStringLiteral("QSLoginaViewController")));
        shot(QStringLiteral("mine_login_page"));
        home();
        QVERIFY(logIn());
        QVERIFY(!find(QStringLiteral("立即登录")));
        QVERIFY(waitFor(QStringLiteral("收藏"), 15000, true));
        shot(QStringLiteral("mine_logged_in"));
    }

    void wrongPasswordSaysSo()
    {
        QVERIFY(tapTab(QStringLiteral("我的")));
        QVERIFY(tapText(QStringLiteral("立即登录")));
        QVERIFY(waitForPage(QStringLiteral("QSLoginaViewController")));
        QVERIFY(tapText(QStringLiteral("请输入手机号码")));
        type(QStringLiteral("13800000000"));
        QVERIFY(tapText(QStringLiteral("请输入密码")));
        type(QStringLiteral("000000"));
        QVERIFY(tap(findButton(QStringLiteral("登录"))));
        QTRY_VERIFY_WITH_TIMEOUT(messagesShown() > 0, 15000);
        QVERIFY(waitIdle());
        shot(QStringLiteral("mine_wrong_password"));
        QCOMPARE(topClass(), QStringLiteral("QSLoginaViewController"));
        QVERIFY(!AppUserInformation::isLogin());
        // What the user typed is still there.
        QVERIFY(findField(QStringLiteral("13800000000")));
    }

    void menuRowsOpenTheirPages()
    {
        QVERIFY(logIn());
        // The badge configuration's answer adds the message entry and a row
        // and moves the rows below: tap once they have settled.
        QTRY_VERIFY_WITH_TIMEOUT(findNamed(QStringLiteral("messageButton")), 15000);
        QVERIFY(waitIdle());
        openRow(QStringLiteral("钱包"), QStringLiteral("QSNMyPurseViewController"), QStringLiteral("mine_wallet"),
                QStringLiteral("/wallet"));
        openRow(QStringLiteral("收藏"), QStringLiteral("QSHistoryAndCollectionViewController"),
                QStringLiteral("mine_favourites"));
        openRow(QStringLiteral("历史"), QStringLiteral("QSHistoryAndCollectionViewController"),
                QStringLiteral("mine_history"));
        openRow(QStringLiteral("活动"), QStringLiteral("QSHistoryAndCollectionViewController"),
                QStringLiteral("mine_activities"));
        openRow(QStringLiteral("青禾活动"), QStringLiteral("QSNMessageViewController"),
                QStringLiteral("mine_extra_row"), QStringLiteral("/static"));
        openRow(QStringLiteral("反馈"), QStringLiteral("QSIdeaViewController"), QStringLiteral("mine_feedback"));
    }

    void cardOpensPersonalSettings()
    {
        QVERIFY(logIn());
        QWidget *arrow = findNamed(QStringLiteral("arrow"));
        QVERIFY(arrow);
        QVERIFY(tap(arrow));
        QVERIFY(waitForPage(QStringLiteral("QSPersonalSettingsViewController")));
        QVERIFY(waitIdle());
        shot(QStringLiteral("mine_personal_settings"));
        QVERIFY(tapBack());
        QVERIFY(waitForPage(QStringLiteral("QSNMyViewController")));
    }

    void settingsAndTheirRows()
    {
        QVERIFY(openSettings());
        shot(QStringLiteral("mine_settings"));

        QVERIFY(tapText(QStringLiteral("关于"), 15000, true));
        QVERIFY(waitForPage(QStringLiteral("QSAboutViewController")));
        QVERIFY(waitIdle());
        shot(QStringLiteral("mine_about"));
        QVERIFY(tapBack());
        QVERIFY(waitForPage(QStringLiteral("QSSetViewController")));

        QVERIFY(tapText(QStringLiteral("版权声明"), 15000, true));
        QVERIFY(waitForPage(QStringLiteral("QSBQViewController")));
        QVERIFY(waitIdle(60000));
        shot(QStringLiteral("mine_copyright"));
        QVERIFY(tapBack());
        QVERIFY(waitForPage(QStringLiteral("QSSetViewController")));

        const int before = messagesShown();
        QVERIFY(tapText(QStringLiteral("清除缓存"), 15000, true));
        QVERIFY(waitIdle());
        QTRY_VERIFY_WITH_TIMEOUT(messagesShown() > before, 10000);
        shot(QStringLiteral("mine_cache_cleared"));

        QVERIFY(tapBack());
        QVERIFY(waitForPage(QStringLiteral("QSNMyViewController")));
    }

    void privateMessagesCanBeReached()
    {
        QVERIFY(logIn());
        // The service has unread messages for this user: "我的" asks for the
        // badge configuration as it appears, and the entry shows.
        QVERIFY(openMessages());
        shot(QStringLiteral("mine_messages"));
        QVERIFY(tapBack());
    }

    // However the session ends ("退出登录", or "取消" on the notice that
    // the service no longer knows it), "我的" shows at once what it shows
    // at a logged-out start: the card's "立即登录" and the menu without
    // "直播", whose form a logged-out user could not use.
    void endedSessionLeavesTheLoggedOutMenu_data()
    {
        QTest::addColumn<bool>("byNotice");
        QTest::newRow("退出登录") << false;
        QTest::newRow("取消 on the notice") << true;
    }
    void endedSessionLeavesTheLoggedOutMenu()
    {
        QFETCH(bool, byNotice);
        QVERIFY(tapTab(QStringLiteral("我的")));
        QVERIFY(waitForPage(QStringLiteral("QSNMyViewController")));
        QVERIFY(waitFor(QStringLiteral("立即登录")));
        const QStringList loggedOut = menu();
        QVERIFY(!find(QStringLiteral("直播"), true));
        QVERIFY(logIn());
        QVERIFY(waitFor(QStringLiteral("直播"), 15000, true));
        QVERIFY(menu() != loggedOut);
        if (byNotice) {
            QVERIFY(tapTab(QStringLiteral("首页")));
            QVERIFY(waitForPage(QStringLiteral("QSNFoundViewController")));
            server().reset(); // the service's sessions are gone
            // Back on "我的", it asks for the user's menu.
            QVERIFY(tapTab(QStringLiteral("我的")));
            QVERIFY(waitForPage(QStringLiteral("QSNMyViewController")));
            QTRY_VERIFY_WITH_TIMEOUT(sessionNotice(), 15000);
            QVERIFY(tap(findButton(QStringLiteral("取消"))));
            QTRY_VERIFY_WITH_TIMEOUT(!sessionNotice(), 10000);
        } else {
            QWidget *arrow = findNamed(QStringLiteral("arrow"));
            QVERIFY(arrow && tap(arrow));
            QVERIFY(waitForPage(QStringLiteral("QSPersonalSettingsViewController")));
            QVERIFY(tapText(QStringLiteral("退出登录"), 15000, true));
            QVERIFY(waitForPage(QStringLiteral("QSNMyViewController")));
        }
        QVERIFY(!AppUserInformation::isLogin());
        QVERIFY(waitFor(QStringLiteral("立即登录")));
        QVERIFY(waitIdle());
        QVERIFY(qh::test::repliesHandled());
        QCOMPARE(menu(), loggedOut);
        QVERIFY(!find(QStringLiteral("直播"), true));
        shot(byNotice ? QStringLiteral("mine_after_notice_cancelled") : QStringLiteral("mine_after_log_off"));
    }

    // The service forgot the session while the start-live form is open:
    // "开始直播" is told by the session notice alone, not "直播创建失败".
    // After its "取消" the user is logged out on the form, and the next
    // "开始直播" offers the login, sending nothing, the title kept.
    void startLiveWithoutASessionOffersTheLogin()
    {
        QVERIFY(logIn());
        QVERIFY(tapText(QStringLiteral("直播"), 15000, true));
        QVERIFY(waitForPage(QStringLiteral("QSNStartLiveViewController")));
        QVERIFY(tapText(QStringLiteral("给直播写个标题吧")));
        type(QStringLiteral("夜市直播"));
        server().reset(); // the service's sessions are gone
        qh::ProgressHud::clearHistory();
        QVERIFY(tap(findButton(QStringLiteral("开始直播"))));
        QTRY_VERIFY_WITH_TIMEOUT(sessionNotice(), 15000);
        QVERIFY(qh::test::repliesHandled());
        shot(QStringLiteral("mine_start_live_session_forgotten"));
        QVERIFY(tap(findButton(QStringLiteral("取消"))));
        QTRY_VERIFY_WITH_TIMEOUT(!sessionNotice(), 10000);
        QVERIFY(!AppUserInformation::isLogin());
        QCOMPARE(topClass(), QStringLiteral("QSNStartLiveViewController"));
        QVERIFY(findField(QStringLiteral("夜市直播")));

        QVERIFY(tap(findButton(QStringLiteral("开始直播"))));
        QVERIFY(waitForPage(QStringLiteral("QSLoginaViewController")));
        QVERIFY(qh::test::repliesHandled());
        shot(QStringLiteral("mine_start_live_offers_login"));
        QCOMPARE(server().requests(QStringLiteral("LVB&a=create")).size(), 1);
        const QStringList told = messageTexts();
        for (const QString &text : told)
            QVERIFY2(!text.contains(QStringLiteral("直播创建失败")), qPrintable(text));
        // Back from the login, the form is as it was left.
        QVERIFY(tapBack());
        QVERIFY(waitForPage(QStringLiteral("QSNStartLiveViewController")));
        QVERIFY(findField(QStringLiteral("夜市直播")));
    }
};

QTEST_MAIN(TestMineRoads)
#include "tst_mine.moc"
