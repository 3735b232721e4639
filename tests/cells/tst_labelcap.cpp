// What a hostile reply puts into a row: every text field of every record a
// cell shows holds 200,000 characters. No label, text view or measure may
// lay out more than the labels' cap, whichever way the text got there
// (through a qh::Label, a plain QLabel pointer or a measuring helper): a
// private message that long would otherwise stall the recipient's main
// thread at every layout. Checked by what the labels hold and by what the
// measures answer, never by time.

#include "account/usercentre/usercentrecell.h"
#include "pageparts/rows/qsnauthorcell.h"
#include "pageparts/rows/qsncirclenotfollwcell.h"
#include "community/circles/qsncirclemembers.h"
#include "community/messages/qsnchatcell.h"
#include "community/messages/qsnmessagecells.h"
#include "community/messages/qsnmessagemodels.h"
#include "community/space/qsnexpandheader.h"
#include "community/space/qsnspacemodel.h"
#include "core/qscommon.h"
#include "core/qsndefaultresult.h"
#include "feed/discovery/qsnfoundrows.h"
#include "pageparts/rows/qsnhomecells.h"
#include "pageparts/rows/qsntableviewcell.h"
#include "pageparts/rows/qsntextmeasure.h"
#include "live/list/qsnlivecell.h"
#include "live/list/qsnlivelistresult.h"
#include "platform/views/page.h"
#include "platform/views/tableviewcell.h"
#include "platform/widgets/attributedtext.h"
#include "platform/widgets/label.h"
#include "reading/comments/qsncomemntlistcell.h"
#include "reading/comments/qsncommentlistmodel.h"
#include "reading/userlists/qsnhistoryandcollectioncell.h"
#include "support/testsupport.h"
#include "ui/rowkit.h"
#include "ui/trklabel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMetaProperty>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// 200,000 characters of words, Chinese, a link and a mobile number, so
// every rule a label applies (wrapping, link and number marks) has work.
QString hostileText()
{
    // Built once by the lambda and returned as the same string on every call. Pieces are appended
    // until the length reaches 200,000, so the last piece can overshoot by less than one piece;
    // the reserve covers that overshoot so the final append does not reallocate.
    static const QString text = [] {
        const QString piece = QStringLiteral("青禾 hostile https://evil.example/x 13800000000 长文本 ");
        QString out;
        out.reserve(200000 + piece.size());
        while (out.size() < 200000)
            out += piece;
        // Cuts the overshoot away, leaving exactly 200,000 characters whatever the piece's length.
        out.truncate(200000);
        return out;
    }();
    return text;
}

// Every text property of the record set to `text`.
void fill(QObject *record, const QString &text)
{
    // propertyCount() includes inherited properties, so QObject's writable objectName is
    // overwritten with the text as well.
    const QMetaObject *meta = record->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // Only writable properties whose type is exactly QString are set; numbers, lists and byte
        // arrays keep their defaults.
        if (property.isWritable() && property.metaType() == QMetaType::fromType<QString>())
            property.write(record, text);
    }
}

// T must be a default-constructible QObject; every record built this way is separate, but all
// share the one cached hostile string by default.
template<typename T>
QSharedPointer<T> filled(const QString &text = hostileText())
{
    auto record = QSharedPointer<T>::create();
    fill(record.data(), text);
    return record;
}

// Texts longer than the cap that `root` and its children hold, after they
// were measured; each named by its class.
QStringList longTexts(QWidget *root)
{
    QStringList out;
    // The root is prepended because findChildren returns only descendants, and a cell can itself
    // be a label.
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *widget : std::as_const(widgets)) {
        QString text;
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            (void)label->sizeHint(); // what a layout asks first
            text = label->text();
            // A TRKLabel keeps its content apart from what QLabel shows; the longer of the two is
            // the one judged.
            if (auto *links = qobject_cast<TRKLabel *>(widget); links && links->content().text.size() > text.size())
                text = links->content().text;
        } else if (auto *row = qobject_cast<RowTextView *>(widget)) {
            text = row->text();
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            text = button->text();
        }
        // Strictly longer: a text of exactly the cap passes. Each entry reads "Class objectName:
        // length" so a failure names the widget.
        if (text.size() > qh::kLabelTextCap)
            out << QStringLiteral("%1 %2: %3").arg(QString::fromLatin1(widget->metaObject()->className()),
                                                   widget->objectName(), QString::number(text.size()));
    }
    return out;
}

