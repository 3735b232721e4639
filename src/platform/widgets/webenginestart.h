#pragma once

#include "platform/widgets/webengine.h"

#include <functional>

class QObject;

// How the web engine comes up, once a run, without stopping the window.
//
// What a first web page needs is heavy: the engine's module with its
// libraries, the X display's GL driver, the GL context the engine reads,
// the engine's profile and the page's view. The libraries load on a worker
// (preload(): once the app's first rows are painted, or with the first web
// page, whichever comes first). What must run on the main thread comes one
// part a turn, never while a page slides (nor while back keys held during a
// slide wait for it): the window shows every slide whole and answers keys
// between the parts. A caller that needs the engine at once (a cookie, a
// web view made where no window shows) gets it up at once instead, after
// any load under way.
namespace qh::WebEngineStart {

// What the engine is set up with, asked for on the main thread as it is.
using SetupSource = std::function<WebEngine::Setup()>;

// Loads the engine's module and the display's GL driver on a worker, now.
// Writes nothing; later calls do nothing. The worker is waited for if the
// app quits meanwhile.
void preload();

// The engine, up: a load under way is waited for, and what is left is done
// on this, the main, thread. Null when no module could be loaded.
[[nodiscard]] WebEngine *now(const SetupSource &setup);

// Brings the engine up without holding the window (see above), then runs
// `ready` on a turn of its own, no slide under way, while `context` lives:
// with the engine, or null when no module could be loaded. A widget
// context is painted before each part, so that what it shows meanwhile is
// on screen.
void whenReady(QObject *context, SetupSource setup, std::function<void(WebEngine *engine)> ready);

// Whether the engine is up (now() returns at once).
[[nodiscard]] bool isUp();
// Whether the worker is still loading (its end is taken on the main
// thread, which then goes on with whoever waits).
[[nodiscard]] bool isLoading();

} // namespace qh::WebEngineStart
