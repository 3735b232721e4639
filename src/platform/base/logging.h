#pragma once

#include <QLoggingCategory>

// One category per area. A request logs method, URL, status and time; never
// a password, a token or a key.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcHttp)
Q_DECLARE_LOGGING_CATEGORY(lcCache)
Q_DECLARE_LOGGING_CATEGORY(lcWeb)
Q_DECLARE_LOGGING_CATEGORY(lcUi)
Q_DECLARE_LOGGING_CATEGORY(lcKit)

namespace qh::Logging {
// What the app writes to the terminal unless the user asks for more:
// warnings, and the one line per request of qinghe.http.
inline constexpr char kDefaultRules[] = "*.debug=false\n*.info=false\nqinghe.http.info=true";
// The hint printed at start on how to see everything.
inline constexpr char kMoreHint[] =
    "qinghe: the log shows warnings and one line per request; for more, start with "
    "QT_LOGGING_RULES=\"qinghe.*=true\" (or \"*=true\" for Qt's own too)";
// Sets the default rules. Rules the user gives in QT_LOGGING_RULES or a
// logging configuration file still win over them.
void applyDefaults();
// Lines that Qt and the libraries it loads write through Qt's logging
// (Qt's own warnings, the web engine's pages) start with "qinghe: " too,
// their own category after it, so that every line of the app's output says
// whose it is. The handler before it still writes them (a message pattern
// or the journal stay as they were).
void prefixForeignLines();
} // namespace qh::Logging
