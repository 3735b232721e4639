/*
 * Tests the shared status overlay and its animated mark view under a manual clock and a manual
 * animation driver. Timed dismissals fire only when the clock advances, and animations step only
 * through animate. The overlay is one shared instance: showing any kind parents it to the window
 * and covers the window, and closing takes it off the window again. Each overlay test shows a kind
 * and checks its panel, label and mark. cleanup then dismisses the overlay and waits for it to
 * close, so that nothing pending carries into the next test. The mark tests build their own
 * YAnimationView instances and own them through unique_ptr.
 */
#include "platform/base/clock.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/animationdriver.h"
#include "platform/widgets/animations.h"
#include "support/testsupport.h"
#include "ui/trkprogresshud.h"
#include "ui/yanimationview.h"

#include <QLabel>
#include <QtTest>

namespace {

// Returns the overlay's panel, which is null once the overlay has closed.
QWidget *panel()
{
    return TRKProgressHUD::shareView()->currentHudView();
}

QLabel *label()
{
    return TRKProgressHUD::shareView()->currentNoticeLabel();
}

} // namespace

class TestStatusHud : public QObject
{
    Q_OBJECT

private:
    // Parented to the test object, so Qt deletes it along with the test.
    qh::ManualAnimationDriver *m_driver = nullptr;
    QWidget *m_window = nullptr;

