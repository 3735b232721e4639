/*
 * Tests two text scanners, getUrlWithString and getMobileNumWithString, which return the matches
 * of a URL pattern and a mobile number pattern in a string. The helper texts turns each match back
 * into the substring it covers, so data rows compare found text directly. Match positions are
 * counted in UTF-16 code units of the QString, as the emoji case shows.
 */
#include "core/qsnregular.h"

#include <QTest>

namespace {
// Uses capture 0, the whole match; an empty match list gives an empty list.
QStringList texts(const QList<QRegularExpressionMatch> &matches, const QString &in)
{
    QStringList out;
    for (const auto &m : matches)
        out << in.mid(m.capturedStart(0), m.capturedLength(0));
    return out;
}
} // namespace

class TestQSNRegular : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void patternsAreVerbatim()
    {
        // Pins the pattern's length and backslash count, so any edit to the pattern text fails
        // here.
        QCOMPARE(QSNRegular::urlPattern.size(), 184);
        QCOMPARE(QSNRegular::urlPattern.count(QLatin1Char('\\')), 12);
        // Prefixes 13, 15 or 18 followed by any digit, then eight more \d, eleven characters in
        // all.
        QCOMPARE(QSNRegular::mobilePattern, QStringLiteral("(((13[0-9])|(15([0-9]))|(18[0-9]))\\d{8})"));
        QVERIFY(QRegularExpression(QSNRegular::urlPattern).isValid());
    }

    void urls_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("full address ends before the comma")
            << QStringLiteral("看这里 https://news.example.cn:8080/a/b.php?id=3&x=y#top, 好")
            << QStringList{QStringLiteral("https://news.example.cn:8080/a/b.php?id=3&x=y#top")};
        QTest::newRow("capital WWW") << QStringLiteral("WWW.Example.COM/x") << QStringList{QStringLiteral("WWW.Example.COM/x")};
        // The row shows that the character after www need not be a dot.
        QTest::newRow("www and any one character") << QStringLiteral("wwwXexample.com") << QStringList{QStringLiteral("wwwXexample.com")};
        QTest::newRow("ftp, two in a row") << QStringLiteral("ftp://a.org (http://b.net)")
                                           << QStringList{QStringLiteral("ftp://a.org"), QStringLiteral("http://b.net")};
        QTest::newRow("e-mail only") << QStringLiteral("mail me: someone@example.com") << QStringList{};
        // A final label is matched only up to four letters, so the fifth letter is left out.
        QTest::newRow("last label of 5 letters stops at 4")
            << QStringLiteral("http://a.abcde") << QStringList{QStringLiteral("http://a.abcd")};
        // A Chinese character is not part of the path, so the match stops at the slash before it.
        QTest::newRow("chinese ends the path") << QStringLiteral("http://a.cn/路径") << QStringList{QStringLiteral("http://a.cn/")};
        QTest::newRow("empty") << QString() << QStringList{};
    }

    void urls()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        QCOMPARE(texts(QSNRegular::getUrlWithString(text), text), found);
    }

    void mobileNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("138") << QStringLiteral("电话13812345678。") << QStringList{QStringLiteral("13812345678")};
        // Nothing requires a boundary after the eleven digits, so the twelfth is simply left
        // outside the match.
        QTest::newRow("twelve digits: first eleven") << QStringLiteral("138123456789") << QStringList{QStringLiteral("13812345678")};
        // 14 is not among the accepted prefixes.
        QTest::newRow("147 is not found") << QStringLiteral("14712345678") << QStringList{};
        QTest::newRow("two numbers") << QStringLiteral("15000000000,18999999999")
                                     << QStringList{QStringLiteral("15000000000"), QStringLiteral("18999999999")};
        // Ten digits cannot fill the eight \d after the prefix.
        QTest::newRow("ten digits") << QStringLiteral("1381234567") << QStringList{};
        // \d matches full-width digits too, so the whole eleven-character run is found.
        QTest::newRow("full-width digits after the prefix") << QStringLiteral("138１２３４５６７８")
                                                            << QStringList{QStringLiteral("138１２３４５６７８")};
    }

    void mobileNumbers()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        QCOMPARE(texts(QSNRegular::getMobileNumWithString(text), text), found);
    }

    void rangesAreUtf16Positions()
    {
        const QString text = QStringLiteral("😀 www.qh.cn 13800000000");
        const auto urls = QSNRegular::getUrlWithString(text);
        QCOMPARE(urls.size(), 1);
        // The emoji takes code units 0 and 1 and the space unit 2, so www starts at 3.
        QCOMPARE(urls.first().capturedStart(0), 3); // the emoji is two code units
        const auto phones = QSNRegular::getMobileNumWithString(text);
        QCOMPARE(phones.size(), 1);
        QCOMPARE(phones.first().capturedStart(0), 13);
        QCOMPARE(phones.first().capturedLength(0), 11);
    }
};

QTEST_APPLESS_MAIN(TestQSNRegular)
#include "tst_qsnregular.moc"
