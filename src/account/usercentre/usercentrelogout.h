#pragma once

#include <QString>

namespace QSUserCentre {

// Posted on the default notification centre after a user logged out here,
// so that what other areas keep per user can go with the session.
inline const QString kLogoutNotification = QStringLiteral("QSNLogoutNotification");

// Logs out through the session, then empties what the "我的" tab kept of the
// user: the remote menu rows and the tab badges (and the new-message mark).
void logOutEverywhere();

} // namespace QSUserCentre
