#pragma once

#include <QString>

// The broadcasts the start-live page starts, as things the app started at
// the service (platform/base/runningatservice.h): recorded before the
// create goes, given their channel once the answer names it, and gone once
// stopped or known never made. One an earlier run left (the app quit while
// the create was unanswered, or while on air) is found and stopped at the
// next start.
namespace LeftBroadcasts {

// Before "LVB&a=create" goes: the record's id.
[[nodiscard]] QString createSent(const QString &title, const QString &cateid);
// The create's answer came: with the channel it made (empty: none made).
void createAnswered(const QString &record, const QString &channelid);
// The channel's stop was answered: nothing of it runs any more.
void stopped(const QString &record);

// How a broadcast an earlier run left is stopped at the start: with the
// session of the user who started it, by its channel, or found among the
// user's channels on air when the create was never answered.
void registerStopper();

} // namespace LeftBroadcasts
