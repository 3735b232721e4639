#pragma once

// What a long test says when it ends without returning: QTest's watchdog
// (the function timeout), a qFatal or failed assertion, a crash signal, an
// interrupt, or a sanitizer's report. The test keeps a text up to date as
// it goes (a seed, the last steps, how to run it again); every such end
// prints that text first, once, before Qt's or the sanitizer's own report.
//
// The text is held in a fixed buffer, so a signal handler or the watchdog's
// thread can write it out without taking locks or allocating.

#include <QByteArray>

namespace qh::test::lastwords {

// Hooks every end named above; call once, after QTest has started (from
// initTestCase), so the fatal message handler and the signal handlers sit in
// front of QTest's and hand on to them.
void install();

// Replaces the text printed at an abnormal end (cut at 60000 bytes).
void setText(const QByteArray &text);

// Prints `reason` and the text now, unless it was printed already; later
// ends then print only the reason and the text's first line.
void print(const char *reason);

// The function timeout QTest's watchdog applies (QTEST_FUNCTION_TIMEOUT,
// 300 s unless set).
int functionTimeoutMs();

// Prints the text a little before QTest's watchdog would end the test
// function begun now: the watchdog's own report (a stack dump) then follows
// it. disarm() when the function returns.
void armBeforeWatchdog();
void disarm();

} // namespace qh::test::lastwords
