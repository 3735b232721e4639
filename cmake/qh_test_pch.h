// Precompiled for every test program: the app's common Qt headers and
// Qt Test's, which nearly every test includes (the Qt Test module header
// alone takes longer to parse than many a test file).
#pragma once

#include "qh_pch.h"

#ifdef __cplusplus
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#endif
