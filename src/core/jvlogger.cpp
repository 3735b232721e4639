/*
 * Formats a printf-style message and logs it under lcApp after the source's file name and line.
 */
#include "jvlogger.h"

#include "platform/base/logging.h"

#include <QFileInfo>
#include <QString>

#include <cstdarg>

void JVLogger::logFile(const char *sourceFile, int lineNumber, const char *format, ...)
{
    QString message;
    if (format) {
        va_list args;
        va_start(args, format);
        message = QString::vasprintf(format, args);
        va_end(args);
    }
    // A null source path or null format gives an empty part of the line instead of failing.
    const QString file = QFileInfo(QString::fromUtf8(sourceFile ? sourceFile : "")).fileName();
    qCInfo(lcApp).noquote() << QStringLiteral("%1:%2 %3").arg(file).arg(lineNumber).arg(message);
}
