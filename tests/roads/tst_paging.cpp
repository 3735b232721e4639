// Paging as the user drives it, on the lists the tab bar leads to: one
// gesture (a flick, a turn of the wheel, a press of End, however long it
// is held) asks a failing page once, and a chat whose first page failed
// shows its newest messages on the next pull.

#include "roadfixture.h"
#include "shownrecords.h"

#include "community/messages/qsnmymessageviewcotroller.h"
#include "platform/views/appwindow.h"
#include "platform/views/page.h"
#include "platform/views/tableview.h"
#include "platform/widgets/progresshud.h"
#include "support/listwaits.h"
#include "support/replywaits.h"
#include "support/wheelinput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTest>
#include <QWindow>

class TestPagingRoads : public qh::test::RoadTest
{
    Q_OBJECT

    // Ten article rows, as the Following feed and an author's space list
    // them.
    static QJsonArray articles(const QString &title)
    {
        QJsonArray rows;
        for (int i = 0; i < 10; ++i)
            rows.append(QJsonObject{{QStringLiteral("flag"), QStringLiteral("doc")},
                                    {QStringLiteral("imgstyle"), 0},
                                    {QStringLiteral("docid"), QString::number(1001 + i)},
                                    {QStringLiteral("title"), title.arg(i + 1)},
                                    {QStringLiteral("summary"), QStringLiteral("摘要")},
                                    {QStringLiteral("uid"), QStringLiteral("20002")},
                                    {QStringLiteral("nickname"), QStringLiteral("城市观察员")},
                                    {QStringLiteral("followed"), 1},
                                    {QStringLiteral("ptime"), QStringLiteral("1700000000")}});
        return rows;
    }

    static QByteArray answer(const QJsonObject &body)
    {
        QJsonObject all = body;
        all.insert(QStringLiteral("errcode"), 0);
        all.insert(QStringLiteral("errmsg"), QStringLiteral("成功"));
        return QJsonDocument(all).toJson(QJsonDocument::Compact);
    }

    // The pages `route` was asked for from request `from` on.
    QStringList pagesAsked(const QString &route, qsizetype from)
    {
        QStringList pages;
        const auto all = server().requests(route);
        for (qsizetype i = from; i < all.size(); ++i)
            pages << all.at(i).form.value(QStringLiteral("page"));
        return pages;
    }

    // The list in front with its first page, refreshed by a tap on its tab
    // (the "first gesture after a refresh"), at rest; its route.
    qh::TableView *reach(const QString &where, QString &route)
    {
        if (where == QLatin1String("home")) {
            route = QStringLiteral("Discover&a=index");
            if (!tapTab(QStringLiteral("首页")) || !waitForPage(QStringLiteral("QSNFoundViewController")))
                return nullptr;
        } else if (where == QLatin1String("following")) {
            route = QStringLiteral("Subscribe&a=index");
            if (!logIn())
                return nullptr;
            server().setReply(route, answer({{QStringLiteral("subnum"), 1},
                                             {QStringLiteral("data"), articles(QStringLiteral("关注的文章 %1"))}}));
            if (!tapTab(QStringLiteral("关注")) || !waitForPage(QStringLiteral("QSNHomeViewController"))
                || !waitFor(QStringLiteral("关注的文章 1")))
                return nullptr;
        } else {
            // An author's space, from its row on "首页"; the older load-more
            // footer, which asks as soon as the end comes near.
            route = QStringLiteral("Zone&a=space");
            const QJsonObject author{{QStringLiteral("uid"), QStringLiteral("20002")},
                                     {QStringLiteral("nickname"), QStringLiteral("城市观察员")},
                                     {QStringLiteral("docnum"), 25}};
            server().setReply(route, answer({{QStringLiteral("data"),
                                              QJsonObject{{QStringLiteral("author"), author},
                                                          {QStringLiteral("docs"), articles(QStringLiteral("观察笔记 %1"))},
                                                          {QStringLiteral("docnum"), 25}}}}));
            if (!tapTab(QStringLiteral("首页")) || !waitForPage(QStringLiteral("QSNFoundViewController"))
                || !tapText(QStringLiteral("城市观察员")) || !waitForPage(QStringLiteral("QSNSpaceViewController"))
                || !waitFor(QStringLiteral("观察笔记 1")))
                return nullptr;
        }
        if (!waitIdle() || tables().isEmpty())
            return nullptr;
        if (where != QLatin1String("space")) {
            const qsizetype asked = server().requests(route).size();
            // A tap on the tab in front refreshes its list.
            if (!tapTab(where == QLatin1String("home") ? QStringLiteral("首页") : QStringLiteral("关注"))
                || !QTest::qWaitFor([&] { return server().requests(route).size() > asked; }, 20000))
                return nullptr;
        }
        qh::TableView *list = tables().first();
        return qh::test::listSettled(list) && waitIdle() ? list : nullptr;
    }

