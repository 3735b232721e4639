/*
 * Declares the app's logging categories, sets the default filter rules, and puts one handler in
 * front of the handler installed before it. That handler passes lines from categories beginning
 * with "qinghe" through unchanged. It re-files every other line under "qinghe", with its own
 * category name at the front of the text. Calling prefixForeignLines() again does nothing.
 */
#include "logging.h"

#include <cstring>

Q_LOGGING_CATEGORY(lcApp, "qinghe.app")
Q_LOGGING_CATEGORY(lcHttp, "qinghe.http")
Q_LOGGING_CATEGORY(lcCache, "qinghe.cache")
Q_LOGGING_CATEGORY(lcWeb, "qinghe.web")
Q_LOGGING_CATEGORY(lcUi, "qinghe.ui")
Q_LOGGING_CATEGORY(lcKit, "qinghe.kit")

namespace qh::Logging {

void applyDefaults()
{
    QLoggingCategory::setFilterRules(QString::fromLatin1(kDefaultRules));
}

namespace {
QtMessageHandler g_before = nullptr;

void prefixed(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const char *category = context.category ? context.category : "default";
    // The test is a prefix of six characters, so "qinghe.http", "qinghe.web" and every other name
    // starting that way pass as they are.
    if (std::strncmp(category, "qinghe", 6) == 0) {
        g_before(type, context, message);
        return;
    }
    // File, line and function are kept so a message pattern that shows them still can; only the
    // category changes.
    const QMessageLogContext ours(context.file, context.line, context.function, "qinghe");
    // Uncategorised lines get no prefix. A "qt.qpa.xcb" line "x" is written as "qt.qpa.xcb: x"
    // under "qinghe".
    g_before(type, ours,
             std::strcmp(category, "default") == 0 ? message
                                                   : QString::fromUtf8(category) + QStringLiteral(": ") + message);
}
} // namespace

void prefixForeignLines()
{
    // A second install would make prefixed() forward to itself.
    if (g_before)
        return;
    g_before = qInstallMessageHandler(prefixed);
    // When the first install reports no earlier handler, the default is put back and the install
    // repeated, so g_before gets a handler it can call.
    if (!g_before) {
        // There was none of the program's own: Qt's default one writes.
        qInstallMessageHandler(nullptr);
        g_before = qInstallMessageHandler(prefixed);
    }
}

} // namespace qh::Logging
