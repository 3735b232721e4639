#pragma once

#include <QStringList>

struct QMetaObject;

// The headline strip and its page indicator, run by tst_discovery's main
// with its command line (the program's name first).
int runDiscoverySlideTests(const QStringList &arguments);
// The test functions of the strip's tests.
QStringList discoverySlideTestFunctions();
// The functions QTest runs of a test object: its private slots without
// arguments, less the set-up ones and the data tables.
QStringList testFunctionsOf(const QMetaObject *object);
