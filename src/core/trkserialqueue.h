#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// A serial work queue on a worker thread of its own: blocks run one at a
// time in the order they were queued. Both cache tiers keep all work on
// their maps and files on one of these, so callers on the main thread and
// on the other tier's queue never touch the same state at once.
// When the application quits the queue runs what it holds and its thread
// ends (see qh::WorkerPools): a shared tier is never destroyed, and its
// thread must not be writing while exit() destroys the program's statics.
// Blocks queued after that run in place, still one at a time.
class TRKSerialQueue
{
public:
    explicit TRKSerialQueue(const QString &name);
    // Runs what is still queued, then ends the worker.
    ~TRKSerialQueue();
    // The same, keeping the queue usable: later blocks run in place.
    void finish();

    TRKSerialQueue(const TRKSerialQueue &) = delete;
    TRKSerialQueue &operator=(const TRKSerialQueue &) = delete;

    [[nodiscard]] QString name() const { return m_name; }

    // Queues the block and returns at once.
    void async(std::function<void()> block);
    // Runs the block after everything queued before it and waits for it.
    // Called from a block already running on this queue, it runs the block
    // in place: waiting would wait on itself forever.
    void sync(const std::function<void()> &block);
    // Runs the block at once on the calling thread when nothing is queued or
    // running, holding the queue off meanwhile; false (block not run) when
    // the queue has work, so order is kept by queueing instead.
    bool runIfIdle(const std::function<void()> &block);

    // Whether the calling thread is this queue's worker.
    [[nodiscard]] bool isCurrent() const;

private:
    void run();

    QString m_name;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_blocks;
    bool m_stopping = false;
    // A block is running, on the worker or in place.
    bool m_busy = false;
    // The worker has run its last block and returned.
    bool m_workerGone = false;
    // One block at a time among those run in place after the worker ended.
    std::recursive_mutex m_lateMutex;
    std::thread m_worker;
};

// Runs `block` on the main thread, later (from the main thread too). Once
// the application is quitting (or there is none) the block is dropped: it
// must never run on another thread or after the application object is gone.
void trkDispatchMain(std::function<void()> block);
