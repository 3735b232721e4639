#pragma once

// Driving a real web page from the reading tests: evaluate and wait, click
// an element with real mouse events (so the engine reports a link tap),
// wait for a page to be drawn before its picture is taken.

#include "platform/widgets/webview.h"

#include <QImage>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include <memory>

namespace qh::test {

// Runs `script` in the page and waits for its result (invalid on timeout).
inline QVariant evaluate(WebView *view, const QString &script, int timeoutMs = 5000)
{
    auto done = std::make_shared<bool>(false);
    auto result = std::make_shared<QVariant>();
    view->evaluateScript(script, [done, result](const QVariant &v) {
        *result = v;
        *done = true;
    });
    if (!QTest::qWaitFor([&] { return *done; }, timeoutMs))
        return {};
    return *result;
}

// Scrolls the element into view and clicks its middle with the mouse.
inline bool clickElement(WebView *view, const QString &selector)
{
    const QVariant rect = evaluate(
        view, QStringLiteral("(function(){var e=document.querySelector(%1);if(!e)return null;"
                             "e.scrollIntoView({block:'center'});var r=e.getBoundingClientRect();"
                             "return [r.left+r.width/2, r.top+r.height/2];})()")
                  .arg(QLatin1Char('"') + selector + QLatin1Char('"')));
    const QVariantList xy = rect.toList();
    if (xy.size() != 2)
        return false;
    // The page's own widget is at the end of the focus proxies.
    QWidget *target = view;
    while (target->focusProxy())
        target = target->focusProxy();
    const QPoint pos(int(xy.at(0).toDouble()), int(xy.at(1).toDouble()));
    // The engine takes input events in the order they come: the press
    // finds the pointer already over the element.
    QTest::mouseMove(target, pos);
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, pos);
    return true;
}

// Whether `picture` shows more than one flat colour: a drawn page, not the
// blank view before its first frame.
inline bool showsSomething(const QImage &picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return false;
    const QRgb first = image.pixel(0, 0);
    qsizetype other = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            other += line[x] != first;
    }
    return other * 100 >= qsizetype(image.width()) * image.height();
}

// Waits until the page in `view` is drawn whole: its document and every
// picture in it loaded, two frames of the page drawn after that, and the
// view's own picture no longer blank.
[[nodiscard]] inline bool pagePainted(WebView *view, int timeoutMs = 20000)
{
    static const QString drawn = QStringLiteral(
        "(function(){"
        "if (document.readyState !== 'complete') return false;"
        "for (var i = 0; i < document.images.length; ++i) if (!document.images[i].complete) return false;"
        "if (window.__qhFrames === undefined) { window.__qhFrames = 0;"
        "  requestAnimationFrame(function(){ requestAnimationFrame(function(){ window.__qhFrames = 2; }); }); }"
        "return window.__qhFrames === 2; })()");
    // Frames counted from now: a page shown again draws afresh.
    (void)evaluate(view, QStringLiteral("window.__qhFrames = undefined; 1"));
    return QTest::qWaitFor([view] { return evaluate(view, drawn, 2000).toBool() && showsSomething(view->grab().toImage()); },
                           timeoutMs);
}

} // namespace qh::test