    void animate(int ms)
    {
        m_driver->advance(0);
        m_driver->advance(ms);
    }
    // Lets queued work run (the immediate dismissal is queued).
    static void flush()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }
    // Runs the queued dismissal, steps 250 ms of the close animation, then runs whatever that
    // animation queued when it ended.
    void waitForClose()
    {
        flush();
        animate(250);
        flush();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The window matches this size, so the overlay is expected to cover exactly (0, 0, 320,
        // 568).
        qh::ScreenMetrics::setSize(QSizeF(320, 568));
        qh::Clock::instance()->setManual(true, QDateTime::fromSecsSinceEpoch(1700000000));
        m_driver = new qh::ManualAnimationDriver(this);
        m_window = new QWidget;
        m_window->resize(320, 568);
        QPalette pal = m_window->palette();
        pal.setColor(QPalette::Window, QColor(232, 238, 244));
        m_window->setPalette(pal);
        m_window->setAutoFillBackground(true);
        m_window->show();
        // Waits until the window is exposed, so saveScreen captures a painted window.
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }
    void cleanupTestCase() { delete m_window; }

    void cleanup()
    {
        // No dismissal of one test may reach into the next.
        qh::Clock::instance()->advance(2000);
        // The overlay may already be gone; the check below needs the panel removed either way.
        TRKProgressHUD::dismiss();
        waitForClose();
        QVERIFY(!panel());
    }

    // Each text kind: its mark, its text, a panel centred on the screen, and
    // how long it stays.
    void textKinds_data()
    {
        // The kind numbers equal hudType: 0 is dots, 1 is error, 2 is success and 3 is ring.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("closesItself");
        QTest::newRow("dots") << 0 << QStringLiteral("正在加载…") << false;
        QTest::newRow("error") << 1 << QStringLiteral("网络连接失败") << true;
        QTest::newRow("success") << 2 << QStringLiteral("发布成功") << true;
        QTest::newRow("ring") << 3 << QStringLiteral("请稍候") << false;
    }
    void textKinds()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(bool, closesItself);
        switch (kind) {
        case 0: TRKProgressHUD::showDefaultAnimationWithStatus(text); break;
        case 1: TRKProgressHUD::showWithErrorWithStr(text); break;
        case 2: TRKProgressHUD::showWithSuccessWithStr(text); break;
        // The default branch covers kind 3.
        default: TRKProgressHUD::showLoadCircleAnimationWithStatus(text); break;
        }
        TRKProgressHUD *hud = TRKProgressHUD::shareView();
        QCOMPARE(hud->parentWidget(), m_window);
        QCOMPARE(hud->geometry(), QRect(0, 0, 320, 568));
        QCOMPARE(hud->hudType(), kind);
        QVERIFY(panel());
        QCOMPARE(label()->text(), text);
        QVERIFY(panel()->isAncestorOf(label()));

        YAnimationView *mark = hud->currentAnimationView();
        QVERIFY(mark);
        // Dots use three dot widgets, while the other kinds draw a single stroke; the ring mark is
        // 50x50 and the error and success marks are 80x50.
        if (kind == 0) {
            QCOMPARE(mark->dots().size(), 3);
        } else {
            QCOMPARE(mark->strokes().size(), 1);
            QCOMPARE(mark->size(), kind == 3 ? QSize(50, 50) : QSize(80, 50));
        }

        animate(600); // scaled in, mark drawn
        const QRect p = panel()->geometry();
        QVERIFY(p.width() >= 110 && p.height() >= 90);
        // The centre (160, 284) is half of the 320x568 screen, with 1 px allowed for rounding.
        QVERIFY(qAbs(p.center().x() - 160) <= 1 && qAbs(p.center().y() - 284) <= 1);
        const QString names[] = {QStringLiteral("dots"), QStringLiteral("error"), QStringLiteral("success"),
                                 QStringLiteral("ring")};
        qh::test::saveScreen(m_window, QStringLiteral("statushud_") + names[kind]);

        // At 1400 ms on the clock every kind still shows; 100 ms more, 1500 ms in all, starts the
        // timed close for error and success.
        qh::Clock::instance()->advance(1400);
        animate(300);
        QVERIFY(panel());
        qh::Clock::instance()->advance(100);
        animate(100);
        if (closesItself) {
            QVERIFY(qh::ViewTransform::scaleOf(panel()) < 1); // on its way out
            // Another 150 ms ends the scale-out, after which the overlay leaves the window and
            // hides.
            animate(150);
            flush();
            QVERIFY(!panel());
            QVERIFY(!hud->parentWidget());
            QVERIFY(!hud->isVisible());
        } else {
            QVERIFY(panel()->isVisible());
            // The loading kinds have no timer, so only an explicit dismissal closes them.
            TRKProgressHUD::dismiss();
            waitForClose();
            QVERIFY(!panel());
        }
    }

    void panelSizeFollowsText()
    {
        TRKProgressHUD *hud = TRKProgressHUD::shareView();
        // Empty text gives the minimum 110x90 panel, with the mark centred: a centre y of 44 plus
        // 1 is 45, half of 90.
        TRKProgressHUD::showDefaultAnimationWithStatus(QString());
        animate(300);
        QCOMPARE(panel()->size(), QSize(110, 90));
        const QRect mark = hud->currentAnimationView()->geometry();
        QCOMPARE(mark.center().y() + 1, 45); // in the panel's middle

        // Thirty repeats make the text exceed the caps: measured width stays within 160 and height
        // within 284, half the screen's width and height.
        const QString longText = QStringLiteral("这是一条很长的提示文字，").repeated(30);
        TRKProgressHUD::showDefaultAnimationWithStatus(longText);
        const QSizeF measured = hud->stringSizeWithStr(longText);
        animate(300); // scaled in
        QVERIFY(measured.width() <= 160);
        QVERIFY(measured.height() <= 284);
        // The panel width is 1.5 times the measured text width.
        QVERIFY(qAbs(panel()->width() - measured.width() * 1.5) <= 1);
        QCOMPARE(hud->parentWidget(), m_window); // still on its window
    }

    // Progress shows a whole percentage in a white disc with two rings; a
    // value above 1 closes the overlay.
    void progressDisc_data()
    {
        // The label shows a whole percentage, so 0.333 reads 33.
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0.0f << QStringLiteral("0");
        QTest::newRow("0.5") << 0.5f << QStringLiteral("50");
        QTest::newRow("0.333") << 0.333f << QStringLiteral("33");
        QTest::newRow("1") << 1.0f << QStringLiteral("100");
    }
    void progressDisc()
    {
        QFETCH(float, value);
        QFETCH(QString, text);
        TRKProgressHUD::showProgressWithProgress(value);
        TRKProgressHUD *hud = TRKProgressHUD::shareView();
        // Progress is hudType 4.
        QCOMPARE(hud->hudType(), 4);
        // An 80x80 disc centred on screen: 120 = (320 - 80) / 2 and 244 = (568 - 80) / 2.
        QCOMPARE(panel()->geometry(), QRect(120, 244, 80, 80));
        // The label sits 10 px inside the disc on each side, which leaves 60x60.
        QCOMPARE(label()->geometry(), QRect(10, 10, 60, 60));
        QCOMPARE(label()->text(), text);
        QCOMPARE(label()->font().pixelSize(), 22);
        QCOMPARE(hud->ringProgress(), value);
        qh::test::saveScreen(m_window, QStringLiteral("statushud_progress_") + text);
    }

    void progressUpdatesKeepTheDisc()
    {
        TRKProgressHUD::showProgressWithProgress(0.2f);
        QWidget *disc = panel();
        QLabel *text = label();
        // A second progress call updates the existing disc and label instead of rebuilding them.
        TRKProgressHUD::showProgressWithProgress(0.7f);
        QCOMPARE(panel(), disc);
        QCOMPARE(label(), text);
        QCOMPARE(label()->text(), QStringLiteral("70"));
        QCOMPARE(TRKProgressHUD::shareView()->ringProgress(), 0.7f);

        // A text panel next keeps the label's progress look.
        TRKProgressHUD::showDefaultAnimationWithStatus(QStringLiteral("处理中"));
        QCOMPARE(label(), text);
        QCOMPARE(label()->font().pixelSize(), 22);

        // Any value above 1 closes the overlay; waitForClose lets it finish and detach from the
        // window.
        TRKProgressHUD::showProgressWithProgress(1.5f);
        waitForClose();
        QVERIFY(!panel());
        QVERIFY(!TRKProgressHUD::shareView()->parentWidget());
    }

    // A message's delayed dismissal is never cancelled: it takes away
    // whatever panel shows when it fires.
    void pendingDismissalClosesLaterPanel()
    {
        // The success message starts its dismissal timer at clock 0.
        TRKProgressHUD::showWithSuccessWithStr(QStringLiteral("已保存"));
        qh::Clock::instance()->advance(500);
        TRKProgressHUD::showDefaultAnimationWithStatus(QStringLiteral("正在上传"));
        QPointer<QWidget> loading = panel();
        animate(300);
        // 500 + 1000 = 1500 ms since the success message, so its dismissal now fires and closes
        // the loading panel that replaced it.
        qh::Clock::instance()->advance(1000);
        animate(250);
        flush();
        QVERIFY(!panel());
        // The panel may already be deleted, in which case QPointer is null, or it may only be
        // hidden.
        QVERIFY(loading.isNull() || !loading->isVisible());
    }

    void twoLoadingMessagesRebuild()
    {
        TRKProgressHUD::showDefaultAnimationWithStatus(QStringLiteral("一"));
        // QPointer keeps the comparison below valid even if the first panel has been deleted.
        QPointer<QWidget> first = panel();
        TRKProgressHUD::showLoadCircleAnimationWithStatus(QStringLiteral("二"));
        // Lets the queued work of the rebuild run before checking for a new panel.
        flush();
        QVERIFY(panel() != first.data());
        QCOMPARE(TRKProgressHUD::shareView()->parentWidget(), m_window);
        QCOMPARE(TRKProgressHUD::shareView()->hudType(), 3);
    }

    void notice()
    {
        TRKProgressHUD::showNoticeWithStr(QStringLiteral("已复制到剪贴板"), QColor(255, 240, 200));
        QVERIFY(panel());
        QCOMPARE(label()->text(), QStringLiteral("已复制到剪贴板"));
        animate(300);
        qh::test::saveScreen(m_window, QStringLiteral("statushud_notice"));
        // A notice has no timer: 5000 ms later it still shows.
        qh::Clock::instance()->advance(5000);
        animate(300);
        QVERIFY(panel()); // stays until dismissed
    }

    // --- The mark ----------------------------------------------------------

    void marks()
    {
        // Each shareView call returns a new instance, which these unique_ptrs own and delete.
        std::unique_ptr<YAnimationView> a(YAnimationView::shareView());
        std::unique_ptr<YAnimationView> b(YAnimationView::shareView());
        QVERIFY(a != b);
        QCOMPARE(a->geometry(), QRect(0, 0, 80, 30));

        // An unknown type draws nothing and keeps the 80x30 size.
        a->setYProgressHUDAnimationType(9);
        QVERIFY(a->dots().isEmpty());
        QVERIFY(a->strokes().isEmpty());
        QCOMPARE(a->size(), QSize(80, 30));

        // Cross and check mark follow the width as well as the height.
        a->setYProgressHUDAnimationType(1);
        const QRectF cross = a->strokes().at(0).path.boundingRect();
        // The x bounds equal 80/3 and 80/1.5, that is 26.67 to 53.33; the y bounds use a height of
        // 50, the error mark's size in textKinds, giving 16.67 to 41.67.
        QVERIFY(qAbs(cross.left() - 80 / 3.0) < 0.01 && qAbs(cross.right() - 80 / 1.5) < 0.01);
        QVERIFY(qAbs(cross.top() - 50 / 3.0) < 0.01 && qAbs(cross.bottom() - 50 / 1.2) < 0.01);
        // b starts at the same 80x30 as a before its type is set; the check's x values are 16 =
        // 80/5 and 66.667 = 80/1.2.
        b->resize(80, 30);
        b->setYProgressHUDAnimationType(2);
        const QPainterPath check = b->strokes().at(0).path;
        QCOMPARE(check.elementAt(0).x, 16.0);
        QCOMPARE(check.elementAt(0).y, 25.0);
        QCOMPARE(check.elementAt(1).x, 32.0);
        QVERIFY(qAbs(check.elementAt(2).x - 66.667) < 0.01 && qAbs(check.elementAt(2).y - 12.5) < 0.01);
        // The stroke starts undrawn, and 520 ms of animation draws it fully.
        QCOMPARE(b->strokes().at(0).strokeEnd, 0.0);
        animate(520);
        QCOMPARE(b->strokes().at(0).strokeEnd, 1.0);

        // Half the stroke: the first leg and part of the second.
        const QPainterPath half = YAnimationView::partialPath(check, 0, 0.5);
        // partialPath from 0 to 0.5 gives half the check's length, within 1%.
        QVERIFY(half.length() > check.length() * 0.49 && half.length() < check.length() * 0.51);
    }

    void dotsPulseInTurn()
    {
        std::unique_ptr<YAnimationView> v(YAnimationView::shareView());
        v->setYProgressHUDAnimationType(0);
        const QList<QWidget *> dots = v->dots();
        QCOMPARE(dots.size(), 3);
        // The first dot pulses at once (from 1.7 about its centre), the
        // others rest at their own size until their turn.
        QCOMPARE(QRectF(dots.at(0)->geometry()).center(), QPointF(15.5, 15.5));
        QCOMPARE(dots.at(1)->geometry(), QRect(33, 8, 15, 15));
        QCOMPARE(dots.at(2)->geometry(), QRect(58, 8, 15, 15));
        // The pulses are 300 ms apart: dot 0 is above 1.5 at 100 ms, dot 1 at 400 ms and dot 2 at
        // 700 ms, while each later dot still rests at scale 1.
        animate(100);
        QVERIFY(qh::ViewTransform::scaleOf(dots.at(0)) > 1.5);
        QCOMPARE(qh::ViewTransform::scaleOf(dots.at(1)), 1.0);
        animate(300);
        QVERIFY(qh::ViewTransform::scaleOf(dots.at(1)) > 1.5);
        QCOMPARE(qh::ViewTransform::scaleOf(dots.at(2)), 1.0);
        animate(300);
        QVERIFY(qh::ViewTransform::scaleOf(dots.at(2)) > 1.5);
    }

    // Scaling out while the scale-in runs replaces it, and the replaced
    // one's stop already runs the scale-out's block.
    void scaleOutReplacesScaleIn()
    {
        std::unique_ptr<YAnimationView> mark(YAnimationView::shareView());
        QWidget target;
        target.setGeometry(0, 0, 100, 100);
        int in = 0;
        int out = 0;
        // false asks for a scale-in and true for a scale-out; both calls use the key "k", so the
        // second replaces the first.
        mark->showYProgressView(&target, QStringLiteral("k"), false, [&] { ++in; });
        animate(50);
        mark->showYProgressView(&target, QStringLiteral("k"), true, [&] { ++out; });
        QCOMPARE(in, 0);
        // The stop of the replaced scale-in runs the scale-out's block once, and the scale-in's
        // own block never runs.
        QCOMPARE(out, 1);
        animate(250);
        // The scale-out's own end runs the block a second time.
        QCOMPARE(out, 2);
        QCOMPARE(qh::ViewTransform::scaleOf(&target), 1.0); // its own scale stays 1
    }
};

QTEST_MAIN(TestStatusHud)
#include "tst_statushud.moc"
