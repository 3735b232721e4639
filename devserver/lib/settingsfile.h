#pragma once

#include <QString>

namespace qh::dev {

// The shipped settings (config/defaults.ini, or `defaultsFile`) with every
// service address, host and wallet address pointing at 127.0.0.1:`port`;
// keys, comments and the order of the file are kept.
QString makeSettingsIni(quint16 port, const QString &defaultsFile = {});

// The shipped settings file this build reads.
QString shippedDefaultsFile();

} // namespace qh::dev