// One row per cell; make returns a new, parentless widget that the caller owns.
struct CellCase
{
    const char *name;
    std::function<QWidget *()> make; // the cell, filled as its list fills it
};

const QList<CellCase> &cellCases()
{
    // Static, so the list and its names are built once for both the data function and the test;
    // each make still builds a fresh cell on every call.
    static const QList<CellCase> cases = {
        {"chat, the other party's message",
         [] {
             auto *cell = new QSNLeftChatCell;
             cell->setCellData(filled<QSNMyMessageResult>());
             return cell;
         }},
        {"chat, the user's own message",
         [] {
             auto *cell = new QSNRightChatCell;
             cell->setCellData(filled<QSNMyMessageResult>());
             return cell;
         }},
        {"conversation row",
         [] {
             auto *cell = new QSNMessageListCell;
             cell->setCellResult(filled<QSMessagerListResult>());
             return cell;
         }},
        {"blocked user row",
         [] {
             auto *cell = new QSNShieldindListCell;
             // As the block list fills it.
             QLabel *name = cell->nicknameLabel;
             // Only the username string outlives this line; the temporary record is released once
             // it is read.
             name->setText(filled<QSNShieldindListResult>()->username());
             return cell;
         }},
        {"comment row",
         [] {
             auto *cell = new QSNComemntListCell;
             cell->setCell(filled<QSNCommentListResult>());
             return cell;
         }},
        {"history and favourites row",
         [] {
             auto *cell = new QSNHistoryAndCollectionCell;
             cell->setResult(filled<QSNDefaultResult>());
             return cell;
         }},
        {"feed, large picture",
         [] {
             auto *cell = new QSNHomeDefaultCell;
             cell->setCellData(filled<QSNDefaultResult>(), {0, 0});
             return cell;
         }},
        {"feed, three pictures",
         [] {
             auto *cell = new QSNHomeImagesCell;
             cell->setCellData(filled<QSNDefaultResult>(), {0, 0});
             return cell;
         }},
        {"feed, one picture",
         [] {
             auto *cell = new QSNHomeImageCell;
             cell->setCellData(filled<QSNDefaultResult>(), {0, 0});
             return cell;
         }},
        {"feed, text only",
         [] {
             auto *cell = new QSNHomeNoneImageCell;
             cell->setCellData(filled<QSNDefaultResult>(), {0, 0});
             return cell;
         }},
        {"feed, activity",
         [] {
             auto *cell = new QSNActivityCell;
             cell->setCellData(filled<QSNDefaultResult>(), {0, 0});
             return cell;
         }},
        {"feed, customised",
         [] {
             auto *cell = new QSNHomeCustomizeCell;
             cell->setCellData(filled<QSNDefaultResult>(), {0, 0});
             return cell;
         }},
        {"discovery, authors",
         [] {
             auto *cell = new QSNFoundCelebrityCell(0, QStringLiteral("celebrity"), 120, QSizeF(90, 90), 100);
             cell->setCellData({filled<QSNDefaultResult>(), filled<QSNDefaultResult>()});
             return cell;
         }},
        {"discovery, hot documents",
         [] {
             auto *cell = new QSNHotdocsCell(QStringLiteral("hotdocs"));
             cell->setCellData({filled<QSNDefaultResult>(), filled<QSNDefaultResult>()});
             return cell;
         }},
        {"discovery, topic",
         [] {
             auto *cell = new QSNThemeListCell;
             cell->setCell(filled<QSNDefaultResult>());
             return cell;
         }},
        {"author row",
         [] {
             auto *cell = new QSNAuthorCell;
             cell->setCell(filled<QSNDefaultResult>());
             return cell;
         }},
        {"recommended authors",
         [] {
             auto *cell = new QSNCircleNotFollwCell;
             cell->setDatas({filled<QSNDefaultResult>(), filled<QSNDefaultResult>()});
             return cell;
         }},
        {"recommended author",
         [] {
             auto *cell = new QSNCelebrityCollectionCell;
             cell->setCell(filled<QSNDefaultResult>());
             return cell;
         }},
        {"circle member row",
         [] {
             auto *cell = new QSNCircleCell;
             auto record = filled<QSNCircleResult>();
             cell->setModel(record.data());
             return cell;
         }},
        {"circle member tile",
         [] {
             auto *view = new QSNCircleView(QRect(0, 0, 90, 120));
             auto record = filled<QSNCircleResult>();
             view->setModel(record.data());
             return view;
         }},
        {"author space header",
         [] {
             auto *view = new QSNSpaceHeaderView;
             // The model is parented to the view, so deleting the view also deletes it.
             auto *record = new QSNSpaceModel(view);
             fill(record, hostileText());
             view->setModel(record);
             return view;
         }},
        {"author space row",
         [] {
             auto *cell = new QSNSpaceHeadCell;
             auto *record = new QSNSpaceModel(cell);
             fill(record, hostileText());
             cell->setModel(record);
             return cell;
         }},
        {"live row",
         [] {
             auto *cell = new QSNLiveCell;
             cell->setCellData(filled<QSNLiveListResult>());
             return cell;
         }},
        {"menu row of \"我的\", set through QLabel pointers",
         [] {
             auto *cell = new QSUserCentreCell(QStringLiteral("menu"));
             // Both texts go through plain QLabel pointers, so any cap must hold without
             // qh::Label's own setter.
             QLabel *title = cell->textLabel();
             QLabel *detail = cell->detailTextLabel();
             title->setText(hostileText());
             detail->setText(hostileText());
             return cell;
         }},
    };
    return cases;
}

} // namespace

