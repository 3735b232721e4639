#include "listfixture.h"

#include "platform/base/clock.h"
#include "platform/views/scrollview.h"
#include "platform/views/screenmetrics.h"
#include "ui/trkpaging.h"

#include <QtTest>

#include <memory>

// The paging record and its request cycle on their own: a bare scroll view
// with no controls, rows kept as a list of page numbers.
class TestTRKPaging : public QObject
{
    Q_OBJECT

private:
    struct List
    {
        std::unique_ptr<qh::ScrollView> view = std::make_unique<qh::ScrollView>();
        QList<long> rows; // the page each row came from
        TRKPaging *paging() const { return TRKPaging::of(view.get()); }

        // Lands the answer to `request`: `count` rows of its page.
        TRKPaging::Landing answer(const TRKPaging::Request &request, int count, bool atEnd = false,
                                  std::optional<QString> refusal = std::nullopt)
        {
            return TRKPaging::land(view.get(), request, refusal,
                                   {[this] { rows.clear(); },
                                    [this, request, count, atEnd] {
                                        for (int i = 0; i < count; ++i)
                                            rows << request.page;
                                        view->setContentSize(QSizeF(375, 44.0 * rows.size()));
                                        return atEnd;
                                    }});
        }
    };

private Q_SLOTS:
    void initTestCase()
    {
        qh::ScreenMetrics::setSize(QSizeF(375, 667));
        qh::Clock::instance()->setManual(true, QDateTime::fromSecsSinceEpoch(1700000000));
    }

    void pagesThroughTheList()
    {
        List list;
        TRKPaging *paging = list.paging();
        const auto first = paging->beginRefresh();
        QCOMPARE(first.page, 1L);
        QVERIFY(!paging->beginLoadMore().isValid()); // one request out
        QCOMPARE(list.answer(first, 3), TRKPaging::Landing::Replace);
        QCOMPARE(paging->nextPage(), 2L);
        QVERIFY(!paging->isBusy());

        const auto second = paging->beginLoadMore();
        QCOMPARE(second.page, 2L);
        QCOMPARE(list.answer(second, 2, true), TRKPaging::Landing::Append);
        QCOMPARE(list.rows, (QList<long>{1, 1, 1, 2, 2}));
        QVERIFY(paging->atEnd());
        paging->beginGesture();
        QVERIFY(!paging->beginLoadMore().isValid());

        // A refresh starts the list again, and only once its answer is in.
        const auto again = paging->beginRefresh();
        QCOMPARE(list.rows.size(), 5);
        QVERIFY(paging->atEnd());
        list.answer(again, 1);
        QCOMPARE(list.rows, QList<long>{1});
        QCOMPARE(paging->nextPage(), 2L);
        QVERIFY(!paging->atEnd());
    }

