#pragma once

// Waits on what a test means instead of on a time: the event loop's next
// turn, a page's first frame.

#include <QCoreApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <memory>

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

// Pixels of `widget` as drawn now that are clearly darker than a light
// page (text, rules, pictures).
inline int inkedPixels(QWidget *widget)
{
    const QImage shot = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int inked = 0;
    for (int y = 0; y < shot.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x)
            inked += qGray(line[x]) < 128 ? 1 : 0;
    }
    return inked;
}

// Waits until `widget` shows at least `pixels` dark pixels: a web page
// whose first frame has been drawn shows its words; a page still blank or
// white shows none.
inline bool showsInk(QWidget *widget, int pixels = 200, int timeoutMs = 15000)
{
    return QTest::qWaitFor([widget, pixels] { return inkedPixels(widget) >= pixels; }, timeoutMs);
}

} // namespace qh::test
