/*
 * Checks TRKRefreshNotDatasView: for each kind 0 to 7 its text, picture, button and layout, and
 * whether a tap posts the ReLoading notification. One observer registered in initTestCase counts
 * those posts into reloadPosts; init zeroes the count and restores a 375 x 667 screen before every
 * test function and data row, since one test changes the screen size. Further cases cover a fresh
 * view, a kind set after another, unknown kinds, the small picture's size by screen height and the
 * button that switches tabs.
 */
#include "platform/base/notificationcenter.h"
#include "platform/views/screenmetrics.h"
#include "platform/views/tabcontainer.h"
#include "support/testsupport.h"
#include "ui/trknotifications.h"
#include "ui/trkrefreshnotdatasview.h"

#include <QSignalSpy>
#include <QtTest>

class TestEmptyData : public QObject
{
    Q_OBJECT

private:
    // Posts of TRKNotification::ReLoading seen by the observer; reset by init, so each test counts
    // only its own taps.
    int reloadPosts = 0;

private Q_SLOTS:
    void initTestCase()
    {
        qh::NotificationCenter::defaultCenter()->addObserver(this, TRKNotification::ReLoading,
                                                             [this](const qh::Notification &) { ++reloadPosts; });
    }
    void init()
    {
        qh::ScreenMetrics::setSize(QSizeF(375, 667));
        reloadPosts = 0;
    }

    // Per kind: expected title, picture name, whether a visible button shows, and whether a tap
    // posts ReLoading; only kind 0 does.
    void kinds_data()
    {
        QTest::addColumn<long>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<bool>("button");
        QTest::addColumn<bool>("touchPosts");
        QTest::newRow("0 load failure") << 0L << QStringLiteral("加载失败，点击重新加载") << QStringLiteral("sad.png") << false << true;
        QTest::newRow("1 no data") << 1L << QStringLiteral("没有更多数据") << QStringLiteral("sad.png") << false << false;
        QTest::newRow("2 nothing found") << 2L << QStringLiteral("你来到了一片荒芜之地") << QStringLiteral("sad.png") << false << false;
        QTest::newRow("3 history") << 3L << QStringLiteral("时间会给你答案") << QStringLiteral("icon350_ls") << true << false;
        QTest::newRow("4 favourites") << 4L << QStringLiteral("喜欢，就收藏起来吧！") << QStringLiteral("icon350_sc") << true << false;
        QTest::newRow("5 activities") << 5L << QStringLiteral("找个活动参加一下吧！") << QStringLiteral("icon350_hd") << true << false;
        QTest::newRow("6 comments") << 6L << QStringLiteral("还没人评论，快来抢个沙发吧!") << QStringLiteral("icon350_pl") << false << false;
        QTest::newRow("7 messages") << 7L << QStringLiteral("当前暂没消息") << QStringLiteral("sad.png") << false << false;
    }
    void kinds()
    {
        QFETCH(long, kind);
        QFETCH(QString, text);
        QFETCH(QString, picture);
        QFETCH(bool, button);
        QFETCH(bool, touchPosts);
        TRKRefreshNotDatasView view(QRectF(0, 0, 375, 603));
        view.show();
        view.setNotDataType(kind);
        QCOMPARE(view.type(), kind);
        QCOMPARE(view.titleLabel()->text(), text);
        QCOMPARE(view.imageName(), picture);
        // Kinds without a button may have none at all, so a null button counts as not shown.
        QCOMPARE(view.sbsbButton() && view.sbsbButton()->isVisible(), button);
        if (kind >= 3 && kind <= 6) {
            // The large look of kinds 3 to 6: a 175-point picture at y 90 and the title 30 points
            // under it (90 + 175 + 30 = 295).
            QCOMPARE(view.imageView()->geometry(), QRect(100, 90, 175, 175));
            QCOMPARE(view.titleLabel()->geometry(), QRect(0, 295, 375, 21));
        }
        if (kind == 6) {
            QVERIFY(view.arrowView()->isVisible());
            // The comments kind adds an arrow 71 points under the picture; 50 wide and centred,
            // its x is (375 - 50) / 2 = 162.5, placed at 163.
            QCOMPARE(view.arrowView()->geometry(), QRect(163, 90 + 175 + 71, 50, 100));
        }
        // A tap at (20, 20) hits the view itself, away from the button.
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(reloadPosts, touchPosts ? 1 : 0);
        qh::test::saveScreen(&view, QStringLiteral("empty_kind_%1").arg(kind));
    }

