#pragma once

// Waits on what a test means instead of on a time: the event loop's next
// turn, the answer of an asynchronous call, a page drawn in a widget.

#include <QCoreApplication>
#include <QImage>
#include <QTest>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <optional>

namespace qh::test {

// How long a test waits for what is certain to come (a page's load, a
// scroll's end, a reply the server sends at once): so long that only a
// fault runs it out, never a machine slowed by other work. A wait for
// something that may rightly not come is no such wait, and neither is the
// wait on what the test checks: that one takes kClaimMs.
inline constexpr int kCertainMs = 120000;

// How long a test waits for what it checks (the request a tap must send,
// the program that must end on a signal): far above what it takes on a
// loaded machine, and short enough that a fault fails the test at its line,
// with the waits before it, well inside QTest's watchdog (300 s a
// function): a watchdog's abort locates nothing, runs none of the functions
// after it and leaves the test's helper processes behind.
inline constexpr int kClaimMs = 30000;

} // namespace qh::test

// Waits until `expr` holds, at most `timeoutMs`, then verifies it: the test
// fails at this line once the bound has run out. (QTRY_VERIFY_WITH_TIMEOUT
// goes on waiting twice as long again to tell a late answer from none, so
// a 120 s bound ends the test function only by the watchdog.)
#define QH_TRY_VERIFY(expr, timeoutMs) \
    do { \
        (void)QTest::qWaitFor([&]() -> bool { return bool(expr); }, (timeoutMs)); \
        QVERIFY(expr); \
    } while (false)

#define QH_TRY_VERIFY2(expr, message, timeoutMs) \
    do { \
        (void)QTest::qWaitFor([&]() -> bool { return bool(expr); }, (timeoutMs)); \
        QVERIFY2(expr, message); \
    } while (false)

// As QH_TRY_VERIFY, for a value that must come to equal `expected`; a
// failure shows both.
#define QH_TRY_COMPARE(actual, expected, timeoutMs) \
    do { \
        (void)QTest::qWaitFor([&]() -> bool { return (actual) == (expected); }, (timeoutMs)); \
        QCOMPARE(actual, expected); \
    } while (false)

namespace qh::test {

// Runs the event loop until everything posted to it before this call has
// been delivered (a queued call or a zero timer set off so far has run):
// what a handler defers to "the next turn" has happened, or never will.
inline bool nextTurn(int timeoutMs = 10000)
{
    auto ran = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(QCoreApplication::instance(), [ran] { *ran = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([ran] { return *ran; }, timeoutMs);
}

// Calls `ask` with a callback and waits for the value it is handed (a
// script's result, a global read from a page); invalid when none came in
// time. An answer that comes after this gave up lands in shared state, not
// on a stack that is gone.
template<typename Ask>
QVariant answerOf(Ask &&ask, int timeoutMs = 10000)
{
    auto answer = std::make_shared<std::optional<QVariant>>();
    ask([answer](const QVariant &value) { *answer = value; });
    if (!QTest::qWaitFor([answer] { return answer->has_value(); }, timeoutMs))
        return {};
    return **answer;
}

// Whether some part of `widget` is in sight: shown, and inside every
// parent up to its window.
inline bool inSight(const QWidget *widget)
{
    if (!widget || !widget->isVisible())
        return false;
    QRect rect = widget->rect();
    for (const QWidget *w = widget; w->parentWidget() && !w->isWindow(); w = w->parentWidget()) {
        rect = rect.translated(w->pos()).intersected(w->parentWidget()->rect());
        if (rect.isEmpty())
            return false;
    }
    return true;
}

// Whether `picture` shows a page drawn with its words: at least a
// hundredth of it differs from the colour of its corner (not a blank or
// flat view), and 200 pixels of it are clearly darker than a light page
// (text, rules, pictures).
inline bool showsWords(const QImage &picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return false;
    const QRgb corner = image.pixel(0, 0);
    qsizetype other = 0;
    qsizetype inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            other += line[x] != corner;
            inked += qGray(line[x]) < 128;
        }
    }
    return other * 100 >= qsizetype(image.width()) * image.height() && inked >= 200;
}

// Waits until `widget` shows a page drawn with its words (a web view of
// the app waits with pagePainted(), which also waits for the page itself).
inline bool showsInk(QWidget *widget, int timeoutMs = 15000)
{
    return QTest::qWaitFor([widget] { return showsWords(widget->grab().toImage()); }, timeoutMs);
}

} // namespace qh::test