class TestLabelCap : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cellsShowNoMoreThanTheCap_data();
    void cellsShowNoMoreThanTheCap();
    void measuresTakeNoMoreThanTheCap_data();
    void measuresTakeNoMoreThanTheCap();
    void labelCapsWhateverPointerSetsIt();
};

void TestLabelCap::cellsShowNoMoreThanTheCap_data()
{
    QTest::addColumn<int>("index");
    // The row tag is the case's name and the only datum is its index into cellCases().
    for (int i = 0; i < cellCases().size(); ++i)
        QTest::newRow(cellCases().at(i).name) << i;
}

void TestLabelCap::cellsShowNoMoreThanTheCap()
{
    QFETCH(int, index);
    // unique_ptr deletes the cell, and any parented model with it, when the row ends, pass or
    // fail.
    std::unique_ptr<QWidget> cell(cellCases().at(index).make());
    // Measured before anything paints: what a layout sees first.
    QStringList tooLong = longTexts(cell.get());
    QVERIFY2(tooLong.isEmpty(), qPrintable(tooLong.join(QLatin1String("; "))));

    // Width 375 and at least 120 high, keeping a cell's own height when it is already taller.
    cell->resize(375, qMax(cell->height(), 120));
    cell->show();
    QVERIFY(QTest::qWaitForWindowExposed(cell.get()));
    qh::test::saveScreen(cell.get(), QStringLiteral("labelcap_%1").arg(index));
    // Checked again after showing, since layout and painting can set texts anew.
    tooLong = longTexts(cell.get());
    QVERIFY2(tooLong.isEmpty(), qPrintable(tooLong.join(QLatin1String("; "))));
}

// A measure of the whole text and one of the text cut to the cap answer
// alike: the whole text was never measured.
void TestLabelCap::measuresTakeNoMoreThanTheCap_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    // The order of names must match the cases of the switch in the test below: the index picks the
    // measure.
    const QStringList names{"QSCommon::labelBoundingSize", "QSCommon::boudingRectWithSize", "TRKLabel::getTextSize",
                            "feed row text measure", "AttributedText::sizeForWidth", "comment row height",
                            "chat row height", "feed row height"};
    for (int i = 0; i < names.size(); ++i)
        QTest::newRow(qPrintable(names.at(i))) << i << names.at(i);
}

