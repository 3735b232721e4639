#pragma once

class QThreadPool;

namespace qh {

// Thread pools whose work must be over before the application object goes:
// a picture decode still running while the process exits (and the GUI
// library is unloaded under it) crashes the app at about one quit in ten.
// Adopted pools, and Qt's global pool, are emptied of queued work and
// joined when the application is about to quit, and again as it is
// destroyed (for runs that never enter the event loop).
namespace WorkerPools {

// `pool` must outlive the application object or be released first.
void adopt(QThreadPool *pool);
void release(QThreadPool *pool);
// Drops what is queued and waits for what runs, in every adopted pool and
// the global one. Main thread only.
void joinAll();

} // namespace WorkerPools
} // namespace qh
