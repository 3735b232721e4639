/*
 * Checks the shared helpers of the core against a manual clock: relative time texts from TimeStamp
 * and QSCommon, timestamp and number parsing, null tests, hex colours, image cropping and scaling,
 * text measuring, the status bar reset and finding the page in front. initTestCase switches the
 * clock to manual at base and cleanupTestCase switches it back, so every "now" in between comes
 * from setNow or from advancing the clock. Data-driven slots read their rows from the matching
 * _data slot. The window tests build real widgets and wait until they are exposed.
 */
#include "core/qscommon.h"
#include "core/timestamp.h"
#include "core/viewcontrollerutils.h"

#include "platform/base/clock.h"
#include "platform/kits/phoneapplication.h"
#include "platform/views/appwindow.h"
#include "platform/views/navigationstack.h"
#include "platform/views/page.h"
#include "platform/views/tableview.h"
#include "platform/views/tabcontainer.h"
#include "support/testsupport.h"

#include <QJsonValue>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

namespace {
// A multiple of 128 seconds, so the float reading of the time texts keeps
// it exactly.
constexpr qint64 base = 1699999744;

// Formats in the local time zone, the same zone the date-shaped results use, so expected dates
// match on any machine.
QString localText(qint64 secs, const QString &format)
{
    return QDateTime::fromSecsSinceEpoch(secs).toString(format);
}

// Page whose title, centred label and object name all carry the text, so the page found in front
// can be told apart and shows in the screenshot.
class LabelPage : public qh::Page
{
public:
    explicit LabelPage(const QString &text)
    {
        setTitle(text);
        auto *layout = new QVBoxLayout(this);
        auto *label = new QLabel(text);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
        setObjectName(text);
    }
};
} // namespace

class TestQSCommon : public QObject
{
    Q_OBJECT

    void setNow(qint64 secs) { qh::Clock::instance()->setNow(QDateTime::fromSecsSinceEpoch(secs)); }

private Q_SLOTS:
    // Fixes "now" at base for all tests until cleanupTestCase hands the clock back.
    void initTestCase() { qh::Clock::instance()->setManual(true, QDateTime::fromSecsSinceEpoch(base)); }
    void cleanupTestCase() { qh::Clock::instance()->setManual(false); }

    // Boundaries of the relative text: under 240 s reads just now, then whole minutes by
    // truncation (3599 / 60 = 59), from 3600 s whole hours (86399 gives 23), and from a full day
    // the date of the timestamp. A time ahead of now reads just now.
    void timePrompt_data()
    {
        QTest::addColumn<qint64>("age");
        QTest::addColumn<QString>("expected");
        QTest::newRow("239 s") << qint64(239) << QStringLiteral("刚刚");
        QTest::newRow("240 s") << qint64(240) << QStringLiteral("4分钟前");
        QTest::newRow("3599 s") << qint64(3599) << QStringLiteral("59分钟前");
        QTest::newRow("an hour") << qint64(3600) << QStringLiteral("1小时前");
        QTest::newRow("a day less a second") << qint64(86399) << QStringLiteral("23小时前");
        QTest::newRow("a day") << qint64(86400) << localText(base - 86400, QStringLiteral("yyyy-MM-dd"));
        QTest::newRow("an hour ahead") << qint64(-3600) << QStringLiteral("刚刚");
    }

    void timePrompt()
    {
        QFETCH(qint64, age);
        QFETCH(QString, expected);
        setNow(base);
        QCOMPARE(TimeStamp::TimePromptWithTimeStamp(base - age), expected);
    }

    // The lowest timestamp gives an empty string, while the highest counts as a future time and
    // reads just now.
    void timePromptOfWildTimes()
    {
        setNow(base);
        QCOMPARE(TimeStamp::TimePromptWithTimeStamp(std::numeric_limits<qint64>::min()), QString());
        QCOMPARE(TimeStamp::TimePromptWithTimeStamp(std::numeric_limits<qint64>::max()), QStringLiteral("刚刚"));
    }

