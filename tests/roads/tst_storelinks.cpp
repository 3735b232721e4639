// The two links to the phone's app store, taken as a user takes them: the
// version offer at start-up ("去App Store下载") and "我的" → settings →
// "给我们好评". A desktop has no store to open them in: each says so, as
// the other links out of the app do.

#include "roadfixture.h"
#include "support/waits.h"

#include "platform/base/userdefaults.h"
#include "platform/kits/phoneapplication.h"
#include "platform/views/appwindow.h"
#include "platform/views/page.h"
#include "platform/widgets/alertview.h"
#include "shell/qsnfeacholddata.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

class TestStoreLinkRoads : public QObject, private qh::test::RoadFixture
{
    Q_OBJECT

    static constexpr auto kDownload = "http://127.0.0.1/download.html";

    // The alert whose message the user reads now: its message is in the
    // app's window, in sight and on top where it stands.
    qh::AlertView *alertSaying(const QString &text) const
    {
        for (qh::AlertView *alert : qh::AlertView::visibleAlerts()) {
            QWidget *message = alert->widget() ? alert->widget()->findChild<QWidget *>(QStringLiteral("message")) : nullptr;
            if (message && alert->message() == text && message->window() == static_cast<QWidget *>(window()) && qh::test::inSight(message)
                && window()->childAt(centreOf(message)) == message)
                return alert;
        }
        return nullptr;
    }
    bool waitForAlertSaying(const QString &text)
    {
        return QTest::qWaitFor([&] { return alertSaying(text) != nullptr; }, 30000);
    }

    // Taps the alert's "知道了" and waits until no alert is left.
    bool acknowledge()
    {
        if (!tapText(QStringLiteral("知道了"), 15000, true))
            return false;
        return QTest::qWaitFor([] { return qh::AlertView::visibleAlerts().isEmpty(); }, 15000);
    }

    // The service offers a newer version than the app's.
    void offerNewerVersion()
    {
        const QJsonObject ios{{QStringLiteral("version"), QStringLiteral("99.0.0")},
                              {QStringLiteral("desc"), QStringLiteral("新版本：阅读更流畅")},
                              {QStringLiteral("url"), QLatin1String(kDownload)},
                              {QStringLiteral("showOauth2"), 1}};
        const QJsonObject reply{{QStringLiteral("code"), 0},
                                {QStringLiteral("data"), QJsonObject{{QStringLiteral("ios"), ios}}}};
        server().setReply(QStringLiteral("/api/home/version"), QJsonDocument(reply).toJson(QJsonDocument::Compact));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(prepare());
        offerNewerVersion();
        QVERIFY(launch());
        // The start's offer is put aside as a user does, so that no test
        // function meets one it did not ask for.
        QVERIFY(waitForAlertSaying(QStringLiteral("新版本：阅读更流畅")));
        QVERIFY(tapText(QStringLiteral("取消"), 15000, true));
        QVERIFY(QTest::qWaitFor([] { return qh::AlertView::visibleAlerts().isEmpty(); }, 15000));
    }
    void cleanupTestCase() { shutDown(); }

    // The offer comes with a start on a day without one seen yet; its
    // download button says why nothing opens.
    void versionOfferSaysNoStoreOpens()
    {
        endRun();
        offerNewerVersion();
        qh::UserDefaults::standard()->remove(QSNFeachOldData::kShowUpdateVersionTimeKey);
        QVERIFY(launch());
        QVERIFY(waitForAlertSaying(QStringLiteral("新版本：阅读更流畅")));
        shot(QStringLiteral("storelinks_version_offer"));
        const qsizetype tried = qh::PhoneApplication::sharedApplication()->openedURLs().size();
        QVERIFY(tapText(QStringLiteral("去App Store下载"), 15000, true));
        QVERIFY(waitForAlertSaying(QStringLiteral("这台电脑上没有手机的 App Store，无法打开下载页面。请在手机上下载新版本。")));
        QVERIFY(QTest::qWaitFor([&] { return !alertSaying(QStringLiteral("新版本：阅读更流畅")); }, 15000));
        // It was tried, and it is the outcome of that try that the user reads.
        QCOMPARE(qh::PhoneApplication::sharedApplication()->openedURLs().value(tried), QUrl(QLatin1String(kDownload)));
        shot(QStringLiteral("storelinks_version_no_store"));
        QVERIFY(acknowledge());
    }

    void rateUsSaysNoStoreOpens()
    {
        home();
        QVERIFY(openSettings());
        const qsizetype tried = qh::PhoneApplication::sharedApplication()->openedURLs().size();
        QVERIFY(tapText(QStringLiteral("给我们好评"), 15000, true));
        QVERIFY(waitForAlertSaying(QStringLiteral("这台电脑上没有手机的 App Store，无法打开青禾的评分页面。")));
        QCOMPARE(qh::PhoneApplication::sharedApplication()->openedURLs().size(), tried + 1);
        shot(QStringLiteral("storelinks_rate_no_store"));
        QVERIFY(acknowledge());
        QCOMPARE(topClass(), QStringLiteral("QSSetViewController"));
    }
};

QTEST_MAIN(TestStoreLinkRoads)
#include "tst_storelinks.moc"
