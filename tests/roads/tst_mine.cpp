// Roads from the "我的" tab: logging in, each menu row, the personal
// settings behind the user's card, the settings and their rows, and the
// private messages.

#include "roadfixture.h"

#include "core/appuserinformation.h"
#include "platform/views/page.h"
#include "platform/views/tableview.h"
#include "platform/widgets/alertview.h"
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
};

QTEST_MAIN(TestMineRoads)
#include "tst_mine.moc"