    // TimeToTurn parses text and uses its own steps. 10 s is just now, but 30 s already reads 1
    // minute. Up to 20 days shows as days, 100 days as full date and time, and 400 days as years.
    // Empty text reads as 0, giving an age measured from 1970, and a value far too large gives an
    // empty string.
    void timeToTurn_data()
    {
        QTest::addColumn<QString>("timestamp");
        QTest::addColumn<qint64>("age");
        QTest::addColumn<QString>("expected");
        const QString t = QString::number(base);
        QTest::newRow("10 s") << t << qint64(10) << QStringLiteral("刚刚");
        QTest::newRow("30 s: 0 minutes read 1") << t << qint64(30) << QStringLiteral("1分钟前");
        QTest::newRow("59 min") << t << qint64(3599) << QStringLiteral("59分钟前");
        QTest::newRow("5 h") << t << qint64(5 * 3600) << QStringLiteral("5小时前");
        QTest::newRow("20 days") << t << qint64(20 * 86400) << QStringLiteral("20天前");
        QTest::newRow("100 days") << t << qint64(100 * 86400) << localText(base, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QTest::newRow("400 days") << t << qint64(400 * 86400) << QStringLiteral("1年前");
        QTest::newRow("future") << t << qint64(-500) << QStringLiteral("刚刚");
        QTest::newRow("empty reads as 1970") << QString() << qint64(0) << QStringLiteral("54年前");
        // The text is read as its leading number. Float spacing near 1.7e9 is 128, so the .75
        // rounds away and base is kept exactly, leaving an age of 7200 s, that is, 2 hours.
        QTest::newRow("float") << (t + QStringLiteral(".75xyz")) << qint64(7200) << QStringLiteral("2小时前");
        QTest::newRow("huge") << QStringLiteral("1e30") << qint64(0) << QString();
    }

    // The timestamp stays at base while now moves to base + age.
    void timeToTurn()
    {
        QFETCH(QString, timestamp);
        QFETCH(qint64, age);
        QFETCH(QString, expected);
        setNow(base + age);
        QCOMPARE(QSCommon::TimeToTurn(timestamp), expected);
    }

    // Only just now and 1 minute count as fresh. Two minutes, hours and any date all ask for new
    // data.
    void isLoadNewData_data()
    {
        QTest::addColumn<QString>("age");
        QTest::addColumn<bool>("load");
        QTest::newRow("just now") << QStringLiteral("刚刚") << false;
        QTest::newRow("1 minute") << QStringLiteral("1分钟前") << false;
        QTest::newRow("2 minutes") << QStringLiteral("2分钟前") << true;
        QTest::newRow("hours") << QStringLiteral("3小时前") << true;
        QTest::newRow("date") << QStringLiteral("2016-01-01 10:00:00") << true;
    }

    void isLoadNewData()
    {
        QFETCH(QString, age);
        QFETCH(bool, load);
        QCOMPARE(QSCommon::isLoadNewData(age), load);
    }

    // currTimestamp prints seconds with six decimals. Text that is not a number reads as 0, giving
    // 1970 in local time, and -1e38 gives an empty string.
    void timeTexts()
    {
        setNow(base);
        QCOMPARE(QSCommon::currTimestamp(), QStringLiteral("1699999744.000000"));
        QCOMPARE(QSCommon::getTimeToShowWithTimestamp(QString::number(base)),
                 localText(base, QStringLiteral("yyyy-MM-dd HH:mm")));
        QCOMPARE(QSCommon::getTimeToShowWithTimestamp(QStringLiteral("nonsense")),
                 localText(0, QStringLiteral("yyyy-MM-dd HH:mm")));
        QCOMPARE(QSCommon::getTimeToShowWithTimestamp(QStringLiteral("-1e38")), QString());
    }

    // The text is read as Shanghai time, eight hours ahead of UTC: 1970-01-01 08:00:00 is 0, and
    // 2016-01-01 00:00:00 is 1451606400 - 28800 = 1451577600. Anything not in the full
    // date-with-seconds format, empty included, gives 0.
    void turnToTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("new year in Shanghai") << QStringLiteral("2016-01-01 00:00:00") << QStringLiteral("1451577600");
        QTest::newRow("epoch there") << QStringLiteral("1970-01-01 08:00:00") << QStringLiteral("0");
        QTest::newRow("no seconds") << QStringLiteral("2016-01-01 00:00") << QStringLiteral("0");
        QTest::newRow("garbage") << QStringLiteral("yesterday") << QStringLiteral("0");
        QTest::newRow("empty") << QString() << QStringLiteral("0");
    }