    // What does not land changes neither the rows nor the page asked next.
    void whatDoesNotLandLeavesRowsAndPage_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("refused load") << "refused";
        QTest::newRow("failed load") << "failed";
        QTest::newRow("load a refresh overtook") << "overtaken";
        QTest::newRow("refresh another overtook") << "refresh overtaken";
        QTest::newRow("refused refresh") << "refused refresh";
        QTest::newRow("failed refresh") << "failed refresh";
    }

    void whatDoesNotLandLeavesRowsAndPage()
    {
        QFETCH(QString, how);
        List list;
        TRKPaging *paging = list.paging();
        list.answer(paging->beginRefresh(), 2);
        list.answer(paging->beginLoadMore(), 2);
        paging->beginGesture();
        const bool refresh = how.contains(QLatin1String("refresh"));
        const auto asked = refresh ? paging->beginRefresh() : paging->beginLoadMore();
        QVERIFY(asked.isValid());
        if (how.startsWith(QLatin1String("refused"))) {
            QCOMPARE(list.answer(asked, 5, false, QString()), TRKPaging::Landing::Refused);
        } else if (how.startsWith(QLatin1String("failed"))) {
            QVERIFY(TRKPaging::failed(list.view.get(), asked, QString()));
            // Told once: the request has ended.
            QVERIFY(!TRKPaging::failed(list.view.get(), asked, QString()));
        } else {
            const auto later = paging->beginRefresh();
            QCOMPARE(list.answer(asked, 5), TRKPaging::Landing::Stale);
            // Its failure says nothing either: the later one is out.
            QVERIFY(!TRKPaging::failed(list.view.get(), asked, QString()));
            QVERIFY(paging->isBusy());
            QVERIFY(TRKPaging::failed(list.view.get(), later, QString()));
        }
        QCOMPARE(list.rows, (QList<long>{1, 1, 2, 2}));
        QCOMPARE(paging->nextPage(), 3L);
        QVERIFY(!paging->isBusy());
        // The page that did not come is the one asked for next.
        paging->beginGesture();
        QCOMPARE(paging->beginLoadMore().page, 3L);
    }

    void oneGestureAsksOnceUnlessAnAnswerAddedRows()
    {
        List list;
        TRKPaging *paging = list.paging();
        list.answer(paging->beginRefresh(), 20);

        // A load that failed is not asked again in the same gesture, not
        // even when the rows measure taller after it (a reload).
        auto asked = paging->beginLoadMore();
        TRKPaging::failed(list.view.get(), asked, QString());
        QVERIFY(!paging->canLoadMore());
        QVERIFY(!paging->beginLoadMore().isValid());
        list.view->setContentSize(QSizeF(375, 44.0 * 30));
        QVERIFY(!paging->canLoadMore());
        list.view->setContentSize(QSizeF(375, 44.0 * 20));
        // ... nor one that brought no rows.
        paging->beginGesture();
        asked = paging->beginLoadMore();
        QCOMPARE(asked.page, 2L);
        list.answer(asked, 0);
        QVERIFY(!paging->beginLoadMore().isValid());
        // A page that added rows lets the same gesture go on.
        paging->beginGesture();
        asked = paging->beginLoadMore();
        QCOMPARE(asked.page, 3L);
        list.answer(asked, 5);
        QCOMPARE(paging->beginLoadMore().page, 4L);
        TRKPaging::failed(list.view.get(), paging->pending(), QString());
        // The list asking by itself (rows that leave room) is no gesture.
        QVERIFY(!paging->canLoadMore());
        QVERIFY(paging->canLoadMore(TRKPaging::Asker::List));
        QCOMPARE(paging->beginLoadMore(TRKPaging::Asker::List).page, 4L);
    }

    // Each key and each turn of the wheel reaching the list is a gesture,
    // and so is each drag; a notch of the turn under way is not.
    void gesturesTheListReceives_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("newGesture");
        QTest::newRow("key") << "key" << true;
        QTest::newRow("key repeated by holding it") << "repeat" << false;
        QTest::newRow("End held at the end") << "end held" << false;
        QTest::newRow("End pressed again at the end") << "end again" << true;
        QTest::newRow("wheel notch") << "notch" << true;
        QTest::newRow("drag") << "drag" << true;
        QTest::newRow("notch of the same turn") << "same turn" << false;
        QTest::newRow("nothing") << "" << false;
    }

    void gesturesTheListReceives()
    {
        QFETCH(QString, input);
        QFETCH(bool, newGesture);
        List list;
        list.view->resize(375, 400);
        TRKPaging *paging = list.paging();
        list.answer(paging->beginRefresh(), 20);
        TRKPaging::failed(list.view.get(), paging->beginLoadMore(), QString());
        QVERIFY(!paging->canLoadMore());
        qh::ScrollView *view = list.view.get();
        const auto key = [view](Qt::Key code, bool repeat) {
            QKeyEvent e(QEvent::KeyPress, code, Qt::NoModifier, QString(), repeat);
            QCoreApplication::sendEvent(view, &e);
        };
        if (input == QLatin1String("key")) {
            pressKey(view, Qt::Key_Down);
        } else if (input == QLatin1String("repeat")) {
            key(Qt::Key_Down, true);
        } else if (input.startsWith(QLatin1String("end"))) {
            // At the end End pulls past it, as a finger's drag does.
            view->setContentOffset(view->maximumOffset());
            QSignalSpy pulls(view, &qh::ScrollView::willBeginDragging);
            key(Qt::Key_End, input == QLatin1String("end held"));
            QCOMPARE(pulls.size(), 1);
        } else if (input == QLatin1String("notch")) {
            wheelNotches(view, -1);
        } else if (input == QLatin1String("drag")) {
            dragBy(view, -20);
        } else if (input == QLatin1String("same turn")) {
            // The notch that asked, then another before the wheel rests.
            paging->beginGesture();
            wheelNotches(view, -1);
            TRKPaging::failed(view, paging->beginLoadMore(), QString());
            wheelNotches(view, -1);
        }
        QCOMPARE(paging->canLoadMore(), newGesture);
    }

    // While the rows hold no page (the first one failed, or a new query
    // came) a load-more asks for page 1, whose answer replaces them as a
    // refresh's does; rows a page shows from its store are page 1 already.
    void aListHoldingNoPageAsksPageOne_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<long>("page");
        QTest::addColumn<QList<long>>("rows");
        QTest::newRow("first refresh failed") << "failed" << 1L << QList<long>{1, 1, 1};
        QTest::newRow("first refresh refused") << "refused" << 1L << QList<long>{1, 1, 1};
        QTest::newRow("a new query") << "reset" << 1L << QList<long>{1, 1, 1};
        QTest::newRow("a stored first page shows") << "stored" << 2L << QList<long>{0, 0, 2, 2, 2};
    }

    void aListHoldingNoPageAsksPageOne()
    {
        QFETCH(QString, before);
        QFETCH(long, page);
        QFETCH(QList<long>, rows);
        List list;
        TRKPaging *paging = list.paging();
        QCOMPARE(paging->nextPage(), 1L);
        if (before == QLatin1String("failed")) {
            QVERIFY(TRKPaging::failed(list.view.get(), paging->beginRefresh(), QString()));
        } else if (before == QLatin1String("refused")) {
            QCOMPARE(list.answer(paging->beginRefresh(), 5, false, QString()), TRKPaging::Landing::Refused);
        } else if (before == QLatin1String("reset")) {
            list.answer(paging->beginRefresh(), 2);
            list.answer(paging->beginLoadMore(), 2);
            paging->reset();
            list.rows.clear();
        } else {
            list.rows = {0, 0};
            paging->showsStoredFirstPage();
        }
        paging->beginGesture();
        const auto asked = paging->beginLoadMore();
        QCOMPARE(asked.page, page);
        QCOMPARE(asked.isRefresh(), page == 1);
        QVERIFY(asked.isLoadMore());
        // No header shows it: a header at rest does not end it.
        paging->dropRefreshEndedBy(false);
        QVERIFY(paging->isCurrent(asked));
        QCOMPARE(list.answer(asked, 3), page == 1 ? TRKPaging::Landing::Replace : TRKPaging::Landing::Append);
        QCOMPARE(list.rows, rows);
        QCOMPARE(paging->nextPage(), page + 1);
    }

    void askingTakesTheRequestTheControlsBegan()
    {
        List list;
        qh::ScrollView *view = list.view.get();
        TRKPaging *paging = list.paging();
        const auto began = paging->beginRefresh();
        QCOMPARE(TRKPaging::asking(view, 1).id, began.id);
        // A page the list asks for by itself overtakes it.
        const auto own = TRKPaging::asking(view, 3);
        QVERIFY(own.id != began.id);
        QCOMPARE(own.page, 3L);
        QCOMPARE(list.answer(began, 1), TRKPaging::Landing::Stale);
        QCOMPARE(list.answer(own, 1), TRKPaging::Landing::Append);
        QCOMPARE(paging->nextPage(), 4L);
        QVERIFY(!TRKPaging::asking(nullptr, 1).isValid());
    }

    // Rows kept while no list shows them come back on a new list, with the
    // request that was out for them still out: the new list takes it on.
    void aListPutBackTakesOnTheRequestOfItsRows_data()
    {
        QTest::addColumn<QString>("then");
        QTest::addColumn<QList<long>>("rows");
        QTest::addColumn<bool>("busy");
        QTest::newRow("its answer lands") << "answer" << QList<long>{1, 1, 2} << false;
        QTest::newRow("it fails") << "fail" << QList<long>{1, 1} << false;
        QTest::newRow("a refresh overtakes it") << "refresh" << QList<long>{1, 1} << true;
        QTest::newRow("an id of the new list's own") << "own ids" << QList<long>{1, 1} << true;
    }

    void aListPutBackTakesOnTheRequestOfItsRows()
    {
        QFETCH(QString, then);
        QFETCH(QList<long>, rows);
        QFETCH(bool, busy);
        List before;
        before.answer(before.paging()->beginRefresh(), 2);
        const auto out = before.paging()->beginLoadMore();
        QCOMPARE(out.page, 2L);

        List after;
        after.rows = before.rows;
        after.view->setContentSize(QSizeF(375, 88));
        TRKPaging *paging = after.paging();
        paging->setNextPage(2);
        paging->resume(out);
        QVERIFY(paging->isCurrent(out));
        QVERIFY(!paging->beginLoadMore().isValid()); // no second request for the page
        if (then == QLatin1String("answer")) {
            QCOMPARE(after.answer(out, 1), TRKPaging::Landing::Append);
            QCOMPARE(paging->nextPage(), 3L);
        } else if (then == QLatin1String("fail")) {
            TRKPaging::failed(after.view.get(), out, QString());
            QCOMPARE(paging->nextPage(), 2L);
        } else if (then == QLatin1String("refresh")) {
            const auto refresh = paging->beginRefresh();
            QCOMPARE(after.answer(out, 1), TRKPaging::Landing::Stale);
            QCOMPARE(paging->pending().id, refresh.id);
        } else {
            // Requests the new list begins never share the resumed one's id,
            // however many the first list made before it.
            paging->reset();
            for (quint64 i = 0; i <= out.id; ++i)
                QVERIFY(paging->beginRefresh().id != out.id);
            QCOMPARE(after.answer(out, 1), TRKPaging::Landing::Stale);
        }
        QCOMPARE(after.rows, rows);
        QCOMPARE(paging->isBusy(), busy);
        // The list the rows left knows nothing of where the answer went.
        QVERIFY(before.paging()->isCurrent(out));
    }

    void anAnswerForNoListTakesNothing()
    {
        List list;
        const auto asked = list.paging()->beginRefresh();
        bool touched = false;
        QCOMPARE(TRKPaging::land(nullptr, asked, std::nullopt, {[&] { touched = true; }, [&] { return touched = true; }}),
                 TRKPaging::Landing::Stale);
        QVERIFY(!touched);
    }
};

QTEST_MAIN(TestTRKPaging)
#include "tst_trkpaging.moc"
