#include "feed/models/qsnfoundmodel.h"

#include <QJsonDocument>
#include <QTest>

namespace {
// Test JSON is written with single quotes to keep the sources readable.
QVariant json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text).replace('\'', '"')).toVariant();
}
} // namespace

class TestFoundModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fillsEachListInReplyOrderAndOnlyAppends()
    {
        QSNFoundModel model;
        const QVariant data = json("{ 'toutu': [{'docid': '11', 'title': '头条一', 'titleimg': 'http://x/1.png'}, {'docid': '12'}], 'celebrity': [{'uid': 'u1', 'nickname': '青禾号'}], 'hotdocs': [{'docid': '21', 'title': '热文'}, 'not an object', [], {}, null, 5, {'docid': '23'}], 'hotcate': [{'id': '7', 'title': '话题'}]}");
        model.addRequestNetworkingData(data);
        QCOMPARE(model.toutuDatas().size(), 2);
        QCOMPARE(model.toutuDatas().at(0)->docid(), QStringLiteral("11"));
        QCOMPARE(model.celebrityDatas().size(), 1);
        // Entries that are no object with members show nothing and make no
        // record: a reply of a million of them must not cost a million.
        QCOMPARE(model.hotDatas().size(), 2);
        QCOMPARE(model.hotDatas().at(1)->docid(), QStringLiteral("23"));
        QCOMPARE(model.hotcateDatas().size(), 1);
        // Titles pair with the pictures: a headline without one gives "".
        QCOMPARE(model.GetTouTuTitles(), (QStringList{"头条一", ""}));

        model.addRequestNetworkingData(data);
        QCOMPARE(model.hotDatas().size(), 4);
        QCOMPARE(model.toutuDatas().size(), 4);
    }

    void missingOrOddListsAddNothing_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<int>("toutu");
        QTest::addColumn<int>("hot");
        QTest::newRow("toutu null") << "{'toutu': null, 'hotdocs': [{'docid': '1'}]}" << 0 << 1;
        QTest::newRow("toutu missing") << "{'hotdocs': [{'docid': '1'}], 'hotcate': []}" << 0 << 1;
        QTest::newRow("toutu an object") << "{'toutu': {'docid': '1'}, 'hotdocs': []}" << 0 << 0;
        QTest::newRow("data null") << "null" << 0 << 0;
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
        QVERIFY(model.GetTouTuTitles().isEmpty() == (toutu == 0));
    }

    void lastPageFollowsHotdocsOnly_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("last");
        QTest::newRow("hotdocs missing") << "{'toutu': [{}]}" << true;
        QTest::newRow("hotdocs null") << "{'hotdocs': null}" << true;
        QTest::newRow("hotdocs empty") << "{'hotdocs': [], 'toutu': [{}]}" << true;
        QTest::newRow("data null") << "null" << true;
        QTest::newRow("hotdocs present") << "{'hotdocs': [{'docid': '1'}]}" << false;
    }
    void lastPageFollowsHotdocsOnly()
    {
        QFETCH(QString, data);
        QFETCH(bool, last);
        QCOMPARE(QSNFoundModel::isLastPage(json(data.toUtf8().constData())), last);
    }
};

QTEST_APPLESS_MAIN(TestFoundModel)
#include "tst_foundmodel.moc"