    void turnToTime()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(QSCommon::TurnToTime(text), expected);
    }

    // A missing value, a null pointer and a JSON null, whether wrapped or converted, count as
    // null. Empty text, zero and an empty map do not.
    void isNull_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("null");
        QTest::newRow("nothing") << QVariant() << true;
        QTest::newRow("null pointer") << QVariant::fromValue(nullptr) << true;
        QTest::newRow("json null") << QVariant(QJsonValue(QJsonValue::Null)) << true;
        QTest::newRow("json null converted") << QJsonValue(QJsonValue::Null).toVariant() << true;
        QTest::newRow("empty text") << QVariant(QString()) << false;
        QTest::newRow("zero") << QVariant(0) << false;
        QTest::newRow("empty map") << QVariant(QVariantMap()) << false;
    }

    void isNull()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, null);
        QCOMPARE(QSCommon::isNull(value), null);
    }

    // null edits the map in place and returns it. Only empty strings become a single space; a
    // blank, zero, null pointer and empty byte array stay as they were.
    void nullFillsOnlyEmptyTexts()
    {
        QVariantMap d{{QStringLiteral("empty"), QString()},
                      {QStringLiteral("space"), QStringLiteral(" ")},
                      {QStringLiteral("number"), 0},
                      {QStringLiteral("null"), QVariant::fromValue(nullptr)},
                      {QStringLiteral("bytes"), QByteArray()}};
        const QVariantMap before = d;
        QVariantMap &same = QSCommon::null(d);
        QCOMPARE(&same, &d);
        QCOMPARE(d.value(QStringLiteral("empty")).toString(), QStringLiteral(" "));
        for (const QString &k : {QStringLiteral("space"), QStringLiteral("number"), QStringLiteral("null"), QStringLiteral("bytes")})
            QCOMPARE(d.value(k), before.value(k));
    }

    // The first six characters are read as three hex pairs and the rest is ignored; fewer than six
    // gives grey 137. A pair that is not hex reads 0. In #ff8000 the pairs are #f, f8 and 00,
    // giving 0, 248, 0, and in 0x1234 they are 0x, 12 and 34.
    void hexColor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("orange") << QStringLiteral("ff8000") << QColor(255, 128, 0);
        QTest::newRow("upper case, extra ignored") << QStringLiteral("EE5558zz") << QColor(238, 85, 88);
        QTest::newRow("too short") << QStringLiteral("abc") << QColor(137, 137, 137);
        QTest::newRow("empty") << QString() << QColor(137, 137, 137);
        QTest::newRow("number sign: its pair reads 0") << QStringLiteral("#ff8000") << QColor(0, 248, 0);
        QTest::newRow("0x prefix") << QStringLiteral("0x1234") << QColor(0, 18, 52);
        QTest::newRow("not hex") << QStringLiteral("zzzzzz") << QColor(0, 0, 0);
    }

    // Comparing rgb() ignores alpha, so opacity is checked separately.
    void hexColor()
    {
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        const QColor c = QSCommon::hexColorToRed(text);
        QCOMPARE(c.rgb(), colour.rgb());
        QCOMPARE(c.alphaF(), 1.0f);
    }

    // floatValue reads the leading number after blanks, with sign, fraction and exponent.
    // integerValue stops at the first non-digit, so 1e3 gives 1 and -3.5 gives -3, and a value
    // past the range clamps to the qint64 maximum. 1700000000 is a multiple of 128, so it is exact
    // as a float.
    void numberReadings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<float>("floatValue");
        QTest::addColumn<qint64>("integerValue");
        QTest::newRow("plain") << QStringLiteral("42") << 42.0f << qint64(42);
        QTest::newRow("blanks and sign") << QStringLiteral("  -3.5abc") << -3.5f << qint64(-3);
        QTest::newRow("no number") << QStringLiteral("abc") << 0.0f << qint64(0);
        QTest::newRow("exponent") << QStringLiteral("1e3") << 1000.0f << qint64(1);
        QTest::newRow("overflow") << QStringLiteral("99999999999999999999999") << 1e23f << std::numeric_limits<qint64>::max();
        QTest::newRow("float rounding") << QStringLiteral("1700000000") << 1700000000.0f << qint64(1700000000);
    }

    void numberReadings()
    {
        QFETCH(QString, text);
        QFETCH(float, floatValue);
        QFETCH(qint64, integerValue);
        QCOMPARE(QSCommon::floatValue(text), floatValue);
        QCOMPARE(QSCommon::integerValue(text), integerValue);
    }

    // isDisIDNull runs the first callback for an empty id and the second otherwise; an empty
    // callback is skipped.
    void emptyOrNotBlocks()
    {
        int empty = 0;
        int notEmpty = 0;
        QSCommon::isDisIDNull(QString(), [&] { ++empty; }, [&] { ++notEmpty; });
        QCOMPARE(empty, 1);
        QCOMPARE(notEmpty, 0);
        QSCommon::isDisIDNull(QStringLiteral("a"), [&] { ++empty; }, [&] { ++notEmpty; });
        QCOMPARE(empty, 1);
        QCOMPARE(notEmpty, 1);
        QSCommon::isDisIDNull(QStringLiteral("a"), [&] { ++empty; }, {}); // skipped, no crash
        QSCommon::isDisIDNull(QString(), {}, {});
    }

    void pictures()
    {
        QImage image(100, 50, QImage::Format_ARGB32);
        image.fill(Qt::white);
        // Left half white, right half red, so a crop across x 50 shows both.
        QPainter(&image).fillRect(50, 0, 50, 50, Qt::red);

        // Crops x 40 to 60, so its first column lies in the white half and its last in the red
        // half.
        const QImage part = QSCommon::getSubImage(QRect(40, 10, 20, 20), image);
        QCOMPARE(part.size(), QSize(20, 20));
        QCOMPARE(part.pixelColor(0, 0), QColor(Qt::white));
        QCOMPARE(part.pixelColor(19, 0), QColor(Qt::red));
        // A rectangle reaching past the image is clipped to what lies inside, 90 to 100 by 40 to
        // 50. One wholly outside, or a null image, gives a null image.
        QCOMPARE(QSCommon::getSubImage(QRect(90, 40, 30, 30), image).size(), QSize(10, 10));
        QVERIFY(QSCommon::getSubImage(QRect(200, 0, 10, 10), image).isNull());
        QVERIFY(QSCommon::getSubImage(QRect(0, 0, 10, 10), QImage()).isNull());

        // Scaling to 10 by 10 keeps the right half red. A zero width gives a null image, and
        // cancelDefaultBlue returns the image unchanged.
        const QImage scaled = QSCommon::scaleToSize(image, QSizeF(10, 10));
        QCOMPARE(scaled.size(), QSize(10, 10));
        QCOMPARE(scaled.pixelColor(9, 5).red(), 255);
        QVERIFY(QSCommon::scaleToSize(image, QSizeF(0, 10)).isNull());
        QCOMPARE(QSCommon::cancelDefaultBlue(image), image);
    }

    // boudingRectWithSize wraps the text to the given width. The one-line size is wider than 100,
    // while the wrapped one fits within 100 and takes more than two lines. A height bound of 2.5
    // lines cuts the result to at most that, but never below one line. A larger font is wider, and
    // empty text has width 0.
    void textSizes()
    {
        const QString text = QStringLiteral("青禾自媒体的一段很长的简介文字，用来测量换行以后的高度。");
        const QSizeF oneLine = QSCommon::boudingRectWithSize(QSizeF(10000, 10000), text, 14);
        const QSizeF wrapped = QSCommon::boudingRectWithSize(QSizeF(100, 10000), text, 14);
        QVERIFY(oneLine.width() > 100);
        QVERIFY(wrapped.width() <= 100);
        QVERIFY(wrapped.height() > oneLine.height() * 2);
        const QSizeF cut = QSCommon::boudingRectWithSize(QSizeF(100, oneLine.height() * 2.5), text, 14);
        QVERIFY(cut.height() <= oneLine.height() * 2.5);
        QVERIFY(cut.height() >= oneLine.height());
        QVERIFY(QSCommon::boudingRectWithSize(QSizeF(10000, 100), text, 20).width() > oneLine.width());
        QCOMPARE(QSCommon::boudingRectWithSize(QSizeF(100, 100), QString(), 14).width(), 0.0);

        QFont font;
        font.setPointSizeF(14);
        // labelBoundingSize measures with a QFont and also wraps to the width.
        const QSizeF label = QSCommon::labelBoundingSize(QSizeF(100, 10000), font, text);
        QVERIFY(label.width() <= 100);
        QVERIFY(label.height() > oneLine.height());
    }

    // showStatusBar puts the style back to 0 after 200 ms on the manual clock. At 199 ms it is
    // still 1, and one more millisecond resets it.
    void statusBarBackToDefaultAfterAFifthOfASecond()
    {
        auto *app = qh::PhoneApplication::sharedApplication();
        app->setStatusBarStyle(1);
        QSCommon::showStatusBar();
        qh::Clock::instance()->advance(199);
        QCOMPARE(app->statusBarStyle(), 1);
        qh::Clock::instance()->advance(1);
        QCOMPARE(app->statusBarStyle(), 0);
    }

    // The helper sets a zero-height footer view on the table; a null table is accepted.
    void extraCellLinesHidden()
    {
        qh::TableView table;
        table.resize(320, 480);
        QSCommon::setExtraCellLineHidden(&table);
        QVERIFY(table.tableFooterView());
        QCOMPARE(table.tableFooterView()->height(), 0);
        QSCommon::setExtraCellLineHidden(nullptr);
    }

    // findBestViewController returns null for null, and a tab container without tabs returns
    // itself. With tabs, it follows the selected tab's stack to its top page, and on to a page
    // presented from it.
    void pageInFront()
    {
        qh::AppWindow window;
        window.followScreenMetrics(false);
        window.resize(375, 667);
        QVERIFY(!Utils::findBestViewController(nullptr));

        auto *tabs = new qh::TabContainer;
        QCOMPARE(Utils::findBestViewController(tabs), tabs); // no tabs yet
        auto *stack = new qh::NavigationStack(new LabelPage(QStringLiteral("首页")));
        auto *other = new qh::NavigationStack(new LabelPage(QStringLiteral("我的")));
        tabs->setPages({other, stack});
        tabs->setSelectedIndex(1);
        window.setRootPage(tabs);
        window.makeKeyAndVisible();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto *pushed = new LabelPage(QStringLiteral("文章"));
        stack->pushPage(pushed, false);
        QCOMPARE(Utils::currentViewController(), pushed);
        // getCurrentVC returns the window's root page, not the page pushed inside it.
        QCOMPARE(QSCommon::getCurrentVC(), tabs);

        auto *presented = new LabelPage(QStringLiteral("登录"));
        pushed->presentPage(presented, false);
        qh::Clock::instance()->advance(1000);
        QCOMPARE(Utils::currentViewController(), presented);
        QCOMPARE(Utils::findBestViewController(tabs), presented);
        // For the unselected tab, the result is its own stack's top page.
        QCOMPARE(Utils::findBestViewController(other), other->topPage());
        qh::test::saveScreen(&window, QStringLiteral("core_page_in_front"));

        // An alert-level key window hands over to the normal one.
        qh::AppWindow alertWindow;
        // Even with the alert window as key, getCurrentVC still reports the root page of the
        // normal window.
        alertWindow.setLevel(qh::AppWindow::Alert);
        alertWindow.makeKeyAndVisible();
        QCOMPARE(QSCommon::getCurrentVC(), tabs);
    }
};

// QTEST_MAIN builds a full application object, which the widgets and windows here need.
QTEST_MAIN(TestQSCommon)
#include "tst_qscommon.moc"
