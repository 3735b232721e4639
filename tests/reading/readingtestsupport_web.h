#pragma once

// Driving a real web page from the reading tests: evaluate and wait, click
// an element with real mouse events (so the engine reports a link tap).

#include "platform/widgets/webview.h"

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
    QTest::mouseMove(target, pos);
    QTest::qWait(30);
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::qWait(30);
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, pos);
    return true;
}

} // namespace qh::test