    // Before any kind is set the view reports type 0 with no title, yet a tap still posts
    // ReLoading as kind 0 does.
    void freshViewActsAsLoadFailure()
    {
        TRKRefreshNotDatasView view(QRectF(0, 0, 375, 603));
        view.show();
        QCOMPARE(view.type(), 0L);
        QVERIFY(view.titleLabel()->text().isEmpty());
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(reloadPosts, 1);
    }

    void laterKindKeepsLargeLook()
    {
        TRKRefreshNotDatasView view(QRectF(0, 0, 375, 603));
        view.show();
        view.setNotDataType(4);
        // Kind 1 changes only the text: kind 4's picture and visible button stay.
        view.setNotDataType(1);
        QCOMPARE(view.titleLabel()->text(), QStringLiteral("没有更多数据"));
        QCOMPARE(view.imageName(), QStringLiteral("icon350_sc"));
        QVERIFY(view.sbsbButton()->isVisible());
    }

    void unknownKindsAreStoredOnly_data()
    {
        QTest::addColumn<long>("kind");
        QTest::newRow("8") << 8L;
        QTest::newRow("-1") << -1L;
    }
    // Kinds 8 and -1 are stored as the type but leave kind 2's text, and a tap posts nothing.
    void unknownKindsAreStoredOnly()
    {
        QFETCH(long, kind);
        TRKRefreshNotDatasView view(QRectF(0, 0, 375, 603));
        view.show();
        view.setNotDataType(2);
        view.setNotDataType(kind);
        QCOMPARE(view.type(), kind);
        QCOMPARE(view.titleLabel()->text(), QStringLiteral("你来到了一片荒芜之地"));
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(reloadPosts, 0);
    }

    void smallPictureFollowsScreenHeight_data()
    {
        QTest::addColumn<QSizeF>("screen");
        QTest::addColumn<QSize>("picture");
        // The small picture stays 25 x 36 up to a 568-point screen and grows on 667, cut to whole
        // points.
        QTest::newRow("480") << QSizeF(320, 480) << QSize(25, 36);
        QTest::newRow("568") << QSizeF(320, 568) << QSize(25, 36);
        QTest::newRow("667") << QSizeF(375, 667) << QSize(29, 42); // 29.4 x 42.3
    }
    void smallPictureFollowsScreenHeight()
    {
        QFETCH(QSizeF, screen);
        QFETCH(QSize, picture);
        QVERIFY(qh::ScreenMetrics::setSize(screen));
        TRKRefreshNotDatasView view(QRectF(0, 0, screen.width(), 300));
        QCOMPARE(view.imageView()->size(), picture);
        // Centred across the screen, its centre at a third of the view.
        QVERIFY(qAbs(view.imageView()->geometry().center().x() - screen.width() / 2) <= 1);
        QVERIFY(qAbs(view.imageView()->geometry().center().y() - 100) <= 1);
        // QRect::bottom() is the last row inside the picture, so +1 is the edge below it and the
        // title sits 15 points lower.
        QCOMPARE(view.titleLabel()->y(), view.imageView()->geometry().bottom() + 1 + 15);
    }

    void buttonGoesToFirstTab()
    {
        qh::TabContainer tabs;
        tabs.setPages({new qh::Page, new qh::Page});
        tabs.setSelectedIndex(1);
        // The view sits on the second tab's page; kind 3 shows the button, and clicking it must
        // select tab 0.
        auto *view = new TRKRefreshNotDatasView(QRectF(0, 0, 375, 603), tabs.pages().at(1));
        view->setNotDataType(3);
        view->sbsbButton()->click();
        QCOMPARE(tabs.selectedIndex(), 0);
    }
};

QTEST_MAIN(TestEmptyData)
#include "tst_emptydata.moc"
