#pragma once

#include <QString>

namespace QSUserCentre {

// Posted on the default notification centre after a user logged out here,
// so that what other areas keep per user can go with the session.
inline const QString kLogoutNotification = QStringLiteral("QSNLogoutNotification");

// Logs out through the session: the "我的" tab drops the remote menu rows
// and the tab bar its badges and the new-message mark, as after any end of
// the session; then tells the other areas.
void logOutEverywhere();

} // namespace QSUserCentre
