// What an alert says often comes from outside: the version reply's "desc",
// a notification's title, a page's alert() and a nickname in the unfollow
// question. Each source is driven with 100,000 characters; while the alert
// shows, turns of the event loop repaint the window and ask the alert its
// height, and what the alert's texts laid out over those turns is counted:
// at most the labels' cap, once per width, however many turns pass. Never
// measured by time.

#include "core/qsndefaultresult.h"
#include "pageparts/rows/qsnauthorcell.h"
#include "pageparts/web/qsnwebpanels.h"
#include "platform/kits/phoneapplication.h"
#include "platform/views/appwindow.h"
#include "platform/views/page.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/label.h"
#include "platform/widgets/webpage.h"
#include "platform/widgets/webview.h"
#include "shell/qsnconfigusenotification.h"
#include "shell/qsnfeacholddata.h"
#include "shell/shelltestfixture.h"
#include "support/testsupport.h"
#include "ui/rowkit.h"

#include <QAbstractButton>
#include <QJsonDocument>
#include <QJsonObject>
#include <QImage>
#include <QTest>

#include <memory>

namespace {

constexpr int kTurns = 40;
const QString kLong(100000, QLatin1Char('a'));

} // namespace

class TestAlertCap : public QObject, private qh::test::ShellTestFixture
{
    Q_OBJECT

    std::unique_ptr<qh::AppWindow> m_window;

    // The alert that shows now, once one does.
    static qh::AlertView *shownAlert()
    {
        const QList<qh::AlertView *> alerts = qh::AlertView::visibleAlerts();
        return alerts.isEmpty() ? nullptr : alerts.constLast();
    }

    // Characters laid out over the turns of the event loop while `alert`
    // shows: every turn repaints the window, and every other one also asks
    // the panel its height at one of two widths.
    static qint64 laidOutOverTurns(qh::AlertView *alert, QWidget *window)
    {
        auto *panel = alert->widget()->findChild<QWidget *>(QStringLiteral("qhAlertPanel"));
        if (!panel)
            return -1;
        const qint64 before = qh::AlertView::laidOutCharacters();
        for (int turn = 0; turn < kTurns; ++turn) {
            window->update();
            alert->widget()->update();
            QCoreApplication::processEvents();
            (void)window->grab();
            if (turn % 2 == 1)
                (void)panel->heightForWidth(turn % 4 == 1 ? 200 : 230);
        }
        return qh::AlertView::laidOutCharacters() - before;
    }

    // What must hold for every source: the alert lays out no more than the
    // cap for each of its texts at each width it was asked about, and its
    // buttons stay inside the window.
    void checkAlert(const QString &screen)
    {
        QTRY_VERIFY_WITH_TIMEOUT(shownAlert(), 15000);
        qh::AlertView *alert = shownAlert();
        const qint64 laidOut = laidOutOverTurns(alert, m_window.get());
        QVERIFY(laidOut >= 0);
        // Two texts at most, each laid out for its height at the panel's
        // own width and the two asked, and once to paint: a few times the
        // cap, however many turns (laid out every turn, even capped texts
        // come to many times that).
        QVERIFY2(laidOut <= 2 * 4 * qh::kLabelTextCap, qPrintable(QString::number(laidOut)));
        for (auto *button : alert->widget()->findChildren<QAbstractButton *>()) {
            const QRect inWindow(button->mapTo(m_window.get(), QPoint(0, 0)), button->size());
            QVERIFY2(m_window->rect().contains(inWindow), qPrintable(button->text()));
        }
        // A text cut by the panel ends on a whole line: nothing is drawn in
        // the last rows of the text's box, where half a line would show.
        for (const char *name : {"title", "message"}) {
            auto *text = alert->widget()->findChild<QWidget *>(QLatin1String(name));
            if (!text || text->heightForWidth(text->width()) <= text->height())
                continue;
            const QImage drawn
                = m_window->grab(QRect(text->mapTo(m_window.get(), QPoint(0, 0)), text->size())).toImage();
            const int rows = qMax(1, int(drawn.height() / text->height()) * 3);
            for (int y = drawn.height() - rows; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x)
                    QVERIFY2(qGray(drawn.pixel(x, y)) > 160,
                             qPrintable(QStringLiteral("%1 is cut through a line at (%2, %3)").arg(name).arg(x).arg(y)));
        }
        qh::test::saveScreen(m_window.get(), screen);
        // It is still answered as ever.
        QVERIFY(alert->pressButton(0));
        QVERIFY(qh::AlertView::visibleAlerts().isEmpty());
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(startServer()); }
    void cleanupTestCase() { stopServer(); }
    void init()
    {
        beginTest();
        m_window = std::make_unique<qh::AppWindow>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup()
    {
        for (qh::AlertView *alert : qh::AlertView::visibleAlerts())
            alert->dismiss();
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        endTest();
    }

    void versionReplyDescription()
    {
        const QJsonObject ios{{QStringLiteral("version"), QStringLiteral("99.0.0")},
                              {QStringLiteral("desc"), kLong},
                              {QStringLiteral("url"), QStringLiteral("https://example.invalid/app")},
                              {QStringLiteral("showOauth2"), 1}};
        const QJsonObject reply{{QStringLiteral("code"), 0},
                                {QStringLiteral("message"), QStringLiteral("成功")},
                                {QStringLiteral("data"), QJsonObject{{QStringLiteral("ios"), ios}}}};
        server().setReply(QStringLiteral("/api/home/version"), QJsonDocument(reply).toJson());
        QSNFeachOldData::oldDataManager()->versionUpdate();
        checkAlert(QStringLiteral("alert_long_version_desc"));
    }

    void notificationTitle()
    {
        QSNConfiguseNotification::notificationManager()->notificationMessagerWithApplication(
            qh::PhoneApplication::sharedApplication(),
            {{QStringLiteral("title"), kLong}, {QStringLiteral("summary"), kLong}, {QStringLiteral("docid"), QStringLiteral("123")}});
        checkAlert(QStringLiteral("alert_long_notification"));
    }

    void pageAlert()
    {
        auto *web = new qh::WebView(m_window.get());
        QSNWebPanels::install(web);
        web->webPage()->javaScriptAlert(kLong);
        checkAlert(QStringLiteral("alert_long_page"));
    }

    void unfollowNickname()
    {
        auto record = QSharedPointer<QSNDefaultResult>::create();
        record->setNickname(kLong);
        record->setFollowed(true);
        auto *cell = new QSNAuthorCell;
        cell->setParent(m_window.get());
        cell->setGeometry(0, 100, 375, 80);
        cell->setCell(record);
        cell->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTest::mouseClick(cell->followButton, Qt::LeftButton);
        checkAlert(QStringLiteral("alert_long_unfollow"));
    }
};

QTEST_MAIN(TestAlertCap)
#include "tst_alertcap.moc"
