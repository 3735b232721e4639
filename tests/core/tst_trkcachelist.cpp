#include "core/trkcachelist.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

#include <optional>

namespace {
void writeFile(const QString &path, const QByteArray &bytes, QIODevice::OpenMode mode = QIODevice::WriteOnly)
{
    QFile f(path);
    QVERIFY(f.open(mode));
    QCOMPARE(f.write(bytes), bytes.size());
}
} // namespace

// The expiry list's form, its one reader, the in-place append, and the
// index in memory that follows the file.
class TestTRKCacheList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // What the reader makes of a list's bytes: the whole members, the names
    // of a last member cut short (which no reader can date), and where the
    // next member goes.
    void parse_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<QStringList>("torn");
        QTest::addColumn<int>("end");
        QTest::newRow("as written") << QByteArray("{\n    \"a\": \"1.000000\"\n}\n") << true << QStringList{"a"}
                                    << QStringList{} << 21;
        QTest::newRow("empty object") << QByteArray("{\n}\n") << true << QStringList{} << QStringList{} << 1;
        QTest::newRow("no file content") << QByteArray() << true << QStringList{} << QStringList{} << -1;
        QTest::newRow("value cut short") << QByteArray("{\n    \"a\": \"1\",\n    \"b\": \"2.00") << true
                                         << QStringList{"a"} << QStringList{"b"} << -1;
        QTest::newRow("cut after the colon") << QByteArray("{\n    \"a\": \"1\",\n    \"b\":") << true
                                             << QStringList{"a"} << QStringList{"b"} << -1;
        QTest::newRow("name cut short") << QByteArray("{\n    \"a\": \"1\",\n    \"bc") << true << QStringList{"a"}
                                        << QStringList{} << -1;
        QTest::newRow("not JSON") << QByteArray("a: 1") << false << QStringList{} << QStringList{} << -1;
        QTest::newRow("an array") << QByteArray("[1]") << false << QStringList{} << QStringList{} << -1;
    }

    void parse()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, readable);
        QFETCH(QStringList, members);
        QFETCH(QStringList, torn);
        QFETCH(int, end);
        const TRKCacheList::Parsed parsed = TRKCacheList::parse(bytes);
        QCOMPARE(parsed.readable, readable);
        QCOMPARE(parsed.members.keys(), members);
        QStringList tornNames(parsed.torn.cbegin(), parsed.torn.cend());
        QCOMPARE(tornNames, torn);
        QCOMPARE(int(parsed.end), end);
    }

    // The quick reading of a whole list gives what the JSON reader and
    // memberTime() give, for every key, and where the next member goes;
    // what it does not take (`quick` false) the JSON reader reads.
    void scanReadsAsTheJsonReaderDoes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("quick");
        QTest::addColumn<int>("members");
        QTest::newRow("as written") << QByteArray("{\n    \"a\": \"1.000000\",\n    \"b\": \"2.500000\"\n}\n") << true << 2;
        QTest::newRow("empty") << QByteArray("{\n}\n") << true << 0;
        QTest::newRow("a key again: the last counts")
            << QByteArray("{\n    \"a\": \"1.000000\",\n    \"b\": \"2\",\n    \"a\": \"3.000000\"\n}\n") << true << 3;
        QTest::newRow("escapes and other letters in a key")
            << QByteArray("{\"k\\\"q\\\\\": \"1\", \"\\u0041\": \"2\", \"\xe9\x94\xae\": \"3\", \"\": \"4\"}") << true << 4;
        QTest::newRow("times QString reads its own way")
            << QByteArray("{\"a\": \" 5\", \"b\": \"+5\", \"c\": \"1e400\", \"d\": \"soon\", \"e\": \"\", \"f\": \"inf\","
                          " \"g\": \"0x10\", \"h\": \"1,5\", \"i\": \"\\u0037\", \"j\": \"-0.5\", \"k\": \".5\"}")
            << true << 11;
        QTest::newRow("one line") << QByteArray("{\"a\":\"1\",\"b\":\"2\"}") << true << 2;
        QTest::newRow("a number") << QByteArray("{\"a\": 3}") << false << 0;
        QTest::newRow("torn end") << QByteArray("{\n    \"a\": \"1\",\n    \"b\": \"2.00") << false << 0;
        QTest::newRow("a trailing comma") << QByteArray("{\"a\": \"1\",}") << false << 0;
        QTest::newRow("something after the object") << QByteArray("{\"a\": \"1\"} x") << false << 0;
        QTest::newRow("a raw line break in a key, which the JSON reader takes")
            << QByteArray("{\"a\nb\": \"1\"}") << true << 1;
        QTest::newRow("not an object") << QByteArray("[\"a\"]") << false << 0;
    }
    void scanReadsAsTheJsonReaderDoes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, quick);
        QFETCH(int, members);
        TRKCacheList::Times times;
        QCOMPARE(TRKCacheList::scan(bytes, &times), quick);
        if (!quick)
            return;
        const TRKCacheList::Parsed parsed = TRKCacheList::parse(bytes);
        QVERIFY(parsed.readable);
        QCOMPARE(int(times.members), members);
        QCOMPARE(times.end, parsed.end);
        QCOMPARE(times.times.size(), parsed.members.size());
        for (auto it = parsed.members.constBegin(); it != parsed.members.constEnd(); ++it) {
            QVERIFY2(times.times.contains(it.key()), qPrintable(it.key()));
            const double want = TRKCacheList::memberTime(it.value());
            const double got = times.times.value(it.key());
            QVERIFY2(got == want || (std::isnan(got) && std::isnan(want)), qPrintable(it.key()));
            // And as the plain reading of its text gives it.
            if (it.value().isString())
                QCOMPARE(want == it.value().toString().toDouble(), !std::isnan(want));
        }
    }

    // Members go in place of the closing brace; the list stays one JSON
    // object in the form the pretty writer gives, and a key's last member
    // is the one that counts. A file this cannot append to is left alone.
    void appendKeepsOneObject()
    {
        QTemporaryDir dir;
        const QString path = TRKCacheList::path(dir.path());
        QVERIFY(!TRKCacheList::append(path, QStringLiteral("a"), QStringLiteral("1.000000")));
        writeFile(path, TRKCacheList::bytes(QJsonObject()));
        QVERIFY(TRKCacheList::append(path, QStringLiteral("a"), QStringLiteral("1.000000")));
        QVERIFY(TRKCacheList::append(path, QStringLiteral("k\"q\\"), QStringLiteral("2.000000")));
        QVERIFY(TRKCacheList::append(path, QStringLiteral("a"), QStringLiteral("3.000000")));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        f.close();
        QCOMPARE(bytes,
                 QByteArray("{\n    \"a\": \"1.000000\",\n    \"k\\\"q\\\\\": \"2.000000\",\n    \"a\": \"3.000000\"\n}\n"));
        const TRKCacheList::Parsed parsed = TRKCacheList::parse(bytes);
        QCOMPARE(parsed.members.size(), 2);
        QCOMPARE(TRKCacheList::memberTime(parsed.members.value(QStringLiteral("a"))), 3.0);

        writeFile(path, QByteArray("{\"a\": \"1\",\n    \"b\": \"2"));
        QVERIFY(!TRKCacheList::append(path, QStringLiteral("c"), QStringLiteral("3")));
    }

    // The index answers as the file stands after every kind of change,
    // and after an append reads only what was appended.
    void indexFollowsTheFile()
    {
        QTemporaryDir dir;
        const QString path = TRKCacheList::path(dir.path());
        TRKCacheExpiryIndex index;
        const double now = 100;
        QCOMPARE(index.newestTime(path, QStringLiteral("a"), now), std::nullopt); // no list

        QJsonObject list{{QStringLiteral("a"), QStringLiteral("1.000000")}};
        for (int i = 0; i < 2000; ++i)
            list.insert(QStringLiteral("filler-%1").arg(i), QStringLiteral("5.000000"));
        writeFile(path + QStringLiteral(".new"), TRKCacheList::bytes(list));
        QVERIFY(QFile::rename(path + QStringLiteral(".new"), path));
        QVERIFY(index.pendingBytes(path) > 50000);
        QCOMPARE(index.newestTime(path, QStringLiteral("a"), now), 1.0);
        QCOMPARE(index.pendingBytes(path), 0);

        // Appended: only the new end is read.
        const qint64 before = QFileInfo(path).size();
        QVERIFY(TRKCacheList::append(path, QStringLiteral("a"), QStringLiteral("7.000000")));
        QVERIFY(TRKCacheList::append(path, QStringLiteral("b"), QStringLiteral("8.000000")));
        QCOMPARE(index.pendingBytes(path), QFileInfo(path).size() - before + 3); // from the old closing brace on
        QCOMPARE(index.newestTime(path, QStringLiteral("a"), now), 7.0);
        QCOMPARE(index.newestTime(path, QStringLiteral("b"), now), 8.0);
        QCOMPARE(index.newestTime(path, QStringLiteral("filler-3"), now), 5.0);

        // A member being written is as fresh as now, and dated once whole.
        QVERIFY(QFile::resize(path, QFileInfo(path).size() - 3)); // the closing "\n}\n"
        writeFile(path, QByteArray(",\n    \"c\": \"9.00"), QIODevice::Append);
        QCOMPARE(index.newestTime(path, QStringLiteral("c"), now), now);
        QCOMPARE(index.newestWholeTime(path, QStringLiteral("c")), std::nullopt);
        QCOMPARE(index.newestWholeTime(path, QStringLiteral("a")), 7.0);
        QVERIFY(QFile::resize(path, QFileInfo(path).size() - 4));
        writeFile(path, QByteArray("9.000000\"\n}\n"), QIODevice::Append);
        QCOMPARE(index.newestTime(path, QStringLiteral("c"), now), 9.0);
        QCOMPARE(index.newestTime(path, QStringLiteral("b"), now), 8.0);

        // Written again in place, longer: read whole again.
        writeFile(path, QByteArray("{\"b\": \"2.000000\", \"d\": 3, \"e\": \"soon\"}  "));
        QCOMPARE(index.newestTime(path, QStringLiteral("a"), now), std::nullopt);
        QCOMPARE(index.newestTime(path, QStringLiteral("b"), now), 2.0);
        QCOMPARE(index.newestTime(path, QStringLiteral("d"), now), 3.0);
        QCOMPARE(index.newestTime(path, QStringLiteral("e"), now), 0.0);

        // Not JSON: nothing is dated; removed: nothing is listed.
        writeFile(path, QByteArray("b: 2"));
        QCOMPARE(index.newestTime(path, QStringLiteral("b"), now), std::nullopt);
        QVERIFY(QFile::remove(path));
        QCOMPARE(index.newestTime(path, QStringLiteral("b"), now), std::nullopt);
    }
};

QTEST_APPLESS_MAIN(TestTRKCacheList)
#include "tst_trkcachelist.moc"
