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

// The function timeout each test function (and each row of one) is allowed:
// QTEST_FUNCTION_TIMEOUT, 300 s unless set.
int functionTimeoutMs();

// QTest's own watchdog (Qt 6.4) keeps one deadline over rows of a
// data-driven function that follow one another at once: a long run of rows
// ends with the watchdog naming a row that is not at fault. Called from
// main() before QTest::qExec, this takes its place: QTest's watchdog is set
// so far off that it never ends the run, and armWatchdog() bounds each
// function or row by the function timeout instead.
void takeOverWatchdog();

// Whether takeOverWatchdog() has set QTest's watchdog aside in this run.
bool watchdogTakenOver();

// From init() (or the start of a function): the function or row begun now
// may run for the function timeout. Past it the text is printed, where the
// test stands, and the program ends as QTest's watchdog ends it: QTest
// reports a fatal error in the function and row in progress, with a stack.
// disarmWatchdog() when it returns (from cleanup()). Does nothing unless
// the watchdog was taken over: beside QTest's own, an arming no later one
// moves would end a run of functions that each keep well inside it.
void armWatchdog();
void disarmWatchdog();

} // namespace qh::test::lastwords
