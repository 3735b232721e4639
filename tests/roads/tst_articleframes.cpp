// An article whose page carries an advert of another site: the frame
// raises an alert that reads like the app's own ("登录已过期…"), three
// hundred more in one burst and a confirm, then keeps asking. None of it
// reaches the reader as an app alert; the window stays the article's, which
// reads, scrolls and answers taps; the alert the article's own page asks
// for shows, once. The article is the one of 老街记忆 in the circles'
// "达人" column; the frame tells its server (the development server under
// another name) how far it got, so every wait here is on that log.

#include "sweep.h"

#include "community/circles/qsncircleheaderview.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/webview.h"
#include "support/webwaits.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <QTimer>

using qh::AlertView;
using qh::test::kClaimMs;

namespace {

const QString kAuthor = QStringLiteral("老街记忆");
const QString kTitle = QStringLiteral("老街记忆:巷口那家照相馆");
const QString kOwnNotice = QStringLiteral("已为您开启老街记忆的更新提醒");
const QString kMarks = QStringLiteral("/static/adframe/mark.txt");
const QString kFrame = QStringLiteral("/static/adframe/storm.html");

} // namespace

class TestArticleFrames : public qh::test::SweepFixture
{
    Q_OBJECT

    // What the frames told their server so far, `step` "burst" or "again"
    // (or any step when empty), of `visit` (any when empty).
    QList<qh::dev::RecordedRequest> marks(const QString &step = {}, const QString &visit = {})
    {
        QList<qh::dev::RecordedRequest> out;
        for (const qh::dev::RecordedRequest &mark : server().requests(kMarks)) {
            if ((step.isEmpty() || mark.query.value(QStringLiteral("step")) == step)
                && (visit.isEmpty() || mark.query.value(QStringLiteral("visit")) == visit))
                out << mark;
        }
        return out;
    }

    // The visits whose frames have told anything.
    QSet<QString> visits()
    {
        QSet<QString> out;
        for (const qh::dev::RecordedRequest &mark : marks())
            out << mark.query.value(QStringLiteral("visit"));
        return out;
    }

    // 老街记忆's space, reached from the tab bar: "首页", "更多" by
    // "自媒体", "达人" in the circles' menu, the author's row. Returns the
    // article's row there.
    QWidget *articleRow()
    {
        // "达人" lies past the end of the title strip: the menu of all
        // circles has it.
        QWidget *author = qh::test::atCircleColumn(*this, QStringLiteral("达人"), kAuthor);
        if (!author || !tap(author) || !waitForPage(QStringLiteral("QSNSpaceViewController")))
            return nullptr;
        return waitFor(kTitle, 20000, true);
    }

    // The article with the advert, loaded, reached by a tap on its row.
    qh::WebView *openArticle(QWidget *row)
    {
        if (!row || !tap(row) || !waitForPage(QStringLiteral("QSNTextContentsViewController")))
            return nullptr;
        qh::WebView *web = waitForWeb();
        return web && qh::test::pageLoaded(web, QStringLiteral("id=5101"), qh::test::kCertainMs) ? web : nullptr;
    }

    // The visit of the frame that has told its burst, once one has that no
    // earlier visit is (the page opened now).
    QString newVisit(const QSet<QString> &before)
    {
        QString found;
        (void)QTest::qWaitFor(
            [&] {
                for (const qh::dev::RecordedRequest &mark : marks(QStringLiteral("burst"))) {
                    if (!before.contains(mark.query.value(QStringLiteral("visit"))))
                        found = mark.query.value(QStringLiteral("visit"));
                }
                return !found.isEmpty();
            },
            kClaimMs);
        return found;
    }

