#pragma once

#include <Qt>

namespace qh {

// Turns the application's state changes into the app events of the default
// notification centre, as a phone posts them: leaving the active state posts
// AppEvent::WillResignActive, becoming hidden AppEvent::DidEnterBackground,
// leaving the hidden state AppEvent::WillEnterForeground and becoming active
// again AppEvent::DidBecomeActive. Qt has no low-memory signal on a desktop,
// so AppEvent::MemoryWarning is posted only through postMemoryWarning().
namespace AppStateEvents {

// Follows QGuiApplication::applicationStateChanged from now on (once).
void install();
// Posts the events for a move from `from` to `to`.
void post(Qt::ApplicationState from, Qt::ApplicationState to);
void postMemoryWarning();

} // namespace AppStateEvents
} // namespace qh
