#pragma once

#include <QEvent>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

// A serial work queue on a worker thread of its own: blocks run one at a
// time in the order they were queued. The disk tier keeps its writes and
// removals on one of these, so they land in the order they were made, and
// a read made while they are queued waits its turn.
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
    // the queue has work, so order is kept by queueing instead. Taken as it
    // is, so a block that only refers to the caller's locals costs nothing
    // to hand over.
    template <typename Block>
    bool runIfIdle(Block &&block)
    {
        if (isCurrent()) {
            block();
            return true;
        }
        if (!enterIfIdle())
            return false;
        block();
        leave();
        return true;
    }

    // Whether the calling thread runs this queue's block: the worker, or a
    // thread running one in place.
    [[nodiscard]] bool isCurrent() const;

private:
    void run();
    // Whether the calling thread is the worker itself.
    [[nodiscard]] bool isWorker() const;
    // Marks the queue busy when it is idle; false when it has work.
    bool enterIfIdle();
    // Ends a block run in place, waking the worker only when work came
    // meanwhile.
    void leave();

    QString m_name;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_blocks;
    bool m_stopping = false;
    // A block is running, on the worker or in place.
    bool m_busy = false;
    // The worker has run its last block and returned.
    bool m_workerGone = false;
    // The thread running a block in place, while it does: a block it calls
    // from there is on the queue already, as one on the worker is.
    std::atomic<std::thread::id> m_inPlace{};
    // One block at a time among those run in place after the worker ended.
    std::recursive_mutex m_lateMutex;
    std::thread m_worker;
};

namespace TRKMainDispatch {
// One block on its way to the main thread: the posted event is the block.
class Call : public QEvent
{
public:
    Call();
    ~Call() override;
    virtual void run() = 0;
};

template <typename Block>
class CallOf final : public Call
{
public:
    explicit CallOf(Block &&block)
        : m_block(std::move(block))
    {
    }
    explicit CallOf(const Block &block)
        : m_block(block)
    {
    }
    void run() override { m_block(); }

private:
    Block m_block;
};

// Posts `call` to the main thread, or drops it when the application is
// quitting or there is none. Takes it over either way.
void post(Call *call);
} // namespace TRKMainDispatch

// Runs `block` on the main thread, later (from the main thread too), in the
// order the blocks were handed over. Once the application is quitting (or
// there is none) the block is dropped: it never runs on another thread or
// after the application object is gone. One posted event carries the block
// as it is, with nothing else made per call.
template <typename Block>
void trkDispatchMain(Block &&block)
{
    using Stored = std::decay_t<Block>;
    if constexpr (std::is_constructible_v<bool, const Stored &>) {
        if (!static_cast<bool>(block))
            return;
    }
    TRKMainDispatch::post(new TRKMainDispatch::CallOf<Stored>(std::forward<Block>(block)));
}
