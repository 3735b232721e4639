#pragma once

#include <QtGlobal>

// One console line "file.cpp:42 message": the last part of the source path,
// the line and the printf-style message.
class JVLogger
{
public:
    JVLogger() = delete;
    static void logFile(const char *sourceFile, int lineNumber, const char *format, ...)
        Q_ATTRIBUTE_FORMAT_PRINTF(3, 4);
};

#define JVLog(...) JVLogger::logFile(__FILE__, __LINE__, __VA_ARGS__)
