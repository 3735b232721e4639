// Row kinds, the cell factory, row heights and the list updater.

#include "core/qsnchange.h"
#include "core/qsndefaultresult.h"
#include "core/qsnupdatedatas.h"
#include "pageparts/rows/qsnfoundfeach.h"
#include "feed/discovery/qsnfoundrows.h"
#include "feed/qsnhomecellresult.h"
#include "pageparts/rows/qsnhomecells.h"
#include "pageparts/rows/qsntableviewcell.h"
#include "pageparts/rows/qsntextmeasure.h"
#include "platform/views/tableview.h"
#include "ui/trkpaging.h"
#include "support/testsupport.h"

#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {

// Texts say how tall they measure: "h=20" is 20 points high (cut to the
// whole lines of `maxHeight` like the real measure is not needed here: the
// box only caps it).
class ScriptedMeasure : public QSNTextMeasure
{
public:
    explicit ScriptedMeasure(int *calls) : m_calls(calls) { }
    double heightOf(const QString &text, double, double maxHeight, double) const override
    {
        ++*m_calls;
        static const QRegularExpression re(QStringLiteral("h=([0-9.]+)"));
        const auto m = re.match(text);
        const double h = m.hasMatch() ? m.captured(1).toDouble() : 0;
        return std::min(h, maxHeight);
    }

private:
    int *m_calls;
};

QSNDefaultResultPtr record(const QString &flag, qint64 style, const QString &title = {}, const QString &summary = {})
{
    auto r = QSNDefaultResultPtr::create();
    r->setFlag(flag);
    r->setImgstyle(style);
    r->setTitle(title);
    r->setSummary(summary);
    return r;
}

QSNDefaultResultPtr author(const QString &uid, bool followed = false)
{
    auto r = QSNDefaultResultPtr::create();
    r->setUid(uid);
    r->setFollowed(followed);
    return r;
}

// A list that asks the factory for every row, the way the feed pages do.
class FactoryList : public qh::TableViewDataSource, public qh::TableViewDelegate
{
public:
    QList<QSNDefaultResultPtr> rows;
    int numberOfRows(qh::TableView *, int) override { return int(rows.size()); }
    qh::TableViewCell *cellForRow(qh::TableView *table, const qh::IndexPath &ip) override
    {
        QSNTableViewCell *cell = QSNTableViewCell::__initCellWithType(rows.at(ip.row).get(), QStringLiteral("cell"), table);
        if (cell)
            cell->setCellData(rows.at(ip.row), ip);
        return cell;
    }
    qreal heightForRow(qh::TableView *, const qh::IndexPath &ip) override
    {
        return QSNTableViewCell::cellHeightWithCellType(rows.at(ip.row).get(), 375);
    }
};

} // namespace

class TestFeedRows : public QObject
{
    Q_OBJECT

private:
    int m_calls = 0;
    qh::test::TempProfile m_profile;

private Q_SLOTS:
    void init()
    {
        m_calls = 0;
        QSNTextMeasure::setCurrent(std::make_unique<ScriptedMeasure>(&m_calls));
    }
    void cleanup() { QSNTextMeasure::setCurrent(nullptr); }

