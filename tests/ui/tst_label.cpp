/*
 * Checks the kit labels: markup-like text stays literal, long text is capped, and TRKLabel finds
 * links, styles them, passes taps to its delegate and measures text. Links are found only when the
 * label draws, so the tests call grab() before they look at links or tap. pointOf() repeats
 * TRKLabel's own layout, using the class text font, wrapping and label width, to turn a character
 * index into a tap point. Recorder answers both delegate overloads, while PhoneOnly answers only
 * phone numbers.
 */
#include "support/testsupport.h"
#include "platform/views/tableviewcell.h"
#include "platform/widgets/imageview.h"
#include "platform/widgets/label.h"
#include "ui/badges.h"
#include "ui/rowkit.h"
#include "ui/trklabel.h"

#include <QtTest>

namespace {

// Recorder also derives from QObject. The deleted-delegate case relies on this when it expects the
// label to drop a delegate once it is destroyed.
struct Recorder : public QObject, public TRKLabelDelegate
{
    QList<QUrl> urls;
    QStringList numbers;
    // The two overloads differ only in argument type: a QUrl reports an address and a QString
    // reports a phone number.
    void TRKLabel(::TRKLabel *, const QUrl &url) override { urls << url; }
    void TRKLabel(::TRKLabel *, const QString &number) override { numbers << number; }
};

// Answers only phone numbers, as the chat cells do.
struct PhoneOnly : public TRKLabelDelegate
{
    // PhoneOnly has no address overload and no QObject base.
    QStringList numbers;
    void TRKLabel(::TRKLabel *, const QString &number) override { numbers << number; }
};

// Where the middle of the character at `index` is drawn.
QPointF pointOf(TRKLabel &label, int index)
{
    // The layout uses TRKLabel::textFont() rather than the label's own font, which matches
    // measuringIgnoresTheLabelFont.
    QTextLayout layout(label.text(), TRKLabel::textFont());
    QTextOption option;
    // Each line takes the label's width and is stacked below the previous one, which mirrors how
    // the label wraps long text.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(label.width());
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    const QTextLine line = layout.lineForTextPosition(index);
    // The x value is the midpoint between the cursor positions before and after the character. The
    // y value is half an ascent below the line top, which lands inside the glyph.
    const qreal x = (line.cursorToX(index) + line.cursorToX(index + 1)) / 2;
    return QPointF(x, line.y() + line.ascent() / 2);
}

} // namespace

