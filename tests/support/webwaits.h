#pragma once

// Driving a real web page of the app: run a script and wait for its
// result, click an element with real mouse events (so the engine reports a
// link tap), wait for a page to be drawn before its picture is taken.

#include "support/waits.h"

#include "platform/widgets/webview.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace qh::test {

// Runs `script` in the page and waits for its result (invalid on timeout).
inline QVariant evaluate(WebView *view, const QString &script, int timeoutMs = 20000)
{
    return answerOf([view, &script](auto done) { view->evaluateScript(script, done); }, timeoutMs);
}

// Waits until `view` has loaded the page whose address contains `urlPart`,
// as the view and the document itself say, and the document is complete:
// a web view first shows an empty document, whose "complete" says nothing
// about the page that follows.
[[nodiscard]] inline bool pageLoaded(WebView *view, const QString &urlPart, int timeoutMs = 20000)
{
    return QTest::qWaitFor(
        [&] {
            if (!view || view->isLoading() || !view->url().toString().contains(urlPart))
                return false;
            const QString state = evaluate(view, QStringLiteral("document.readyState + ' ' + location.href"), 2000).toString();
            return state.startsWith(QLatin1String("complete ")) && state.contains(urlPart);
        },
        timeoutMs);
}

// `text` as a string literal of a script.
inline QString scriptString(const QString &text)
{
    const QByteArray quoted = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(quoted.mid(1, quoted.size() - 2));
}

// The widget of `view` that takes the mouse (the page's own, at the end of
// the focus proxies).
inline QWidget *mouseTarget(WebView *view)
{
    QWidget *target = view;
    while (target->focusProxy())
        target = target->focusProxy();
    return target;
}

// A click as a user makes it: the mouse comes, presses and lets go. The
// engine takes input events in the order they come, so the press finds the
// pointer already over what it presses.
inline void clickAt(WebView *view, const QPoint &pos)
{
    QWidget *target = mouseTarget(view);
    QTest::mouseMove(target, pos);
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, pos);
}

// The centre of the element `element` (a script expression) of the main
// document, scrolled into view, in the view's widget coordinates; (-1, -1)
// when there is none.
inline QPoint centreOf(WebView *view, const QString &element)
{
    const QVariantList xy =
        evaluate(view, QStringLiteral("(function(){var e=%1;if(!e)return null;"
                                      "e.scrollIntoView({block:'center'});var r=e.getBoundingClientRect();"
                                      "return [r.left+r.width/2,r.top+r.height/2];})()")
                           .arg(element))
            .toList();
    if (xy.size() != 2)
        return {-1, -1};
    return {int(xy.at(0).toDouble()), int(xy.at(1).toDouble())};
}

// The centre of the element `selector`, as centreOf().
inline QPoint elementCentre(WebView *view, const QString &selector)
{
    return centreOf(view, QStringLiteral("document.querySelector(%1)").arg(scriptString(selector)));
}

// The centre of the first link whose address contains `hrefPart`, as
// centreOf().
inline QPoint linkCentre(WebView *view, const QString &hrefPart)
{
    return centreOf(view, QStringLiteral("Array.prototype.find.call(document.querySelectorAll('a'),"
                                         "function(a){return a.href.indexOf(%1)>=0;})")
                              .arg(scriptString(hrefPart)));
}

// Waits until the page `view` has loaded holds an element `selector`.
[[nodiscard]] inline bool pageHas(WebView *view, const QString &selector, int timeoutMs = kCertainMs)
{
    const QString script = QStringLiteral("!!document.querySelector(%1)").arg(scriptString(selector));
    return QTest::qWaitFor([&] { return !view->isLoading() && evaluate(view, script, 2000).toBool(); }, timeoutMs);
}

// Scrolls the element into view and clicks its middle with the mouse;
// false when the page has no such element.
inline bool clickElement(WebView *view, const QString &selector)
{
    const QPoint centre = elementCentre(view, selector);
    if (centre == QPoint(-1, -1))
        return false;
    clickAt(view, centre);
    return true;
}

// Waits until the page in `view` is drawn whole: its document and every
// picture in it loaded, two frames of the page drawn after that, and the
// view's own picture no longer blank but showing the page's words.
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
    return QTest::qWaitFor(
        [view] { return evaluate(view, drawn, 2000).toBool() && showsWords(view->grab().toImage()); }, timeoutMs);
}

} // namespace qh::test