    void heights_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<qint64>("style");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<double>("height");
        // U = (42 - title block) + (66 - summary block).
        QTest::newRow("style 4, one-line title and summary") << 320.0 << "doc" << qint64(4) << "h=20.9" << "h=15.9" << 329.375;
        QTest::newRow("live news like an article") << 320.0 << "livenews" << qint64(4) << "h=20.9" << "h=15.9" << 329.375;
        QTest::newRow("style 0, one line, no summary") << 320.0 << "doc" << qint64(0) << "h=20.9" << "" << 133.0;
        QTest::newRow("style 0, long title and summary") << 320.0 << "doc" << qint64(0) << "h=42" << "h=48" << 214.0;
        QTest::newRow("style 0, two-line summary") << 320.0 << "doc" << qint64(0) << "h=20" << "h=31" << 220.0 - 21 - 26;
        QTest::newRow("style 0, no title") << 320.0 << "doc" << qint64(0) << "" << "" << 220.0 - 108;
        QTest::newRow("style 3 never measures its summary") << 375.0 << "doc" << qint64(3) << "h=20" << "h=60"
                                                             << (375.0 - 46) / 3 + 233 - 87;
        QTest::newRow("style 1, short texts") << 320.0 << "doc" << qint64(1) << "h=54" << "h=47.9" << 220.0;
        QTest::newRow("style 1, both long") << 320.0 << "doc" << qint64(1) << "h=54" << "h=48" << 238.0;
        QTest::newRow("style 1, only the title long") << 375.0 << "doc" << qint64(1) << "h=80" << "h=20" << 220.0;
        QTest::newRow("activity at 320, any style") << 320.0 << "act" << qint64(9) << "h=20" << "" << 336.375;
        QTest::newRow("style 6 at 375") << 375.0 << "doc" << qint64(6) << "" << "" << 367.3125;
        QTest::newRow("style 5") << 375.0 << "doc" << qint64(5) << "" << "" << 44.0;
        QTest::newRow("style 2") << 375.0 << "doc" << qint64(2) << "" << "" << 185.0;
        QTest::newRow("negative style") << 375.0 << "livenews" << qint64(-1) << "" << "" << 185.0;
        // The single-precision 1.1, widened.
        QTest::newRow("Doc with a capital D") << 375.0 << "Doc" << qint64(4) << "h=20" << "" << double(1.1f);
        QTest::newRow("no flag") << 375.0 << "" << qint64(4) << "" << "" << 1.100000023841858;
    }

    void heights()
    {
        QFETCH(double, width);
        QFETCH(QString, flag);
        QFETCH(qint64, style);
        QFETCH(QString, title);
        QFETCH(QString, summary);
        QFETCH(double, height);
        const auto r = record(flag, style, title, summary);
        QCOMPARE(QSNTableViewCell::cellHeightWithCellType(r.get(), width), height);
    }

    void heightsAreMeasuredOncePerTextAndWidth()
    {
        const auto a = record(QStringLiteral("doc"), 4, QStringLiteral("h=20 一"), QStringLiteral("h=15 一"));
        const auto b = record(QStringLiteral("doc"), 4, QStringLiteral("h=20 一"), QStringLiteral("h=15 一"));
        const double first = QSNTableViewCell::cellHeightWithCellType(a.get(), 320);
        const int measured = m_calls;
        QCOMPARE(measured, 2);
        // Scrolling back over the row, or another row with the same texts.
        QCOMPARE(QSNTableViewCell::cellHeightWithCellType(a.get(), 320), first);
        QCOMPARE(QSNTableViewCell::cellHeightWithCellType(b.get(), 320), first);
        QCOMPARE(m_calls, measured);
        // Another width measures again; changed texts too.
        QVERIFY(QSNTableViewCell::cellHeightWithCellType(a.get(), 375) != first);
        QCOMPARE(m_calls, measured + 2);
        a->setTitle(QStringLiteral("h=42 二"));
        QCOMPARE(QSNTableViewCell::cellHeightWithCellType(a.get(), 320), first + 21);
    }

    // A long session's list: reloading it asks for every row again, and
    // none of them may be measured a second time.
    void aReloadOfALongListMeasuresNothingAgain()
    {
        FactoryList list;
        for (int i = 0; i < 6000; ++i)
            list.rows << record(QStringLiteral("doc"), i % 2 ? 4 : 0, QStringLiteral("h=20 第%1条").arg(i),
                                QStringLiteral("h=15 摘要%1").arg(i));
        qh::TableView table;
        table.setDataSource(&list);
        table.setDelegate(&list);
        table.resize(375, 603);
        table.reloadData();
        QCOMPARE(table.numberOfRows(0), 6000);
        const int measured = m_calls;
        QCOMPARE(measured, 2 * 6000);
        table.reloadData();
        QCOMPARE(table.numberOfRows(0), 6000);
        QCOMPARE(m_calls, measured);
        QCOMPARE(QSNTableViewCell::cellHeightWithCellType(list.rows.at(0).get(), 375),
                 QSNTableViewCell::cellHeightWithCellType(list.rows.at(2).get(), 375));
    }

    void fontMeasureAgreesWithTheRowLines()
    {
        QSNTextMeasure::setCurrent(nullptr);
        const QSNTextMeasure &m = QSNTextMeasure::current();
        // One line of a 17.5-point title stays under 21, two under 42;
        // an empty text is 0 and the box cuts to its whole lines.
        const double one = m.heightOf(QStringLiteral("短标题"), 294, 100, 17.5);
        QVERIFY2(one > 0 && one < 21, qPrintable(QString::number(one)));
        const QString longTitle = QString(40, QChar(0x6587));
        const double two = m.heightOf(longTitle, 294, 100, 17.5);
        QVERIFY(two > 21 && two < 42 + 21);
        QCOMPARE(m.heightOf(QString(), 294, 100, 17.5), 0.0);
        QVERIFY(m.heightOf(QString(200, QChar(0x6587)), 294, 66, 13) <= 66);
        QCOMPARE(QSNTableViewCell::tableViewTitleLabelHeightWithTitle(QStringLiteral("短标题"), QString(), 320), 87.0);
    }

    void factoryKinds_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<qint64>("style");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("restoration");
        QTest::newRow("style 4") << "doc" << qint64(4) << "QSNHomeDefaultCell" << "QSNHomeDefaultCell";
        QTest::newRow("style 3") << "livenews" << qint64(3) << "QSNHomeImagesCell" << "QSNHomeImagesCell";
        QTest::newRow("style 1") << "doc" << qint64(1) << "QSNHomeImageCell" << "QSNHomeImageCell";
        QTest::newRow("style 0") << "doc" << qint64(0) << "QSNHomeNoneImageCell" << "QSNHomeNoneImageCell";
        QTest::newRow("activity") << "act" << qint64(4) << "QSNActivityCell" << "QSNHomeActivityCell";
        QTest::newRow("style 2") << "doc" << qint64(2) << "" << "";
        QTest::newRow("style 5") << "doc" << qint64(5) << "" << "";
        QTest::newRow("style 6") << "livenews" << qint64(6) << "" << "";
        QTest::newRow("Doc") << "Doc" << qint64(4) << "" << "";
        QTest::newRow("no flag") << "" << qint64(0) << "" << "";
    }

    void factoryKinds()
    {
        QFETCH(QString, flag);
        QFETCH(qint64, style);
        QFETCH(QString, className);
        QFETCH(QString, restoration);
        qh::TableView table;
        // The list's identifier holds a reusable cell: it is handed back as
        // it is for any record with a kind, and left alone for the others.
        int made = 0;
        table.registerCell(QStringLiteral("cell"), [&made] {
            ++made;
            return new QSNHomeImageCell(QStringLiteral("cell"));
        });
        const auto r = record(flag, style);
        std::unique_ptr<QSNTableViewCell> reused(QSNTableViewCell::__initCellWithType(r.get(), QStringLiteral("cell"), &table));
        if (className.isEmpty()) {
            QVERIFY(!reused);
            QCOMPARE(made, 0);
            return;
        }
        QVERIFY(qobject_cast<QSNHomeImageCell *>(reused.get()));
        // Without one, a new cell of the kind with its restoration identifier.
        std::unique_ptr<QSNTableViewCell> fresh(QSNTableViewCell::__initCellWithType(r.get(), QStringLiteral("other"), &table));
        QVERIFY(fresh);
        QCOMPARE(QString::fromLatin1(fresh->metaObject()->className()), className);
        QCOMPARE(fresh->restorationIdentifier(), restoration);
        QVERIFY(!fresh->headView()); // only cells built in code have one
    }

    void cellsBuiltInCodeHaveAHeadView()
    {
        QSNTableViewCell cell(0, QStringLiteral("code"));
        QVERIFY(cell.headView());
        QCOMPARE(cell.headView()->geometry(), QRect(0, 0, 375, 50));
    }

    void aLongMixedListReusesCellsOfTheRightKind()
    {
        FactoryList list;
        const QList<std::pair<QString, qint64>> kinds{{"doc", 4}, {"doc", 0}, {"act", 0}, {"doc", 3}, {"livenews", 1}, {"doc", 0}};
        for (int i = 0; i < 300; ++i) {
            const auto &k = kinds.at(i % kinds.size());
            list.rows << record(k.first, k.second, QStringLiteral("h=20 第%1条").arg(i), QStringLiteral("h=15"));
        }
        qh::TableView table;
        table.setDataSource(&list);
        table.setDelegate(&list);
        table.resize(375, 603);
        table.show();
        table.reloadData();
        for (qreal y = 0; y < table.maximumOffset().y(); y += 97) {
            table.setContentOffset(QPointF(0, y));
            for (qh::TableViewCell *c : table.visibleCells()) {
                auto *cell = qobject_cast<QSNTableViewCell *>(c);
                QVERIFY(cell);
                const qh::IndexPath ip = table.indexPathForCell(c);
                QCOMPARE(cell->restorationIdentifier(),
                         QSNTableViewCell::kindName(QSNTableViewCell::kindOf(list.rows.at(ip.row).get())));
                QCOMPARE(cell->result(), list.rows.at(ip.row));
                QCOMPARE(cell->indexPath(), ip);
            }
        }
        QVERIFY2(table.createdCellCount() < 30, qPrintable(QString::number(table.createdCellCount())));
    }

    // --- The list updater ----------------------------------------------------

    void followFlipsEveryRowOfTheAuthor_data()
    {
        QTest::addColumn<QList<bool>>("before");
        QTest::addColumn<QList<bool>>("after");
        // Rows 1 and 3 are author A's; each is inverted on its own.
        QTest::newRow("neither followed") << QList<bool>{false, false, false, false, false}
                                          << QList<bool>{false, true, false, true, false};
        QTest::newRow("disagreeing rows stay apart") << QList<bool>{false, false, false, true, false}
                                                     << QList<bool>{false, true, false, false, false};
    }

    void followFlipsEveryRowOfTheAuthor()
    {
        QFETCH(QList<bool>, before);
        QFETCH(QList<bool>, after);
        QList<QSNDefaultResultPtr> list;
        const QStringList uids{"B", "A", "C", "A", ""};
        for (int i = 0; i < 5; ++i)
            list << author(uids.at(i), before.at(i));
        const auto result = QSNFoundFeach::feachManager()->changeFoundDataSource(list, qh::IndexPath(0, 1));
        QCOMPARE(result.size(), list.size());
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(result.at(i), list.at(i)); // the same records, same order
            QCOMPARE(list.at(i)->followed(), after.at(i));
        }
    }

    void followWithoutARowUsesTheLastFollowedUid()
    {
        QList<QSNDefaultResultPtr> list{author("A"), author("B"), author("A", true)};
        QSNUpdateDatas::updateManager()->reset();
        // No request stored a uid: nothing changes.
        QCOMPARE(QSNFoundFeach::feachManager()->changeFoundDataSource(list, std::nullopt), list);
        QCOMPARE(list.at(0)->followed(), false);
        QSNUpdateDatas::updateManager()->setUid(QStringLiteral("A"));
        QCOMPARE(QSNFoundFeach::feachManager()->changeFoundDataSource(list, std::nullopt), list);
        QCOMPARE(list.at(0)->followed(), true);
        QCOMPARE(list.at(1)->followed(), false);
        QCOMPARE(list.at(2)->followed(), false);
        QSNUpdateDatas::updateManager()->reset();
    }

    void followAfterTheListChangedUsesTheCapturedUid()
    {
        // The list was refreshed while the request ran: the tapped row is
        // past its end now, or holds another author.
        QList<QSNDefaultResultPtr> shorter{author("B"), author("A")};
        auto result = QSNFoundFeach::feachManager()->changeFoundDataSource(shorter, qh::IndexPath(0, 7));
        QCOMPARE(result.size(), 2);
        QVERIFY(!shorter.at(0)->followed() && !shorter.at(1)->followed());
        QCOMPARE(QSNFoundFeach::feachManager()->changeFoundDataSource(shorter, qh::IndexPath(0, 0), QStringLiteral("A")), shorter);
        QVERIFY(!shorter.at(0)->followed());
        QVERIFY(shorter.at(1)->followed());
        // Rows without uid never match, not even an empty captured one.
        QList<QSNDefaultResultPtr> anonymous{author(""), author("")};
        QCOMPARE(QSNFoundFeach::feachManager()->changeFoundDataSource(anonymous, qh::IndexPath(0, 0)), anonymous);
        QVERIFY(!anonymous.at(1)->followed());
    }

    void favouriteFlipsOneRow()
    {
        auto doc = [](const QString &id) {
            auto r = QSNDefaultResultPtr::create();
            r->setDocid(id);
            return r;
        };
        QList<QSNDefaultResultPtr> list{doc("1"), doc("2"), doc("3"), doc("3")};
        auto result = QSNFoundFeach::feachManager()->changeCollectionDataSource(list, qh::IndexPath(0, 2));
        QVERIFY(list.at(2)->favored());
        QVERIFY(!list.at(3)->favored()); // the same document on another row
        QVERIFY(!list.at(0)->favored());
        QCOMPARE(result, list);
        QVERIFY(&result != &list);
        // Without a row: row 0. A row past the end: nothing.
        QCOMPARE(QSNFoundFeach::feachManager()->changeCollectionDataSource(list, std::nullopt), list);
        QVERIFY(list.at(0)->favored());
        QCOMPARE(QSNFoundFeach::feachManager()->changeCollectionDataSource(list, qh::IndexPath(0, 9)), list);
        QVERIFY(!list.at(1)->favored());
        // With the tapped record: that record, wherever it is now.
        const auto tapped = list.at(1);
        list.removeAt(1);
        QCOMPARE(QSNFoundFeach::feachManager()->changeCollectionDataSource(list, qh::IndexPath(0, 1), tapped), list);
        QVERIFY(tapped->favored());
        QVERIFY(list.at(1)->favored()); // row 1 (document 3) was favoured before and is untouched
    }

    // An answer lands in a list of a page: the follows and favourites taken
    // since its request began go over its rows (the answer may have been
    // made before them); one taken before it began is the answer's to say.
    // A list of another page changes nothing here.
    void anAnswerLandsUnderStatesTakenSinceItsRequest()
    {
        QWidget page;
        auto *list = new qh::TableView(qh::TableView::Style::Plain, &page);
        QWidget elsewhere;
        auto *other = new qh::TableView(qh::TableView::Style::Plain, &elsewhere);
        const auto row = [](const QString &docid, const QString &uid) {
            auto r = QSNDefaultResultPtr::create();
            r->setDocid(docid);
            r->setUid(uid);
            return r;
        };
        QList<QSNDefaultResultPtr> rows;
        int redrawn = 0;
        QSNFoundFeach::keepInStep(
            &page, [&rows] { return QList<QSNFoundFeach::ResultList>{rows}; }, [&redrawn] { ++redrawn; });
        const auto take = [](QSNChange::State::Kind kind, const QString &id, bool on) {
            QSNChangeState::instance()->publish(QSNChange::State{kind, id, on});
        };
        using Kind = QSNChange::State::Kind;
        // Made as the server made it: nothing followed or favoured.
        const auto answer = [&] {
            return TRKPaging::Rows{[&rows] { rows.clear(); },
                                   [&rows, &row] {
                                       rows = {row("1", "A"), row("2", "B"), row("3", "C")};
                                       return true;
                                   }};
        };

        take(Kind::Favour, QStringLiteral("1"), true);
        const TRKPaging::Request asked = TRKPaging::asking(list, 1);
        take(Kind::Favour, QStringLiteral("2"), true);
        take(Kind::Follow, QStringLiteral("C"), true);
        take(Kind::Follow, QStringLiteral("A"), true);
        take(Kind::Follow, QStringLiteral("A"), false);
        // Rows that leave room ask for the next page as soon as the answer
        // has ended its request, before the page hears it landed.
        TRKPaging *paging = TRKPaging::of(list);
        QMetaObject::Connection askOn;
        askOn = connect(paging, &TRKPaging::changed, paging, [&askOn, paging, list] {
            if (paging->isBusy())
                return;
            disconnect(askOn);
            QVERIFY(TRKPaging::asking(list, 2).isValid());
        });
        QCOMPARE(TRKPaging::land(list, asked, std::nullopt, answer()), TRKPaging::Landing::Replace);
        QVERIFY(paging->isBusy());
        QVERIFY(!rows.at(0)->favored());
        QVERIFY(rows.at(1)->favored());
        QVERIFY(rows.at(2)->followed());
        QVERIFY(!rows.at(0)->followed());
        QVERIFY(!rows.at(1)->followed());
        QCOMPARE(redrawn, 1);

        // The next answer of the list was asked after all of them.
        const TRKPaging::Request again = paging->beginRefresh(false);
        QCOMPARE(TRKPaging::land(list, again, std::nullopt, answer()), TRKPaging::Landing::Replace);
        QVERIFY(!rows.at(1)->favored() && !rows.at(2)->followed());
        QCOMPARE(redrawn, 1);

        // An answer landing in another page's list leaves this page's rows
        // as they are, whatever was taken meanwhile.
        const TRKPaging::Request theirs = TRKPaging::asking(other, 1);
        take(Kind::Favour, QStringLiteral("1"), true);
        QVERIFY(rows.at(0)->favored()); // told as it was taken
        QCOMPARE(redrawn, 2);
        rows.at(0)->setFavored(false);
        QCOMPARE(TRKPaging::land(other, theirs, std::nullopt, TRKPaging::Rows{{}, [] { return true; }}),
                 TRKPaging::Landing::Replace);
        QVERIFY(!rows.at(0)->favored());
        QCOMPARE(redrawn, 2);
    }

    // The self-media section's header lies right under the slides and
    // draws no shadow line over them; the sections further down do.
    void sectionHeadersShadowAllButTheFirst_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("shadow");
        QTest::newRow("自媒体") << QStringLiteral("自媒体") << false;
        QTest::newRow("热门话题") << QStringLiteral("热门话题") << true;
    }
    void sectionHeadersShadowAllButTheFirst()
    {
        QFETCH(QString, title);
        QFETCH(bool, shadow);
        std::unique_ptr<QWidget> header(QSNTitleHeaderView::tableViewTitleHeaderViewWithTitle(title, {}, nullptr));
        QVERIFY(header);
        QCOMPARE(header->findChild<QWidget *>(QStringLiteral("line_shadow")) != nullptr, shadow);
    }

    void homeCellRecordMaps()
    {
        QSNHomeCellResult r;
        r.initWithDictionary(QVariantMap{{"docid", "7"}, {"imgstyle", "3"}, {"followed", true}, {"images", QVariantList{"a"}},
                                         {"headimgurl", "http://x/a.png"}, {"likenum", 5}});
        QCOMPARE(r.m_docid, QStringLiteral("7"));
        QCOMPARE(r.m_imgstyle, 3);
        QCOMPARE(r.m_followed, 1);
        QCOMPARE(r.m_images.size(), 1);
        QCOMPARE(r.m_headimgurl, QUrl("http://x/a.png"));
    }
};

QTEST_MAIN(TestFeedRows)
#include "tst_feedrows.moc"
