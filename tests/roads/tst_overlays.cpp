// Alerts and waits as a user meets them on the roads: the version offer that
// comes while the launch advert shows is still in front when the tab bar
// comes; the circles' unfollow alert keeps the keys and the wheel from the
// pager behind it and unfollows the author it asked about; the spinner of
// a broadcast being made or a comment being sent is left with Esc or back,
// the request ends unanswered, and the form or the sheet is as before.

#include "roadfixture.h"
#include "support/listwaits.h"
#include "support/waits.h"

#include "community/circles/qsncircleheaderview.h"
#include "community/circles/qsncirclescrollcontentviewcontroller.h"
#include "community/circles/qsncirclescrollview.h"
#include "community/circles/qsncircleviewcontroller.h"
#include "pageparts/rows/qsnauthorcell.h"
#include "ui/rowkit.h"
#include "platform/base/clock.h"
#include "platform/views/appwindow.h"
#include "platform/views/page.h"
#include "platform/views/scrollview.h"
#include "platform/views/tableview.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/imageview.h"
#include "platform/widgets/progresshud.h"
#include "platform/base/userdefaults.h"
#include "shell/qsnadvertiseview.h"
#include "shell/qsnfeacholddata.h"
#include "shell/timerview.h"
#include "shell/qsntabbarcontroller.h"
#include "ui/trkinputview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using qh::ProgressHud;

namespace {
const QString kVersionRoute = QStringLiteral("/api/home/version");
const QString kOffer = QStringLiteral("新版本：阅读更流畅");
const QString kCreate = QStringLiteral("LVB&a=create");
const QString kPost = QStringLiteral("Comment&a=post");
} // namespace

class TestOverlayRoads : public QObject, private qh::test::RoadFixture
{
    Q_OBJECT

    // The alert whose message the user reads now: in the app's window, in
    // sight and what Qt finds where it stands.
    qh::AlertView *alertSaying(const QString &text) const
    {
        for (qh::AlertView *alert : qh::AlertView::visibleAlerts()) {
            QWidget *message = alert->widget() ? alert->widget()->findChild<QWidget *>(QStringLiteral("message")) : nullptr;
            if (message && alert->message() == text && message->window() == static_cast<QWidget *>(window())
                && qh::test::inSight(message) && window()->childAt(centreOf(message)) == message)
                return alert;
        }
        return nullptr;
    }

    // The launch advert's picture once it shows.
    QWidget *advertPicture()
    {
        QWidget *picture = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (QSNAdvertiseView *view : window()->findChildren<QSNAdvertiseView *>()) {
                    auto *image = view->advertiseImageView();
                    if (view->isVisible() && image && image->isVisible() && !image->image().isNull())
                        picture = image;
                }
                return picture != nullptr;
            },
            20000);
        return picture;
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
        if (!more || !tap(more) || !waitForPage(QStringLiteral("QSNCircleViewController")))
            return nullptr;
        auto *circles = qobject_cast<QSNCircleViewController *>(topPage());
        const bool built = circles && QTest::qWaitFor([circles] { return circles->circleScrollView(); }, 15000);
        return built && waitIdle() ? circles : nullptr;
    }

    int requestsFor(const QString &route, const QString &uid)
    {
        int n = 0;
        for (const auto &r : server().requests(route))
            n += r.form.value(QStringLiteral("uid")) == uid ? 1 : 0;
        return n;
    }

    // The spinner that shows now says `text` (empty: any).
    bool waiting() const { return ProgressHud::currentKind(window()) == ProgressHud::Kind::Spinner; }