class TestLabel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Text from replies, pages and users: every kit label keeps it as the
    // characters it is, whatever markup it looks like.
    void outsideTextIsPlain_data()
    {
        QTest::addColumn<QString>("text");
        // Each row looks like a tag or entity. Every label must keep PlainText format and return
        // the string unchanged.
        QTest::newRow("picture") << QStringLiteral("<img src=\"/nonexistent/picture.png\">");
        QTest::newRow("bold") << QStringLiteral("<b>粗体</b>");
        QTest::newRow("link") << QStringLiteral("<a href=\"http://example.com\">点我</a>");
        QTest::newRow("entity") << QStringLiteral("<p>&amp;&lt;</p>");
    }
    void outsideTextIsPlain()
    {
        QFETCH(QString, text);
        QWidget host;
        qh::TableViewCell cell(QStringLiteral("cell"), &host);
        // All five labels, including the two that belong to the cell, are owned by host.
        const QList<QLabel *> labels{new qh::Label(text, &host), new TRKLabel(QRectF(0, 0, 200, 40), &host),
                                     new QSNBadgeView(QRectF(0, 0, 20, 20), &host), cell.textLabel(),
                                     cell.detailTextLabel()};
        for (QLabel *label : labels) {
            label->setText(text);
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QCOMPARE(label->text(), text);
        }
    }

    void longTextIsCut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // Text at the cap passes through unchanged. One unit over the cap keeps cap - 1 'a's plus
        // an ellipsis, so the result is cap units long.
        const qsizetype cap = qh::kLabelTextCap;
        const QString full(cap, QLatin1Char('a'));
        QTest::newRow("short") << QStringLiteral("短") << QStringLiteral("短");
        QTest::newRow("at the cap") << full << full;
        QTest::newRow("one over") << full + QLatin1Char('b') << QString(cap - 1, QLatin1Char('a')) + QChar(0x2026);
        // A cut inside a surrogate pair would leave half a character.
        const QString pair = QString(cap - 2, QLatin1Char('a')) + QStringLiteral("\U0001F600\U0001F600");
        // Here cap - 2 'a's are followed by two surrogate pairs, which is cap + 2 units in total.
        // Cutting at cap - 1 would split the first pair, so that pair is dropped as well and only
        // cap - 2 'a's plus the ellipsis remain.
        QTest::newRow("pair at the cut") << pair << QString(cap - 2, QLatin1Char('a')) + QChar(0x2026);
        QTest::newRow("200,000") << QString(200000, QChar(0x8bc4)) << QString(cap - 1, QChar(0x8bc4)) + QChar(0x2026);
    }
    void longTextIsCut()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        // The same cap must come out of cappedText, qh::Label, RowTextView and TRKLabel::setLink.
        QCOMPARE(qh::cappedText(text), shown);
        qh::Label label;
        label.setText(text);
        QCOMPARE(label.text(), shown);
        RowTextView row(14);
        row.setText(text);
        QCOMPARE(row.text(), shown);
        TRKLabel trk(QRectF(0, 0, 300, 100));
        QCOMPARE(trk.setLink(text).text, shown);
        // The uncut text measures no taller than the capped text, which shows that getTextSize
        // applies the cap too.
        QVERIFY(TRKLabel::getTextSize(text, QSizeF(300, 1e9)).height() <= TRKLabel::getTextSize(shown, QSizeF(300, 1e9)).height());
    }

    void linksFound_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("kinds");
        QTest::addColumn<QStringList>("targets");
        QTest::newRow("number after Chinese") << QStringLiteral("你好13812345678")
                                              << QList<int>{TRKLinkRecord::PhoneNumber} << QStringList{QStringLiteral("13812345678")};
        QTest::newRow("address in a sentence") << QStringLiteral("请看 http://www.example.com/a 谢谢")
                                               << QList<int>{TRKLinkRecord::Link} << QStringList{QStringLiteral("http://www.example.com/a")};
        QTest::newRow("two addresses") << QStringLiteral("http://a.example.com 和 https://b.example.org")
                                       << QList<int>{TRKLinkRecord::Link, TRKLinkRecord::Link}
                                       << QStringList{QStringLiteral("http://a.example.com"), QStringLiteral("https://b.example.org")};
        // A number inside an address gives two records, the link first and then the phone number.
        QTest::newRow("number inside address") << QStringLiteral("http://x.example.com/13812345678")
                                               << QList<int>{TRKLinkRecord::Link, TRKLinkRecord::PhoneNumber}
                                               << QStringList{QStringLiteral("http://x.example.com/13812345678"), QStringLiteral("13812345678")};
        // Five digits are not reported as a phone number.
        QTest::newRow("plain text") << QStringLiteral("没有链接的文字 12345") << QList<int>{} << QStringList{};
        QTest::newRow("empty") << QString() << QList<int>{} << QStringList{};
    }
    void linksFound()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, kinds);
        QFETCH(QStringList, targets);
        TRKLabel label(QRectF(0, 0, 300, 120));
        label.setText(text);
        label.grab(); // draws, which finds the links
        const auto links = label.links();
        QCOMPARE(links.size(), kinds.size());
        for (int i = 0; i < links.size(); ++i) {
            QCOMPARE(int(links[i].kind), kinds[i]);
            // Link records are compared by URL and phone records by number.
            QCOMPARE(links[i].kind == TRKLinkRecord::Link ? links[i].url.toString() : links[i].phoneNumber, targets[i]);
        }
        // The label has a frame only when its text is non-empty.
        QCOMPARE(label.hasFrame(), !text.isEmpty());
    }

    void looksOfLinks()
    {
        TRKLabel label(QRectF(0, 0, 300, 60));
        label.setAttributedTextColor(Qt::darkGreen);
        const QString text = QStringLiteral("电话13812345678 网址 http://a.example.com");
        // Index 0 is plain text. Index 3 is a digit of the number, because the number starts at
        // index 2. The URL index points inside "http".
        const TRKAttributedText look = label.setLink(text);
        const QTextCharFormat plain = look.formatAt(0);
        QCOMPARE(plain.foreground().color(), QColor(Qt::darkGreen));
        QVERIFY(!plain.fontUnderline());
        const QTextCharFormat phone = look.formatAt(3);
        QCOMPARE(phone.foreground().color(), QColor(Qt::darkGreen));
        QVERIFY(phone.fontUnderline());
        const QTextCharFormat url = look.formatAt(int(text.indexOf(QLatin1String("http"))) + 2);
        // Addresses take a fixed mid grey rather than the colour that was set, while phone numbers
        // keep that colour and gain an underline.
        QCOMPARE(url.foreground().color(), QColor::fromRgbF(0.5f, 0.5f, 0.5f));
        QVERIFY(url.fontUnderline());
        QCOMPARE(plain.font().pixelSize(), 15);
        QCOMPARE(TRKLabel().getAttributedTextColor(), QColor(Qt::black));
    }

    void tapsReachTheDelegate()
    {
        TRKLabel label(QRectF(0, 0, 300, 120));
        Recorder recorder;
        label.setTRKLabelDelegate(&recorder);
        label.setText(QStringLiteral("你好13812345678，见 http://a.example.com 或 http://b.example.com/x"));
        label.show();
        label.grab();
        qh::test::saveScreen(&label, QStringLiteral("label_links"));

        QTest::mouseClick(&label, Qt::LeftButton, {}, pointOf(label, 4).toPoint());
        QCOMPARE(recorder.numbers, QStringList{QStringLiteral("13812345678")});
        const int second = int(label.text().indexOf(QLatin1String("http://b")));
        QTest::mouseClick(&label, Qt::LeftButton, {}, pointOf(label, second + 3).toPoint());
        QCOMPARE(recorder.urls, QList<QUrl>{QUrl(QStringLiteral("http://b.example.com/x"))});
        // Plain text is not taken: the press goes on to the views behind.
        QVERIFY(!label.getLinkWithPoint(pointOf(label, 0)));
    }

    void numberInsideAddressReportsAddress()
    {
        TRKLabel label(QRectF(0, 0, 320, 60));
        Recorder recorder;
        label.setTRKLabelDelegate(&recorder);
        label.setText(QStringLiteral("http://x.example.com/13812345678"));
        label.grab();
        label.handleTap(pointOf(label, 25));
        QCOMPARE(recorder.urls.size(), 1);
        QVERIFY(recorder.numbers.isEmpty());
    }

    void delegateWithoutAddressMethodGetsNothing()
    {
        TRKLabel label(QRectF(0, 0, 300, 60));
        PhoneOnly phoneOnly;
        label.setTRKLabelDelegate(&phoneOnly);
        label.setText(QStringLiteral("http://a.example.com"));
        label.grab();
        // PhoneOnly has no address method. The tap on the URL reaches nothing, and the label does
        // not fall back to reporting a number.
        label.handleTap(pointOf(label, 5));
        QVERIFY(phoneOnly.numbers.isEmpty());

        // A delegate that went away is forgotten.
        auto *gone = new Recorder;
        label.setTRKLabelDelegate(gone);
        // After the delete the label reports no delegate, and the tap that follows must not reach
        // the freed object.
        delete gone;
        QVERIFY(!label.labelDelegate());
        label.handleTap(pointOf(label, 5));
    }

    void reusedLabelForgetsOldLinks()
    {
        TRKLabel label(QRectF(0, 0, 300, 60));
        Recorder recorder;
        label.setTRKLabelDelegate(&recorder);
        label.setText(QStringLiteral("http://a.example.com"));
        label.grab();
        // The point is taken while the URL is shown. After the text changes and the label redraws,
        // the old link must not answer a tap there.
        const QPointF where = pointOf(label, 5);
        label.setText(QStringLiteral("abcdefghijklmnopqrst"));
        label.grab();
        label.handleTap(where);
        QVERIFY(recorder.urls.isEmpty());
        // Empty text clears both the links and the frame.
        label.setText(QString());
        label.grab();
        QVERIFY(label.links().isEmpty());
        QVERIFY(!label.hasFrame());
    }

    void measuringIgnoresTheLabelFont()
    {
        const QString text = QStringLiteral("青禾自媒体的一条私信 hello");
        // getTextSize is static and measures with a fixed font, so enlarging a label's font leaves
        // the result unchanged. A 60-wide box gives more lines than a 200-wide one.
        const QSizeF size = TRKLabel::getTextSize(text, QSizeF(200, 1000));
        TRKLabel big;
        QFont f = big.font();
        f.setPixelSize(40);
        big.setFont(f);
        QCOMPARE(TRKLabel::getTextSize(text, QSizeF(200, 1000)), size);
        QVERIFY(size.width() <= 200);
        QVERIFY(size.height() > 15);
        // Narrower bubbles wrap onto more lines.
        QVERIFY(TRKLabel::getTextSize(text, QSizeF(60, 1000)).height() > size.height());
    }
};

QTEST_MAIN(TestLabel)
#include "tst_label.moc"
