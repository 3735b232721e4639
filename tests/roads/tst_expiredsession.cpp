// A session the service no longer knows: the user is told once, offered
// the login, and the page that asked loads again after it.

#include "roadfixture.h"

#include "core/appuserinformation.h"
#include "platform/views/appwindow.h"
#include "platform/views/page.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/progresshud.h"
#include "platform/widgets/webview.h"
#include "support/webwaits.h"

#include <QTest>

namespace {
const QString kNotice = QStringLiteral("登录已失效，请重新登录");
} // namespace

class ExpiredSession : public qh::test::RoadTest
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

private Q_SLOTS:
    // The service forgot the session (it started afresh): the page the
    // user opens next gets "请先登录". One notice says so and offers the
    // login; after it the page asks again, with the new session.
    void forgottenSessionIsToldOnceAndThePageReloadsAfterTheLogin_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("route");
        QTest::newRow("钱包") << "钱包" << "QSNMyPurseViewController" << "Wallet&a=index";
        QTest::newRow("收藏") << "收藏" << "QSHistoryAndCollectionViewController" << "Favor&a=lists";
        QTest::newRow("私信") << "" << "QSMessagerListViewController" << "SingleChat&a=msgList";
    }
    void forgottenSessionIsToldOnceAndThePageReloadsAfterTheLogin()
    {
        QFETCH(QString, row);
        QFETCH(QString, page);
        QFETCH(QString, route);
        QVERIFY(activate());
        QVERIFY(logIn());
        QTRY_VERIFY_WITH_TIMEOUT(findNamed(QStringLiteral("messageButton")), 15000);
        QVERIFY(waitIdle());
        QTRY_VERIFY_WITH_TIMEOUT(!qh::ProgressHud::isVisibleNow(window()), 15000);
        const QString stale = AppUserInformation::shareUserInformation()->GetToken();
        QVERIFY(!stale.isEmpty());
        const int alertsBefore = qh::AlertView::shownCount();

        server().reset(); // the service's sessions are gone
        if (row.isEmpty()) {
            QWidget *messages = findNamed(QStringLiteral("messageButton"));
            QVERIFY(messages && tap(messages));
        } else {
            QWidget *entry = scrollTo(row, 40, false, true);
            QVERIFY(entry && tap(entry));
        }
        QVERIFY(inFront(page));
        QTRY_VERIFY_WITH_TIMEOUT(askedWith(route, stale) > 0, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(notice(), 15000);
        // Told once, however many replies said so; the dead session is
        // dropped.
        QVERIFY(waitIdle());
        shot(QStringLiteral("expired_notice_%1").arg(route.section(QLatin1Char('='), -1)));
        QCOMPARE(qh::AlertView::shownCount(), alertsBefore + 1);
        QVERIFY(!AppUserInformation::isLogin());

        QVERIFY(tap(findButton(QStringLiteral("登录"))));
        QVERIFY(inFront(QStringLiteral("QSLoginaViewController")));
        QVERIFY(tapText(QStringLiteral("请输入手机号码")));
        type(QStringLiteral("13800000000"));
        QVERIFY(tapText(QStringLiteral("请输入密码")));
        type(QStringLiteral("123456"));
        QVERIFY(tap(findButton(QStringLiteral("登录"))));
        QTRY_VERIFY_WITH_TIMEOUT(AppUserInformation::isLogin(), 15000);
        const QString fresh = AppUserInformation::shareUserInformation()->GetToken();
        QVERIFY(!fresh.isEmpty() && fresh != stale);
        // The page that asked is in front again and asks with the new session.
        QVERIFY(inFront(page));
        QTRY_VERIFY_WITH_TIMEOUT(askedWith(route, fresh) > 0, 15000);
        QVERIFY(waitIdle());
        if (page == QLatin1String("QSNMyPurseViewController")) {
            // The wallet is a web page the reply names: it shows now.
            qh::WebView *web = waitForWeb();
            QVERIFY2(web, "the wallet shows no web page");
            QVERIFY2(web->url().path().startsWith(QStringLiteral("/wallet")), qPrintable(web->url().toString()));
            QVERIFY(qh::test::pagePainted(web));
        }
        QCOMPARE(qh::AlertView::shownCount(), alertsBefore + 1);
        shot(QStringLiteral("expired_reloaded_%1").arg(route.section(QLatin1Char('='), -1)));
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
};

QTEST_MAIN(ExpiredSession)
#include "tst_expiredsession.moc"
