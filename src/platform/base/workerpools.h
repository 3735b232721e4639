#pragma once

#include <functional>

class QThreadPool;

namespace qh {

// Thread pools and worker threads whose work must be over before the
// application object goes: a picture decode still running while the
// process exits (and the GUI library is unloaded under it) crashes the app
// at about one quit in ten, and a cache write still running while exit()
// destroys the program's statics corrupts the heap.
// Adopted pools, and Qt's global pool, are emptied of queued work and
// joined when the application is about to quit, and again as it is
// destroyed (for runs that never enter the event loop); adopted workers are
// finished after the pools.
namespace WorkerPools {

// `pool` must outlive the application object or be released first.
void adopt(QThreadPool *pool);
void release(QThreadPool *pool);
// A worker of its own kind (a thread with a queue), named by `worker`:
// `finish` runs what it has queued and ends its thread. It is called on
// the main thread as the application quits, perhaps again as it goes, so a
// second call must do nothing. The worker is released (on the main thread)
// before it is destroyed.
void adoptWorker(const void *worker, std::function<void()> finish);
void releaseWorker(const void *worker);
// Drops what is queued and waits for what runs, in every adopted pool and
// the global one, then finishes the adopted workers. Main thread only.
void joinAll();

} // namespace WorkerPools
} // namespace qh