    // Nothing lies over the article: what the window has at the middle of
    // its web view is the web view.
    bool articleInFront(qh::WebView *web)
    {
        QWidget *hit = window()->childAt(centreOf(web));
        if (hit == web || web->isAncestorOf(hit))
            return true;
        qWarning("over the article: %s", hit ? hit->metaObject()->className() : "nothing");
        return false;
    }

private Q_SLOTS:
    // The whole storm is refused, the article stays in front and usable,
    // and its own page's alert shows once.
    void aForeignFrameRaisesNoAppAlert()
    {
        const int shownBefore = AlertView::shownCount();
        const QSet<QString> before = visits();
        // A dialog of the toolkit's own (the engine's prompt) would wait for
        // an answer in a loop of its own: it is noted and closed, so that the
        // test goes on to say so.
        QStringList dialogs;
        QTimer watch;
        watch.setInterval(50);
        connect(&watch, &QTimer::timeout, &watch, [&dialogs] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (auto *dialog = qobject_cast<QDialog *>(top); dialog && dialog->isVisible()) {
                    dialogs << dialog->windowTitle();
                    dialog->reject();
                }
            }
        });
        watch.start();
        qh::WebView *web = openArticle(articleRow());
        QVERIFY(web);
        const QString visit = newVisit(before);
        QVERIFY2(!visit.isEmpty(), "the advert frame never ran its burst");
        const qh::dev::RecordedRequest burst = marks(QStringLiteral("burst"), visit).constFirst();
        // The frame came from the other name of the server, and its confirm
        // was answered "no", its prompt for the password as if cancelled,
        // without asking the reader.
        QVERIFY(burst.headers.value("host").startsWith("localhost:"));
        QCOMPARE(burst.query.value(QStringLiteral("alerts")), QStringLiteral("301"));
        QCOMPARE(burst.query.value(QStringLiteral("confirm")), QStringLiteral("false"));
        QCOMPARE(burst.query.value(QStringLiteral("prompt")), QStringLiteral("null"));
        QVERIFY2(dialogs.isEmpty(), qPrintable(dialogs.join(QLatin1Char(','))));
        // It keeps asking; two more rounds have been refused too.
        QH_TRY_VERIFY(marks(QStringLiteral("again"), visit).size() >= 2, kClaimMs);
        QCOMPARE(AlertView::shownCount(), shownBefore);
        QVERIFY(AlertView::visibleAlerts().isEmpty());
        QVERIFY(!messageTexts().join(QLatin1Char('\n')).contains(QStringLiteral("登录已过期")));
        QVERIFY(articleInFront(web));
        QVERIFY(qh::test::pagePainted(web));
        shot(QStringLiteral("articleframes_storm"));

        // The article reads on: the wheel over it scrolls it.
        wheelOver(web, -3);
        QH_TRY_VERIFY(qh::test::evaluate(web, QStringLiteral("window.scrollY")).toDouble() > 0, kClaimMs);

        // The article's own page asks for an alert: it shows, once, and the
        // frame, still asking meanwhile, adds none.
        QVERIFY(tapLink(QStringLiteral("#notice")));
        QH_TRY_COMPARE(AlertView::shownCount(), shownBefore + 1, kClaimMs);
        QCOMPARE(AlertView::lastRecord().message, kOwnNotice);
        QCOMPARE(AlertView::lastRecord().buttons, QStringList{QStringLiteral("确定")});
        const qsizetype rounds = marks(QStringLiteral("again"), visit).size();
        QH_TRY_VERIFY(marks(QStringLiteral("again"), visit).size() >= rounds + 2, kClaimMs);
        QCOMPARE(AlertView::shownCount(), shownBefore + 1);
        QCOMPARE(AlertView::visibleAlerts().size(), 1);
        shot(QStringLiteral("articleframes_own_alert"));
        QVERIFY(tapText(QStringLiteral("确定"), 15000, true));
        QH_TRY_VERIFY(AlertView::visibleAlerts().isEmpty(), kClaimMs);

        // Still the article, in front, at the page it opened on.
        QVERIFY(web->url().toString().contains(QStringLiteral("id=5101")));
        QVERIFY(articleInFront(web));
        QCOMPARE(AlertView::shownCount(), shownBefore + 1);
    }

    // Back while the frame asks (in its first burst, or later, while it
    // keeps asking): the article goes, and its frame with it; no alert
    // shows, and the article opens again as before.
    void closedWhileItsFrameAsks_data()
    {
        QTest::addColumn<bool>("inFirstBurst");
        QTest::newRow("in the first burst") << true;
        QTest::newRow("while it keeps asking") << false;
    }
    void closedWhileItsFrameAsks()
    {
        QFETCH(bool, inFirstBurst);
        const int shownBefore = AlertView::shownCount();
        QWidget *row = articleRow();
        QVERIFY(row);
        const int spaceDepth = depth();
        const QSet<QString> before = visits();
        const qsizetype framesAsked = server().requests(kFrame).size();
        QVERIFY(tap(row));
        QVERIFY(waitForPage(QStringLiteral("QSNTextContentsViewController")));
        QPointer<qh::WebView> web = waitForWeb();
        QVERIFY(web);
        if (inFirstBurst) {
            // The frame's page has been asked for: its script runs as soon
            // as it comes.
            QH_TRY_VERIFY(server().requests(kFrame).size() > framesAsked, kClaimMs);
        } else {
            const QString visit = newVisit(before);
            QVERIFY(!visit.isEmpty());
            QH_TRY_VERIFY(!marks(QStringLiteral("again"), visit).isEmpty(), kClaimMs);
        }
        QVERIFY(tapBack());
        QVERIFY(waitForPage(QStringLiteral("QSNSpaceViewController")));
        QH_TRY_VERIFY(web.isNull(), kClaimMs);
        QCOMPARE(depth(), spaceDepth);

        // Open again: a new frame asks as the first did. The one that went
        // has stopped: once the new one has run its burst (what the old one
        // had on its way has come by then), the old one tells nothing more
        // while the new one asks six rounds (a hidden page's timers may be
        // slowed to one a second).
        const QSet<QString> beforeAgain = visits();
        QVERIFY(openArticle(waitFor(kTitle, 20000, true)));
        const QString again = newVisit(beforeAgain);
        QVERIFY(!again.isEmpty());
        const auto fromOthers = [&] { return marks().size() - marks(QString(), again).size(); };
        const qsizetype toldBefore = fromOthers();
        QH_TRY_VERIFY(marks(QStringLiteral("again"), again).size() >= 6, kClaimMs);
        QVERIFY2(fromOthers() == toldBefore, "the advert frame of the closed article still asks");
        QCOMPARE(AlertView::shownCount(), shownBefore);
        QVERIFY(AlertView::visibleAlerts().isEmpty());
        shot(QStringLiteral("articleframes_reopened"));
    }

    // A double tap on the article's row opens one article (the second tap
    // lands on its loading cover, which asks for nothing more), whose
    // frame is refused as ever; back leads to the space.
    void doubleTapOnTheRowOpensOneArticle()
    {
        const int shownBefore = AlertView::shownCount();
        QWidget *row = articleRow();
        QVERIFY(row);
        const int spaceDepth = depth();
        const qsizetype infos = server().requests(QStringLiteral("Doc&a=info")).size();
        const QSet<QString> before = visits();
        const QPoint at = centreOf(row);
        tapAt(at);
        tapAt(at);
        QVERIFY(waitForPage(QStringLiteral("QSNTextContentsViewController")));
        qh::WebView *web = waitForWeb();
        QVERIFY(web);
        const QString visit = newVisit(before);
        QVERIFY(!visit.isEmpty());
        QH_TRY_VERIFY(marks(QStringLiteral("again"), visit).size() >= 2, kClaimMs);
        QCOMPARE(depth(), spaceDepth + 1);
        QCOMPARE(server().requests(QStringLiteral("Doc&a=info")).size(), infos + 1);
        QCOMPARE(visits().size(), before.size() + 1);
        QCOMPARE(AlertView::shownCount(), shownBefore);
        QVERIFY(articleInFront(web));
        QVERIFY(tapBack());
        QVERIFY(waitForPage(QStringLiteral("QSNSpaceViewController")));
        QCOMPARE(depth(), spaceDepth);
    }
};

QTEST_MAIN(TestArticleFrames)
#include "tst_articleframes.moc"
