#pragma once

#include <QString>

// In-app notifications of the older refresh controls and the empty-data
// view. They are posted and observed without a sender filter: every older
// header and footer alive reacts, whichever list posted.
namespace TRKNotification {

inline const QString PullToRefresh = QStringLiteral("TRKPullToRefreshNotification");
inline const QString NotDatas = QStringLiteral("TRKPullToRefreshNotificationNotDatas");
inline const QString ReLoading = QStringLiteral("TRKPullToRefreshNotificationReLoading");
inline const QString ResetPageNumber = QStringLiteral("TRKPullToRefreshNotificationResetPageNumber");

} // namespace TRKNotification