    // A key held down as a keyboard sends it: the press, then `repeats`
    // auto-repeated presses (each after the release X sends with it), then
    // the release. Before every repeat what the last one set off has been
    // answered and the list has come to rest, so each repeat may ask.
    bool holdKey(qh::TableView *list, int key, int repeats)
    {
        QWindow *handle = window()->windowHandle();
        qt_handleKeyEvent(handle, QEvent::KeyPress, key, Qt::NoModifier);
        for (int i = 0; i < repeats; ++i) {
            if (!qh::test::listSettled(list))
                return false;
            qt_handleKeyEvent(handle, QEvent::KeyRelease, key, Qt::NoModifier, QString(), true);
            qt_handleKeyEvent(handle, QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
        }
        qt_handleKeyEvent(handle, QEvent::KeyRelease, key, Qt::NoModifier);
        return qh::test::listSettled(list);
    }

private Q_SLOTS:
    // One gesture at the end of a list whose next page fails asks for it
    // once: not again while its glide or bounce goes on over rows that a
    // reload after the failure measured anew, nor on a held key's repeats.
    // The next request the service sees is the tab's refresh; a later
    // press asks for the same page again, and it comes.
    void aGestureAsksAFailingPageOnce_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("gesture");
        QTest::newRow("首页 flick") << "home" << "flick";
        QTest::newRow("首页 wheel") << "home" << "wheel";
        QTest::newRow("首页 End") << "home" << "end";
        QTest::newRow("首页 End held") << "home" << "held";
        QTest::newRow("关注 End held") << "following" << "held";
        QTest::newRow("author space End held") << "space" << "held";
    }

