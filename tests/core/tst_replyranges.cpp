// A reply with one number past double's range ("praise_num":1e400) is still
// read: that number reads as infinity (or zero, past the small end) of its
// sign, and every other field and record of the reply is kept.

#include "core/qsndefaultresult.h"
#include "core/qsnreplyenvelope.h"
#include "core/replynumber.h"
#include "core/trkmodel.h"

#include <QTest>

#include <limits>

class TestReplyRanges : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void numberPastTheRangeKeepsTheReply_data();
    void numberPastTheRangeKeepsTheReply();
    void recordsOfThePageKept();
};

void TestReplyRanges::numberPastTheRangeKeepsTheReply_data()
{
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<double>("value");
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("1e400") << QByteArray("1e400") << inf;
    QTest::newRow("-1e400") << QByteArray("-1e400") << -inf;
    QTest::newRow("1e309") << QByteArray("1e309") << inf;
    QTest::newRow("long mantissa, huge exponent") << QByteArray("123456789.987654321e99999") << inf;
    QTest::newRow("1e-400") << QByteArray("1e-400") << 0.0;
    QTest::newRow("-1E-400") << QByteArray("-1E-400") << 0.0;
    // Inside the range, as before: the largest double and a subnormal.
    QTest::newRow("1.7976931348623157e308") << QByteArray("1.7976931348623157e308") << 1.7976931348623157e308;
    QTest::newRow("4.9e-324") << QByteArray("4.9e-324") << 4.9e-324;
}

void TestReplyRanges::numberPastTheRangeKeepsTheReply()
{
    QFETCH(QByteArray, number);
    QFETCH(double, value);
    const QByteArray reply = R"({"errcode":0,"errmsg":"成功","data":[{"docid":"1","praise_num":)" + number
                             + R"(,"title":"甲"},{"docid":"2","title":"乙"}]})";
    const QVariant parsed = TRKModel::parseJSON(reply);
    QVERIFY(parsed.isValid());
    QVERIFY(QSNReplyEnvelope::isContentSuccess(parsed));
    const QVariantList data = parsed.toMap().value(QStringLiteral("data")).toList();
    QCOMPARE(data.size(), 2);
    const QVariantMap first = data.at(0).toMap();
    QCOMPARE(first.value(QStringLiteral("title")).toString(), QStringLiteral("甲"));
    QCOMPARE(data.at(1).toMap().value(QStringLiteral("docid")).toString(), QStringLiteral("2"));
    QCOMPARE(first.value(QStringLiteral("praise_num")).toDouble(), value);
}

// Mapped into records: a count past the range saturates, the rest of the
// record and of the page is there.
void TestReplyRanges::recordsOfThePageKept()
{
    const QVariant parsed = TRKModel::parseJSON(
        R"({"errcode":0,"data":{"list":[{"docid":"1001","title":"甲","pvcount":1e400,"replycount":-1e999},)"
        R"({"docid":"1002","title":"乙","pvcount":5}]}})");
    const QVariantList list =
        parsed.toMap().value(QStringLiteral("data")).toMap().value(QStringLiteral("list")).toList();
    QCOMPARE(list.size(), 2);
    const auto first = TRKModel::create<QSNDefaultResult>(list.at(0));
    const auto second = TRKModel::create<QSNDefaultResult>(list.at(1));
    QCOMPARE(first->docid(), QStringLiteral("1001"));
    QCOMPARE(first->title(), QStringLiteral("甲"));
    QCOMPARE(first->pvcount(), std::numeric_limits<qint64>::max());
    QCOMPARE(first->replycount(), std::numeric_limits<qint64>::min());
    QCOMPARE(second->docid(), QStringLiteral("1002"));
    QCOMPARE(second->pvcount(), 5);
}

QTEST_APPLESS_MAIN(TestReplyRanges)
#include "tst_replyranges.moc"