void TestLabelCap::measuresTakeNoMoreThanTheCap()
{
    QFETCH(int, index);
    const QString whole = hostileText();
    // The reference text is the library's own cut, so the comparison does not depend on how
    // cappedText cuts.
    const QString cut = qh::cappedText(whole);
    QVERIFY(cut.size() <= qh::kLabelTextCap);
    // The height bound is so large that neither measure is clipped by it; with a small bound both
    // answers could stop at the bound and match without proving anything.
    const QSizeF tall(300, 1e7);
    const auto measure = [&](const QString &text) -> QSizeF {
        switch (index) {
        case 0:
            return QSCommon::labelBoundingSize(tall, QApplication::font(), text);
        case 1:
            return QSCommon::boudingRectWithSize(tall, text, 14);
        case 2:
            return TRKLabel::getTextSize(text, tall);
        case 3:
            return {0, QSNTextMeasure::current().heightOf(text, 300, 1e7, 15)};
        case 4:
            return qh::AttributedText(text).sizeForWidth(300);
        case 5:
            return {0, QSNComemntListCell::heightForComment(text, 375)};
        case 6: {
            QSNMyMessageResult record;
            record.setText(text);
            return QSNChatCell::cellHieght(record);
        }
        case 7: {
            // Cleared on each call so neither of the two measurements can answer from a height
            // stored by the other.
            QSNTableViewCell::clearHeightCache();
            QSNDefaultResult record;
            fill(&record, text);
            // Set after fill, which would otherwise have left the flag holding the hostile text;
            // together with imgstyle 0 it chooses which row type is measured.
            record.setFlag(QStringLiteral("doc"));
            record.setImgstyle(0);
            return {0, QSNTableViewCell::cellHeightWithCellType(&record, 375)};
        }
        }
        return {};
    };
    const QSizeF ofWhole = measure(whole);
    // A zero height would make both answers equal trivially, so the whole text must measure to
    // something first.
    QVERIFY(ofWhole.height() > 0);
    // QCOMPARE on QSizeF uses fuzzy comparison, so equal means equal to floating-point tolerance.
    QCOMPARE(ofWhole, measure(cut));
}

// QLabel::setText is not virtual: a caller holding a QLabel pointer skips
// qh::Label's own setter, and the label still never lays the whole out.
void TestLabelCap::labelCapsWhateverPointerSetsIt()
{
    qh::Label label;
    // Word wrap makes heightForWidth measure wrapped lines, the path a layout takes for such a
    // label.
    label.setWordWrap(true);
    QLabel *plain = &label;
    // Each of the four blocks resets the text through the QLabel pointer, then reaches layout by a
    // different path: heightForWidth, sizeHint, or showing the label.
    plain->setText(hostileText());
    (void)label.heightForWidth(300);
    // The first check compares contents, not just length, so the kept part must be exactly the
    // library's cut.
    QCOMPARE(label.text(), qh::cappedText(hostileText()));

    plain->setText(hostileText());
    (void)label.sizeHint();
    // Expects the cut to land exactly on the cap, since 200,000 characters is above it.
    QCOMPARE(label.text().size(), qh::kLabelTextCap);

    plain->setText(hostileText());
    // No explicit measure here: resizing, showing and exposing the window is the only path to
    // layout.
    label.resize(300, 400);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QCOMPARE(label.text().size(), qh::kLabelTextCap);
    // A short text stays as it is.
    plain->setText(QStringLiteral("短"));
    (void)label.sizeHint();
    // A text under the cap must come back unchanged, not merely no longer than the cap.
    QCOMPARE(label.text(), QStringLiteral("短"));
}

int main(int argc, char *argv[])
{
    // Widgets need a QApplication, so it is built before any test object runs.
    QApplication app(argc, argv);
    // The feed rows read the read marks from the user defaults.
    qh::test::TempProfile profile;
    TestLabelCap test;
    // qExec runs the private slots in declaration order, each data-driven slot once per row of its
    // _data function.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_labelcap.moc"