private Q_SLOTS:
    void initTestCase() { QVERIFY(prepare()); }
    void cleanup()
    {
        endRun();
        server().reset();
    }
    void cleanupTestCase() { shutDown(); }

    // The version offer arrives while the launch advert shows; the advert
    // closes by itself and the tab bar comes: the offer is still in front,
    // and Esc answers it.
    void versionOfferOverTheAdvertStaysInFront()
    {
        const QJsonObject ios{{QStringLiteral("version"), QStringLiteral("99.0.0")},
                              {QStringLiteral("desc"), kOffer},
                              {QStringLiteral("url"), QStringLiteral("http://127.0.0.1/download.html")},
                              {QStringLiteral("showOauth2"), 1}};
        const QJsonObject reply{{QStringLiteral("code"), 0},
                                {QStringLiteral("data"), QJsonObject{{QStringLiteral("ios"), ios}}}};
        server().setReply(kVersionRoute, QJsonDocument(reply).toJson(QJsonDocument::Compact));
        server().setFault(kVersionRoute, qh::dev::Fault::hold());
        const QString base = server().baseUrl();
        server().setReply(
            QStringLiteral("Adv&a=startup"),
            QStringLiteral(R"({"errcode":0,"errmsg":"成功","nextreq":3600,"ads":[{"id":"7","docid":"","title":"地铁三号线开通",)"
                           R"("link":"","imgurl":"%1static/images/ad_l.png","mimgurl":"%1static/images/ad_m.png",)"
                           R"("simgurl":"%1static/images/ad_s.png","show_num":"3","style":"1","show_time":5,)"
                           R"("expired_time":1893456000,"menushare":1,"nativepay":0,"jsbridge":1}]})")
                .arg(base)
                .toUtf8());
        // No offer has been made yet (an earlier start of this run may
        // have made one).
        qh::UserDefaults::standard()->remove(QSNFeachOldData::kShowUpdateVersionTimeKey);
        QVERIFY(launch(true));
        QVERIFY(activate());
        QVERIFY(advertPicture());
        // The advert's time stands still until the offer is in.
        qh::Clock *clock = qh::Clock::instance();
        const auto clockRuns = qScopeGuard([clock] { clock->setManual(false); });
        clock->setManual(true);
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(kVersionRoute).size(), 1, 20000);
        QCOMPARE(server().releaseHeld(kVersionRoute), 1);
        QTRY_VERIFY_WITH_TIMEOUT(alertSaying(kOffer), 20000);
        QVERIFY(window()->rootPage() != tabs());
        shot(QStringLiteral("overlays_offer_over_advert"));

        clock->advance(10000);
        clock->setManual(false);
        QTRY_VERIFY_WITH_TIMEOUT(window()->rootPage() == tabs(), 30000);
        QVERIFY(waitForPage(QStringLiteral("QSNFoundViewController"), 30000));
        qh::AlertView *offer = alertSaying(kOffer);
        QVERIFY2(offer, "the offer lies under the tab bar");
        QVERIFY(offer->widget()->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == offer->widget());
        shot(QStringLiteral("overlays_offer_over_tabs"));
        press(Qt::Key_Escape);
        QVERIFY(qh::AlertView::visibleAlerts().isEmpty());
        QCOMPARE(qh::AlertView::lastRecord().answer, 0);
    }

    // With the unfollow alert open on the circles page, Right and the wheel
    // turned sideways over the pager reach nothing behind it, and "确定"
    // sends the unfollow of the author the alert named.
    void unfollowAlertKeepsThePagerAndSends()
    {
        QVERIFY(launch());
        QVERIFY(activate());
        home();
        QVERIFY(logIn());
        QSNCircleViewController *circles = openCircles();
        QVERIFY(circles);
        QSNCircleScrollView *slides = circles->circleScrollView();
        QVERIFY(slides);
        QSNCircleHeaderView *strip = slides->slideTitleView();
        qh::ScrollView *pager = slides->mainScrollview();
        QVERIFY(strip->bntArray().size() > 2);
        QVERIFY(tap(strip->bntArray().at(2)));
        const qreal w = pager->width();
        QTRY_COMPARE_WITH_TIMEOUT(pager->contentOffset().x(), 2 * w, 10000);
        QVERIFY(waitIdle());
        QSNCircleScrollContentViewController *column = slides->visibleCellForIndex(2);
        QVERIFY(column && column->tableView());
        qh::TableView *list = column->tableView();
        QVERIFY(rowCount(list) > 0);
        QVERIFY(qh::test::listSettled(list, window()));
        const auto authorCell = [list](int row) { return qobject_cast<QSNAuthorCell *>(list->cellForRow({0, row})); };
        QVERIFY(authorCell(0) && authorCell(0)->result());
        const QString uid = authorCell(0)->result()->uid();
        if (!authorCell(0)->result()->followed()) {
            QVERIFY(tap(authorCell(0)->followButton));
            QTRY_COMPARE_WITH_TIMEOUT(requestsFor(QStringLiteral("Zone&a=follow"), uid), 1, 15000);
            QTRY_VERIFY_WITH_TIMEOUT(authorCell(0) && authorCell(0)->result() && authorCell(0)->result()->followed(), 15000);
            QVERIFY(waitIdle());
        }

        // Asked, then keys and the wheel as the user gives them.
        QVERIFY(tap(authorCell(0)->followButton));
        QTRY_VERIFY_WITH_TIMEOUT(findButton(QStringLiteral("确定")), 15000);
        QVERIFY(qh::AlertView::lastRecord().message.startsWith(QStringLiteral("确定不再关注")));
        QSignalSpy moved(pager, &qh::ScrollView::contentOffsetChanged);
        press(Qt::Key_Right);
        wheelAt(pager->mapTo(window(), pager->rect().center()), -2, Qt::Horizontal);
        shot(QStringLiteral("overlays_unfollow_alert_over_circles"));
        QVERIFY(tap(findButton(QStringLiteral("确定"))));
        QTRY_COMPARE_WITH_TIMEOUT(requestsFor(QStringLiteral("Zone&a=unfollow"), uid), 1, 15000);
        QVERIFY(waitIdle());
        QCOMPARE(moved.count(), 0);
        QCOMPARE(pager->contentOffset().x(), 2 * w);
    }

    // A broadcast being made waits on a reply that does not come: Esc
    // leaves the wait, and the form keeps its title and takes the next tap;
    // the held reply, sent later, says nothing to the user.
    void startLiveWaitIsLeftWithEsc()
    {
        QVERIFY(launch());
        QVERIFY(activate());
        home();
        QVERIFY(logIn());
        QVERIFY(tapTab(QStringLiteral("我的")));
        QVERIFY(waitForPage(QStringLiteral("QSNMyViewController")));
        QVERIFY(tapText(QStringLiteral("直播"), 15000, true));
        QVERIFY(waitForPage(QStringLiteral("QSNStartLiveViewController")));
        QVERIFY(tapText(QStringLiteral("给直播写个标题吧")));
        type(QStringLiteral("夜市直播"));
        auto *title = qobject_cast<QLineEdit *>(findField(QStringLiteral("夜市直播")));
        QVERIFY(title);
        server().setFault(kCreate, qh::dev::Fault::hold());
        QVERIFY(tap(findButton(QStringLiteral("开始直播"))));
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(kCreate).size(), 1, 15000);
        QVERIFY(waiting());
        shot(QStringLiteral("overlays_live_create_waits"));

        press(Qt::Key_Escape);
        QVERIFY(!ProgressHud::isVisibleNow(window()));
        QCOMPARE(topClass(), QStringLiteral("QSNStartLiveViewController"));
        QCOMPARE(title->text(), QStringLiteral("夜市直播"));
        shot(QStringLiteral("overlays_live_create_left"));

        // The held reply goes out to the attempt the user left (whose
        // channel is stopped); the next tap is taken, and only its answer is
        // heard.
        server().setFault(kCreate, qh::dev::Fault::errorCode(1, QStringLiteral("创建失败")));
        // Read: the channel it made is stopped. (A tap while it was still
        // out would wait for it rather than make a second channel.)
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(QStringLiteral("LVB&a=stop")).size(), 1, 15000);
        const int before = messagesShown();
        QVERIFY(tap(findButton(QStringLiteral("开始直播"))));
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(kCreate).size(), 2, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(messagesShown() > before && !waiting(), 15000);
        QVERIFY(waitIdle());
        QCOMPARE(messagesShown(), before + 1);
        QCOMPARE(messageTexts().count(QStringLiteral("直播创建失败，请稍后再试")), 1);
        QCOMPARE(title->text(), QStringLiteral("夜市直播"));
    }

    // "评论发表中" waits on a reply that does not come: back (Alt+Left)
    // leaves it, and the sheet is back with the words; the service took the
    // post all the same, and when its answer comes the sheet closes and the
    // comment is taken once.
    void commentWaitIsLeftWithBack()
    {
        QVERIFY(launch());
        QVERIFY(activate());
        home();
        QVERIFY(logIn());
        QVERIFY(openArticle(QStringLiteral("周末去哪儿:城郊五条徒步路线推荐")));
        QVERIFY(tapText(QStringLiteral("写评论")));
        QWidget *send = nullptr;
        auto risen = [&] {
            send = findButton(QStringLiteral("发送"));
            return send && window()->rect().contains(QRect(send->mapTo(window(), QPoint(0, 0)), send->size()));
        };
        TRKInputView *sheet = TRKInputView::shareView();
        QTRY_VERIFY_WITH_TIMEOUT(risen() && sheet->inputTextView()->hasFocus(), 30000);
        type(QStringLiteral("说得好"));
        QTRY_VERIFY_WITH_TIMEOUT(send->isEnabled() && risen(), 30000);
        server().setFault(kPost, qh::dev::Fault::hold());
        QVERIFY(tap(send));
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(kPost).size(), 1, 15000);
        QVERIFY(waiting());
        QCOMPARE(ProgressHud::lastMessage(), QStringLiteral("评论发表中"));

        press(Qt::Key_Left, Qt::AltModifier);
        QVERIFY(!ProgressHud::isVisibleNow(window()));
        QCOMPARE(topClass(), QStringLiteral("QSNTextContentsViewController"));
        QVERIFY(sheet->isOpen());
        QCOMPARE(sheet->inputTextView()->toPlainText(), QStringLiteral("说得好"));
        QTRY_VERIFY_WITH_TIMEOUT(risen() && send->isEnabled() && sheet->inputTextView()->hasFocus(), 30000);
        shot(QStringLiteral("overlays_comment_left"));

        // The held reply goes to the post that was left, which is still
        // read: the sheet with its words closes, and nothing goes twice.
        server().setFault(kPost, qh::dev::Fault());
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isOpen() && messageTexts().contains(QStringLiteral("评论成功")), 15000);
        QVERIFY(waitIdle());
        QCOMPARE(messageTexts().count(QStringLiteral("评论成功")), 1);
        QCOMPARE(server().requests(kPost).size(), 1);
    }
};

QTEST_MAIN(TestOverlayRoads)
#include "tst_overlays.moc"
