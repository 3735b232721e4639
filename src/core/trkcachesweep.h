#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

// The disk tier's expiry sweep: deletes the entries whose newest member in
// the expiry list is `interval` or more old, and takes their members out
// of the list. Each tier starts one when it is made, on a worker of the
// sweeps' own, so neither the tier's creator nor its reads and writes wait
// for it (a list of a hundred thousand keys takes a second to read).
//
// A sweep deletes only the entry it found past its time: it decides on the
// list as it read it, and deletes under the list's lock, after looking
// again at the list as it stands then; a write puts its file in place and
// its member in the list under that same lock, in any process, so an entry
// written anew meanwhile is never deleted. It also removes the temporary
// files of writers that died mid-write.
//
// At quit every sweep stops after the entry it is on, leaving the list as
// it found it: the next start reads the same members and deletes the rest.
class TRKCacheSweep
{
public:
    // Starts a sweep of `folder` on the sweeps' worker.
    static std::shared_ptr<TRKCacheSweep> start(const QString &folder, double interval);
    // Sweeps `folder` on the calling thread; `stop` ends it where it is.
    static void run(const QString &folder, double interval, const std::atomic<bool> &stop);

    // Asks the sweep to stop after the entry it is on.
    void stop() { m_stop = true; }
    // Waits until it is done, stopped, or dropped unrun at quit.
    void wait();

private:
    friend class TRKCacheSweepTask;
    void finish();

    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
};
