#pragma once

#include "core/trkmodel.h"

#include <QString>
#include <QStringList>
#include <QUrl>

class QSNDefaultResult;

namespace qh {
class WebView;
}

// The page script object `qsapp` that pages shown inside the app read: the
// app version, an "installed" mark, the session token and, in the full
// form, the follow and login state and the command functions.
//
// The object goes only into pages on the configured hosts (the token is
// the user's), and its text values are written as script string literals.
// It is set up for every document the web view creates from then on, so a
// page's own scripts already see it; the values are those of the moment the
// load started.
class QSNJavascript : public TRKModel
{
    Q_OBJECT
public:
    using TRKModel::TRKModel;

    // Name under which the web view keeps the script.
    static inline const QString kScriptName = QStringLiteral("qsapp");

    // The six scripts of the full form, in order.
    [[nodiscard]] static QStringList fullScripts(const QString &version, bool followed, bool loggedIn,
                                                 const QString &token);
    // The one script of the short form.
    [[nodiscard]] static QString shortScript(const QString &version, const QString &token);
    // `text` as the inside of a single-quoted script string: backslash,
    // quotes, line breaks and other control characters escaped, anything
    // else as it is.
    [[nodiscard]] static QString escapeJsString(const QString &text);
    // `scripts` joined into one source that only runs on a page whose
    // origin is one of `origins`.
    [[nodiscard]] static QString guardedSource(const QStringList &scripts, const QStringList &origins);

    // The full form for the load of `target` in `webView`, filled from the
    // session, the app version and the article record's "followed". A
    // target outside the configured hosts gets no script object.
    static void setTextJsWithWebView(qh::WebView *webView, const QSNDefaultResult *result, const QUrl &target);
    // The short form, the same way.
    static void setShortJsWithWebView(qh::WebView *webView, const QUrl &target);
    // Takes the script object out of the documents the web view makes next.
    static void removeJsFromWebView(qh::WebView *webView);
};
