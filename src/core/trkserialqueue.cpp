#include "trkserialqueue.h"

#include "platform/base/workerpools.h"

#include <QCoreApplication>

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

#include <pthread.h>

TRKSerialQueue::TRKSerialQueue(const QString &name)
    : m_name(name)
{
    m_worker = std::thread([this] { run(); });
    // Thread names are limited to 15 bytes; they only help in a debugger.
    pthread_setname_np(m_worker.native_handle(), m_name.left(15).toLatin1().constData());
    qh::WorkerPools::adoptWorker(this, [this] { finish(); });
}

TRKSerialQueue::~TRKSerialQueue()
{
    qh::WorkerPools::releaseWorker(this);
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable()) {
        if (isWorker())
            m_worker.detach();
        else
            m_worker.join();
    }
}

void TRKSerialQueue::finish()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable() && !isWorker())
        m_worker.join();
}

void TRKSerialQueue::async(std::function<void()> block)
{
    if (!block)
        return;
    {
        std::lock_guard lock(m_mutex);
        if (!m_workerGone) {
            m_blocks.push_back(std::move(block));
            m_wake.notify_one();
            return;
        }
    }
    // The worker has ended, after everything queued before.
    std::lock_guard late(m_lateMutex);
    block();
}

void TRKSerialQueue::sync(const std::function<void()> &block)
{
    if (!block)
        return;
    if (isCurrent()) {
        block();
        return;
    }
    if (runIfIdle(block))
        return;
    // The state is shared with the block, so the worker may still be
    // leaving the lock while this thread has already returned.
    struct Done
    {
        std::mutex mutex;
        std::condition_variable wake;
        bool done = false;
    };
    auto state = std::make_shared<Done>();
    async([state, &block] {
        block();
        std::lock_guard lock(state->mutex);
        state->done = true;
        state->wake.notify_one();
    });
    std::unique_lock lock(state->mutex);
    state->wake.wait(lock, [&] { return state->done; });
}

bool TRKSerialQueue::enterIfIdle()
{
    std::lock_guard lock(m_mutex);
    if (m_busy || !m_blocks.empty() || m_stopping)
        return false;
    m_busy = true;
    m_inPlace = std::this_thread::get_id();
    return true;
}

void TRKSerialQueue::leave()
{
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        m_inPlace = std::thread::id();
        m_busy = false;
        wake = !m_blocks.empty() || m_stopping;
    }
    // Only the worker waits on m_wake, and only for work or the stop: waking
    // it after every block run in place cost a thread switch per read.
    if (wake)
        m_wake.notify_all();
}

bool TRKSerialQueue::isCurrent() const
{
    const std::thread::id me = std::this_thread::get_id();
    return me == m_worker.get_id() || me == m_inPlace.load();
}

bool TRKSerialQueue::isWorker() const
{
    return std::this_thread::get_id() == m_worker.get_id();
}

void TRKSerialQueue::run()
{
    for (;;) {
        std::function<void()> block;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_busy && (m_stopping || !m_blocks.empty()); });
            if (m_blocks.empty()) {
                m_workerGone = true;
                return; // stopping and drained
            }
            block = std::move(m_blocks.front());
            m_blocks.pop_front();
            m_busy = true;
        }
        block();
        block = nullptr;
        {
            std::lock_guard lock(m_mutex);
            m_busy = false;
        }
        m_wake.notify_all();
    }
}

namespace {

// Whether completions may still be handed to the main thread. Guarded by a
// mutex that the application's destruction also takes, so a worker never
// posts to an application object that is being torn down.
std::mutex &dispatchMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::atomic<bool> &quitting()
{
    static std::atomic<bool> flag{false};
    return flag;
}

QEvent::Type callEventType()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

// Lives on the main thread and runs the calls posted to it.
class CallReceiver : public QObject
{
public:
    bool event(QEvent *event) override
    {
        if (event->type() != callEventType())
            return QObject::event(event);
        if (!quitting())
            static_cast<TRKMainDispatch::Call *>(event)->run();
        return true;
    }
};

QCoreApplication *watchedApp = nullptr;
CallReceiver *receiver = nullptr;

void stopDispatching()
{
    std::lock_guard lock(dispatchMutex());
    quitting() = true;
}

void appGone()
{
    std::unique_ptr<CallReceiver> gone;
    std::lock_guard lock(dispatchMutex());
    quitting() = true;
    watchedApp = nullptr;
    // Calls still posted to it go with it, unrun (once the lock is let go
    // of: what they hold may hand over blocks as it goes).
    gone.reset(std::exchange(receiver, nullptr));
}

} // namespace

namespace TRKMainDispatch {

Call::Call()
    : QEvent(callEventType())
{
}

Call::~Call() = default;

void post(Call *call)
{
    // Declared before the lock: a call dropped here goes once the lock is
    // let go of, since what it holds may hand over blocks as it goes.
    std::unique_ptr<Call> owned(call);
    std::lock_guard lock(dispatchMutex());
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    if (app != watchedApp) {
        // A new application object (tests make one per process, but keep
        // it right if there is another): follow its quit and its end.
        watchedApp = app;
        quitting() = false;
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { stopDispatching(); },
                         Qt::DirectConnection);
        qAddPostRoutine(appGone);
        // The last application's receiver went with it (appGone).
        receiver = new CallReceiver;
        if (receiver->thread() != app->thread())
            receiver->moveToThread(app->thread());
    }
    if (quitting() || QCoreApplication::closingDown())
        return;
    // One event per call, posted like any other, so calls keep their place
    // among the other events of the main thread.
    QCoreApplication::postEvent(receiver, owned.release());
}

} // namespace TRKMainDispatch
