#pragma once

#include "core/appuserinformation.h"

#include <QString>

namespace QSUserCentre {

// Posted on the default notification centre when the session ended (any
// logout), so that what other areas keep per user can go with the session.
inline const QString &kLogoutNotification = AppUserInformation::kLogoutNotification;

// Logs out through the session: "我的" drops the remote menu rows and the
// tab bar its badges and the new-message mark, as after any end of the
// session, and the other areas are told.
void logOutEverywhere();

} // namespace QSUserCentre