    void aGestureAsksAFailingPageOnce()
    {
        QFETCH(QString, where);
        QFETCH(QString, gesture);
        QVERIFY(activate());
        QString route;
        qh::TableView *list = reach(where, route);
        QVERIFY(list);
        const auto faultsGo = qScopeGuard([this] { server().clearFaults(); });
        const int rows = rowCount(list);

        server().setFault(route, qh::dev::Fault::http500());
        const qsizetype asked = server().requests(route).size();
        if (gesture == QLatin1String("held")) {
            // From where the list is: the press takes it to its end, the
            // repeats pull there.
            QVERIFY(holdKey(list, Qt::Key_End, 12));
        } else {
            QVERIFY(toTheEnd(list));
            QVERIFY(qh::test::listSettled(list));
            QCOMPARE(server().requests(route).size(), asked);
            if (gesture == QLatin1String("flick")) {
                const QPoint low = listPoint(list);
                drag(low, low - QPoint(0, list->height() / 3), 3);
            } else if (gesture == QLatin1String("wheel")) {
                qh::test::wheelTurn(list, -3, Qt::NoModifier, list->mapFrom(window(), listPoint(list)));
            } else {
                press(Qt::Key_End);
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(server().requests(route).size() > asked, 20000);
        QVERIFY(qh::test::listSettled(list));
        QVERIFY(waitIdle());
        shot(QStringLiteral("paging_failed_once_%1_%2").arg(where, gesture));
        const QString failing = pagesAsked(route, asked).value(0);
        QVERIFY(failing.toInt() > 1);

        // The tab's refresh is the next request: nothing else came between.
        qh::ProgressHud::dismissAll();
        const qsizetype before = server().requests(route).size();
        if (where == QLatin1String("space")) {
            QVERIFY(tapBack());
            QVERIFY(waitForPage(QStringLiteral("QSNFoundViewController")));
            QVERIFY(tapText(QStringLiteral("城市观察员")));
        } else {
            QVERIFY(tapTab(where == QLatin1String("home") ? QStringLiteral("首页") : QStringLiteral("关注")));
        }
        QTRY_VERIFY_WITH_TIMEOUT(server().requests(route).size() > before, 20000);
        QCOMPARE(pagesAsked(route, asked), (QStringList{failing, QStringLiteral("1")}));
        QVERIFY(qh::test::repliesHandled());
        QVERIFY(waitIdle());
        if (where == QLatin1String("space"))
            return;

        // A new press asks for the page that failed, which comes now.
        server().clearFaults();
        qh::ProgressHud::dismissAll();
        QCOMPARE(rowCount(list), rows);
        const qsizetype again = server().requests(route).size();
        QVERIFY(toTheEnd(list));
        press(Qt::Key_End);
        QTRY_VERIFY_WITH_TIMEOUT(rowCount(list) > rows, 20000);
        QVERIFY(qh::test::listSettled(list));
        QCOMPARE(pagesAsked(route, again), QStringList{failing});
        // The sample feed pages (the Following feed here answers one page
        // for every page).
        if (where == QLatin1String("home"))
            QCOMPARE(qh::test::twice(qh::test::shownRecords(topPage())), QStringList());
    }

    // A chat whose first page failed: the user's pull asks for that page
    // again, and the newest messages show, scrolled into sight; the pull
    // after it brings the older ones.
    void chatAfterAFailedFirstPageShowsTheNewest()
    {
        const QString route = QStringLiteral("SingleChat&a=chatList");
        const QString newest = QStringLiteral("有新闻线索欢迎随时私信我们");
        const QString oldest = QStringLiteral("你好,欢迎订阅清和晚报!");
        QVERIFY(logIn());
        QVERIFY(openMessages());
        QVERIFY(waitFor(QStringLiteral("清和晚报"), 15000, true));
        const auto faultsGo = qScopeGuard([this] { server().clearFaults(); });
        server().setFault(route, qh::dev::Fault::http500());
        const qsizetype asked = server().requests(route).size();
        QVERIFY(tapText(QStringLiteral("清和晚报"), 15000, true));
        QVERIFY(waitForPage(QStringLiteral("QSNMyMessageViewCotroller")));
        auto *chat = qobject_cast<QSNMyMessageViewCotroller *>(topPage());
        QVERIFY(chat);
        qh::TableView *list = chat->tableView();
        QTRY_VERIFY_WITH_TIMEOUT(server().requests(route).size() > asked, 20000);
        QVERIFY(qh::test::listSettled(list));
        QTRY_VERIFY_WITH_TIMEOUT(!messageTexts().isEmpty(), 20000);
        QVERIFY(waitIdle());
        QCOMPARE(rowCount(list), 0);
        shot(QStringLiteral("paging_chat_first_page_failed"));

        // The service answers again; the user pulls the empty chat down.
        server().clearFaults();
        qh::ProgressHud::dismissAll();
        const QPoint from = listPoint(list);
        drag(from, from + QPoint(0, 300), 20);
        QTRY_VERIFY_WITH_TIMEOUT(server().requests(route).size() > asked + 1, 20000);
        QVERIFY(qh::test::listSettled(list));
        QVERIFY(waitIdle());
        QCOMPARE(pagesAsked(route, asked), (QStringList{QStringLiteral("1"), QStringLiteral("1")}));
        QCOMPARE(rowCount(list), 10);
        QVERIFY(waitFor(newest));
        QVERIFY(inSight(newest));
        shot(QStringLiteral("paging_chat_newest_after_pull"));

        // At its top, the next pull asks for the older page, above.
        wheelList(20);
        QTRY_VERIFY_WITH_TIMEOUT(list->contentOffset().y() <= list->minimumOffset().y() + 0.5, 15000);
        QVERIFY(qh::test::listSettled(list));
        drag(from, from + QPoint(0, 300), 20);
        QTRY_COMPARE_WITH_TIMEOUT(rowCount(list), 14, 20000);
        QVERIFY(qh::test::listSettled(list));
        QCOMPARE(pagesAsked(route, asked), (QStringList{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("2")}));
        QVERIFY(waitFor(oldest));
        // The whole conversation once, oldest first.
        const auto &messages = chat->model()->datas();
        QCOMPARE(messages.first()->text(), oldest);
        QVERIFY(messages.last()->text().startsWith(newest));
        shot(QStringLiteral("paging_chat_older_page"));
    }
};

QTEST_MAIN(TestPagingRoads)
#include "tst_paging.moc"
