// A follow tapped logged out asks for a login; the login left, a follow
// tapped again, even while the login still slides away, asks again: the
// user always sees the login page (or the request goes), never nothing.
// Slides run on the manual clock, so every moment of one is reached at will.

#include "roadfixture.h"

#include "core/appuserinformation.h"
#include "pageparts/rows/qsnauthorcell.h"
#include "platform/base/clock.h"
#include "platform/views/appwindow.h"
#include "platform/views/page.h"
#include "platform/views/tableview.h"
#include "ui/rowkit.h"
#include "support/waits.h"

#include <QApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>

class TestFollowLoginRoads : public qh::test::RoadTest
{
    Q_OBJECT

    // An author row of the circles, reached from the "关注" tab, whose
    // author the user does not follow.
    QSNAuthorCell *authorRow()
    {
        if (!tapTab(QStringLiteral("关注")) || !waitForPage(QStringLiteral("QSNHomeViewController")))
            return nullptr;
        QWidget *add = findNamed(QStringLiteral("icon50_adduser"));
        if (!add || !tap(add) || !waitForPage(QStringLiteral("QSNCircleViewController")) || !waitIdle())
            return nullptr;
        QSNAuthorCell *row = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (QSNAuthorCell *cell : window()->findChildren<QSNAuthorCell *>()) {
                    if (cell->isVisible() && cell->result() && !cell->result()->followed() && visible(cell->followButton))
                        row = cell;
                }
                return row != nullptr;
            },
            qh::test::kCertainMs);
        return waitIdle() ? row : nullptr;
    }

    // In sight and the user's to tap: nothing lies over its middle.
    bool visible(QWidget *widget) const
    {
        if (!qh::test::inSight(widget))
            return false;
        QWidget *hit = window()->childAt(centreOf(widget));
        return hit && (hit == widget || widget->isAncestorOf(hit));
    }

    // The login page the keys belong to, once its slide in has begun.
    qh::Page *loginInFront() const
    {
        qh::Page *front = window()->keyPage();
        return front && front->className() == QLatin1String("QSLoginaViewController") ? front : nullptr;
    }

    // An Esc pressed as the login slides in acts once it is in: the clock
    // goes on, a frame at a time, until the keys have left the login.
    bool escActed(qh::Clock *clock) const
    {
        for (int ms = 0; ms <= 1000 && loginInFront(); ms += 5) {
            clock->advance(5);
            QCoreApplication::processEvents();
        }
        return !loginInFront();
    }

private Q_SLOTS:
    void followDuringTheLoginsSlideOutAsksAgain_data()
    {
        QTest::addColumn<int>("inMs");
        QTest::addColumn<int>("outMs");
        // Left once in, or still sliding in; the follow tapped as it starts
        // to leave, half way out, and just before it is gone.
        QTest::newRow("in, at once") << 1000 << 0;
        QTest::newRow("in, half way out") << 1000 << 150;
        QTest::newRow("in, nearly out") << 1000 << 280;
        QTest::newRow("coming in, at once") << 0 << 0;
        QTest::newRow("half in, at once") << 150 << 0;
        QTest::newRow("half in, half way out") << 150 << 150;
    }
    void followDuringTheLoginsSlideOutAsksAgain()
    {
        QFETCH(int, inMs);
        QFETCH(int, outMs);
        QSNAuthorCell *row = authorRow();
        QVERIFY(row);
        qh::Clock *clock = qh::Clock::instance();
        clock->setManual(true);
        const auto realClock = qScopeGuard([clock] { clock->setManual(false); });

        const qsizetype sent = server().requests(QStringLiteral("Zone&a=follow")).size();
        QVERIFY(tap(row->followButton));
        qh::Page *first = loginInFront();
        QVERIFY(first);
        clock->advance(inMs);
        shot(QStringLiteral("followlogin_asked"));

        // Esc leaves the login: once its slide in ends (a key pressed
        // meanwhile waits for it), it slides away on the clock.
        press(Qt::Key_Escape);
        QVERIFY(escActed(clock));
        QVERIFY(first->isVisible());
        clock->advance(outMs);
        QVERIFY(tap(row->followButton));
        shot(QStringLiteral("followlogin_asked_again"));
        qh::Page *second = loginInFront();
        QVERIFY2(second, "the follow tapped as the login left showed no login page");
        clock->advance(1000);
        QH_TRY_VERIFY(second->isAppeared(), qh::test::kCertainMs);
        QVERIFY(second->isVisible());
        QCOMPARE(loginInFront(), second);
        QCOMPARE(server().requests(QStringLiteral("Zone&a=follow")).size(), sent);
        shot(QStringLiteral("followlogin_in_front"));

        // It is left as the first was, back on the rows.
        press(Qt::Key_Escape);
        clock->advance(1000);
        QH_TRY_VERIFY(topClass() == QLatin1String("QSNCircleViewController"), qh::test::kCertainMs);
        QVERIFY(!loginInFront());
    }

    // A login left while it still slides in slides away once in: it takes
    // no tap on its way out, and a follow tapped on a row it still covers
    // reaches the row and asks again.
    void followOnARowTheLeavingLoginCoversAsksAgain()
    {
        QVERIFY(authorRow());
        // The lowest such row in sight: the login leaving covers it longest.
        QSNAuthorCell *row = nullptr;
        for (QSNAuthorCell *cell : window()->findChildren<QSNAuthorCell *>()) {
            if (cell->isVisible() && cell->result() && !cell->result()->followed() && visible(cell->followButton)
                && (!row || centreOf(cell->followButton).y() > centreOf(row->followButton).y()))
                row = cell;
        }
        QVERIFY(row);
        qh::Clock *clock = qh::Clock::instance();
        clock->setManual(true);
        const auto realClock = qScopeGuard([clock] { clock->setManual(false); });

        QVERIFY(tap(row->followButton));
        QPointer<qh::Page> first = loginInFront();
        QVERIFY(first);
        clock->advance(250);
        press(Qt::Key_Escape);
        QVERIFY(escActed(clock));
        // It is on its way out, over the row.
        clock->advance(55);
        QVERIFY(first && first->isVisible());
        const QPoint at = centreOf(row->followButton);
        QVERIFY2(first->mapTo(window(), QPoint(0, 0)).y() < at.y(), qPrintable(QStringLiteral("the leaving login (at %1) no longer covers the row (at %2)")
                                .arg(first->mapTo(window(), QPoint(0, 0)).y()).arg(at.y())));
        shot(QStringLiteral("followlogin_leaving_over_the_row"));
        tapAt(at);
        QVERIFY2(loginInFront() && loginInFront() != first.data(), "the leaving login took the tap meant for the row");

        clock->advance(1000);
        press(Qt::Key_Escape);
        clock->advance(1000);
        QH_TRY_VERIFY(topClass() == QLatin1String("QSNCircleViewController") && !loginInFront(), qh::test::kCertainMs);
    }
};

QTEST_MAIN(TestFollowLoginRoads)
#include "tst_followlogin.moc"
