#pragma once

#include "core/qsnchange.h"

#include <QString>

#include <functional>

class QWidget;

// The broadcasts the start-live page starts, as things the app started at
// the service (platform/base/runningatservice.h): recorded before the
// create goes, given their channel once the answer names it, and gone once
// stopped or known never made. One an earlier run left (the app quit while
// the create was unanswered, or while on air) is settled at the next start.
namespace LeftBroadcasts {

// The request that makes a channel, and its key on the path of requests
// that change data (one out at a time).
inline const QString kCreateAction = QStringLiteral("LVB&a=create");

// Before "LVB&a=create" goes: the record's id.
[[nodiscard]] QString createSent(const QString &title, const QString &cateid);
// The create's answer came: with the channel it made (empty: none made).
void createAnswered(const QString &record, const QString &channelid);

// Stops `channelid` on the path of requests that change data, whatever
// becomes of `page` (which may be null). Once the service has answered for
// the channel (stopped, or not there to stop), the broadcast's record
// (`record`, may be empty) goes; a refusal for a session the service forgot
// keeps it, for the next start with the user's login. `acted` hears the
// answer for the session that sent it; `told` says what the user hears.
void sendStop(const QString &channelid, const QString &record, QWidget *page,
              std::function<void(const QSNChange::Outcome &)> acted = {},
              std::function<QSNChange::Told(const QSNChange::Outcome &)> told = {});

// How a broadcast an earlier run left is settled at the start, with the
// session of the user who started it, one record at a time: the channel
// its create's answer named is stopped; where the answer never came, the
// user's channels on air that the create may have made are named to the
// user, each stopped only on the user's word. A channel another record
// holds (a broadcast of this run, on screen) is never touched.
void registerStopper();

} // namespace LeftBroadcasts
