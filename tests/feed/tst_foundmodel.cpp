/*
 * Tests for QSNFoundModel, which turns a reply's four lists ("toutu", "celebrity", "hotdocs",
 * "hotcate") into records. The tests cover how entries are filtered and appended, building records
 * off the main thread through TRKModel::parseJSONInBackground and appending them later, freeing
 * released records later and on another thread, and deciding the last page. The json helper feeds
 * each test its input, and listsOf flattens a model's four lists into one string so two models can
 * be compared whole.
 */
#include "feed/models/qsnfoundmodel.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QPointer>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <optional>

namespace {
// Test JSON is written with single quotes to keep the sources readable.
QVariant json(const char *text)
{
    // Every single quote becomes a double quote, so a test text cannot hold an apostrophe inside a
    // string. Text that fails to parse gives a null document, whose variant is invalid.
    return QJsonDocument::fromJson(QByteArray(text).replace('\'', '"')).toVariant();
}

// The ids of the four lists' records, list by list.
QString listsOf(const QSNFoundModel &model)
{
    QStringList lists;
    // The order toutu, celebrity, hot, hotcate is fixed. Each id is docid, uid and id joined;
    // fields a record lacks add nothing, so the celebrity entry gives just "u1".
    for (const auto *list : {&model.toutuDatas(), &model.celebrityDatas(), &model.hotDatas(), &model.hotcateDatas()}) {
        QStringList ids;
        for (const QSNDefaultResultPtr &r : *list)
            ids << r->docid() + r->uid() + r->id();
        lists << ids.join(QLatin1Char(','));
    }
    return lists.join(QStringLiteral(" | "));
}
} // namespace

class TestFoundModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fillsEachListInReplyOrderAndOnlyAppends()
    {
        QSNFoundModel model;
        // Of the seven hotdocs entries only {'docid': '21'} and {'docid': '23'} are objects with
        // members. The string, the list, the empty object, null and 5 are all skipped.
        const QVariant data = json("{ 'toutu': [{'docid': '11', 'title': '头条一', 'titleimg': 'http://x/1.png'}, {'docid': '12'}], 'celebrity': [{'uid': 'u1', 'nickname': '青禾号'}], 'hotdocs': [{'docid': '21', 'title': '热文'}, 'not an object', [], {}, null, 5, {'docid': '23'}], 'hotcate': [{'id': '7', 'title': '话题'}]}");
        model.addRequestNetworkingData(data);
        QCOMPARE(model.toutuDatas().size(), 2);
        QCOMPARE(model.toutuDatas().at(0)->docid(), QStringLiteral("11"));
        QCOMPARE(model.celebrityDatas().size(), 1);
        // Entries that are no object with members show nothing and make no
        // record: a reply of a million of them must not cost a million.
        QCOMPARE(model.hotDatas().size(), 2);
        // Index 1 is "23" because the five entries between the two records were dropped rather
        // than kept as blanks.
        QCOMPARE(model.hotDatas().at(1)->docid(), QStringLiteral("23"));
        QCOMPARE(model.hotcateDatas().size(), 1);
        // Titles pair with the pictures: a headline without one gives "".
        QCOMPARE(model.GetTouTuTitles(), (QStringList{"头条一", ""}));
        // Worked example of listsOf: each list's ids are joined by commas and the lists by " | ".
        QCOMPARE(listsOf(model), QStringLiteral("11,12 | u1 | 21,23 | 7"));

        // The per-list appenders fill their lists alike.
        QSNFoundModel perList;
        const QVariantMap lists = data.toMap();
        perList.addTouTuResults(lists.value(QStringLiteral("toutu")));
        perList.addCelebrityResults(lists.value(QStringLiteral("celebrity")));
        perList.addHotResults(lists.value(QStringLiteral("hotdocs")));
        perList.addHotcate(lists.value(QStringLiteral("hotcate")));
        // Filling list by list with the separate appenders must give exactly what the whole-reply
        // call gave.
        QCOMPARE(listsOf(perList), listsOf(model));

        // A second call appends rather than replaces, so hotdocs and toutu each go from 2 to 4.
        model.addRequestNetworkingData(data);
        QCOMPARE(model.hotDatas().size(), 4);
        QCOMPARE(model.toutuDatas().size(), 4);
    }

    // A reply's records can be made on the reply reader's thread: the same
    // records in the same order, owned by the main thread like the ones
    // made there.
    void recordsMadeAwayFromTheMainThreadBelongToIt()
    {
        const QByteArray reply = QByteArray("{'data': {'hotdocs': [{'docid': '21'}, {}, [], {'docid': '23'}], "
                                            "'toutu': [{'docid': '11', 'title': '头条'}]}, 'errcode': 0}")
                                     .replace('\'', '"');
        std::optional<QSNFoundModel::Records> made;
        // The first lambda runs on the reader thread and wraps the records in std::any; the second
        // unwraps them. This reply keeps its lists under "data", unlike the bare maps given to
        // addRequestNetworkingData.
        TRKModel::parseJSONInBackground(
            reply, nullptr, [](const QVariant &parsed) -> std::any { return QSNFoundModel::recordsFromReply(parsed); },
            [&](const QVariant &, std::any &prepared) { made = std::any_cast<QSNFoundModel::Records>(prepared); });
        // made is set only once the completion runs, which QTRY allows by processing events while
        // it waits.
        QTRY_VERIFY_WITH_TIMEOUT(made.has_value(), 10000);

        QSNFoundModel model;
        model.appendRecords(*made);
        QSNFoundModel direct;
        direct.addRequestNetworkingData(json("{'hotdocs': [{'docid': '21'}, {}, [], {'docid': '23'}], "
                                             "'toutu': [{'docid': '11', 'title': '头条'}]}"));
        const auto ids = [](const QSNFoundModel::ResultList &list) {
            QStringList out;
            for (const auto &r : list) {
                out << r->docid();
                // Any record whose thread affinity is not the main thread adds a marker, so the
                // comparisons below fail for it.
                if (r->thread() != QCoreApplication::instance()->thread())
                    out << QStringLiteral("(not on the main thread)");
            }
            return out;
        };
        QCOMPARE(ids(model.hotDatas()), (QStringList{"21", "23"}));
        // The records built in the background must match a direct parse of the same lists, both in
        // ids and in order.
        QCOMPARE(ids(model.hotDatas()), ids(direct.hotDatas()));
        QCOMPARE(ids(model.toutuDatas()), QStringList{"11"});
        QCOMPARE(model.GetTouTuTitles(), QStringList{"头条"});
        QVERIFY(model.celebrityDatas().isEmpty() && model.hotcateDatas().isEmpty());
        // A reply without "data" (or not an object) makes none.
        QVERIFY(QSNFoundModel::recordsFromReply(json("{'errcode': 1}")).hot.isEmpty());
        // A top-level array is not an object, so its "data" is never read and no records are made.
        QVERIFY(QSNFoundModel::recordsFromReply(json("[{'data': {'hotdocs': [{'docid': '1'}]}}]")).hot.isEmpty());
    }

    // Emptying the lists frees the records over the following turns of the
    // event loop; a record still held elsewhere stays.
    void clearListsEmptiesAndFreesLater()
    {
        QVariantList hot;
        // 1200 records make freeing take long enough to matter.
        for (int i = 0; i < 1200; ++i)
            hot << QVariantMap{{QStringLiteral("docid"), QString::number(i)}};
        QSNFoundModel model;
        model.addRequestNetworkingData(QVariantMap{{QStringLiteral("hotdocs"), hot},
                                                   {QStringLiteral("toutu"), QVariantList{QVariantMap{{"docid", "t"}}}}});
        QCOMPARE(model.hotDatas().size(), 1200);
        // QPointer observes destruction without owning the record, so it turns null once the
        // record is freed. kept is a shared pointer, so record 5 outlives the clear.
        const QPointer<QSNDefaultResult> first = model.hotDatas().first().get();
        const QPointer<QSNDefaultResult> headline = model.toutuDatas().first().get();
        const QSNDefaultResultPtr kept = model.hotDatas().at(5);
        model.clearLists();
        QVERIFY(model.hotDatas().isEmpty() && model.toutuDatas().isEmpty());
        QVERIFY(model.celebrityDatas().isEmpty() && model.hotcateDatas().isEmpty());
        // QTRY_VERIFY keeps processing events until both records are gone or its default timeout
        // ends.
        QTRY_VERIFY(!first && !headline);
        QCOMPARE(kept->docid(), QStringLiteral("5"));
    }

    // Freeing ten thousand records on the main thread stopped it for a
    // tenth of a second: the records a model lets go of, on clearing or
    // with the model itself, are freed on another thread.
    void releasedRecordsAreFreedOffTheMainThread()
    {
        QVariantList hot;
        for (int i = 0; i < 300; ++i)
            hot << QVariantMap{{QStringLiteral("docid"), QString::number(i)}};
        const QVariant data = QVariantMap{{QStringLiteral("hotdocs"), hot}};
        auto freedOn = std::make_shared<std::atomic<QThread *>>(nullptr);
        // DirectConnection runs the slot on whichever thread runs the destructor, which is the
        // thread being recorded. The value is atomic because that thread writes it while the main
        // thread reads it.
        const auto watch = [&](const QSNDefaultResultPtr &record) {
            QObject::connect(
                record.get(), &QObject::destroyed, record.get(),
                [freedOn] { freedOn->store(QThread::currentThread()); }, Qt::DirectConnection);
        };

        QSNFoundModel model;
        model.addRequestNetworkingData(data);
        watch(model.hotDatas().last());
        model.clearLists();
        QTRY_VERIFY(freedOn->load());
        QVERIFY(freedOn->load() != QCoreApplication::instance()->thread());

        // Reset first, so that the first half's thread cannot satisfy the second check.
        freedOn->store(nullptr);
        auto owner = std::make_unique<QSNFoundModel>();
        owner->addRequestNetworkingData(data);
        watch(owner->hotDatas().first());
        // Destroying the model releases its records, which must then also be freed on another
        // thread.
        owner.reset();
        QTRY_VERIFY(freedOn->load());
        QVERIFY(freedOn->load() != QCoreApplication::instance()->thread());
    }

    void missingOrOddListsAddNothing_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<int>("toutu");
        QTest::addColumn<int>("hot");
        QTest::newRow("toutu null") << "{'toutu': null, 'hotdocs': [{'docid': '1'}]}" << 0 << 1;
        QTest::newRow("toutu missing") << "{'hotdocs': [{'docid': '1'}], 'hotcate': []}" << 0 << 1;
        // An object where a list is expected adds nothing; only arrays are read.
        QTest::newRow("toutu an object") << "{'toutu': {'docid': '1'}, 'hotdocs': []}" << 0 << 0;
        QTest::newRow("data null") << "null" << 0 << 0;
        // A top-level list is no map, so none of its lists are read.
        QTest::newRow("data a list") << "[{'toutu': [{}]}]" << 0 << 0;
    }
    void missingOrOddListsAddNothing()
    {
        QFETCH(QString, data);
        QFETCH(int, toutu);
        QFETCH(int, hot);
        QSNFoundModel model;
        model.addRequestNetworkingData(json(data.toUtf8().constData()));
        QCOMPARE(model.toutuDatas().size(), toutu);
        QCOMPARE(model.hotDatas().size(), hot);
        // Titles follow the headlines, so there are no titles exactly when there are no headlines.
        QVERIFY(model.GetTouTuTitles().isEmpty() == (toutu == 0));
    }

    void lastPageFollowsHotdocsOnly_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("last");
        // Only "hotdocs" decides the last page. It is missing here, so the page is the last even
        // though toutu has an entry.
        QTest::newRow("hotdocs missing") << "{'toutu': [{}]}" << true;
        QTest::newRow("hotdocs null") << "{'hotdocs': null}" << true;
        QTest::newRow("hotdocs empty") << "{'hotdocs': [], 'toutu': [{}]}" << true;
        QTest::newRow("data null") << "null" << true;
        // This is the only row that is not last: hotdocs holds at least one entry.
        QTest::newRow("hotdocs present") << "{'hotdocs': [{'docid': '1'}]}" << false;
    }
    void lastPageFollowsHotdocsOnly()
    {
        QFETCH(QString, data);
        QFETCH(bool, last);
        QCOMPARE(QSNFoundModel::isLastPage(json(data.toUtf8().constData())), last);
    }
};

QTEST_GUILESS_MAIN(TestFoundModel)
#include "tst_foundmodel.moc"
