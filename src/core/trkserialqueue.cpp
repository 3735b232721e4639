#include "trkserialqueue.h"

#include <QCoreApplication>

#include <memory>

#include <pthread.h>

TRKSerialQueue::TRKSerialQueue(const QString &name)
    : m_name(name)
{
    m_worker = std::thread([this] { run(); });
    // Thread names are limited to 15 bytes; they only help in a debugger.
    pthread_setname_np(m_worker.native_handle(), m_name.left(15).toLatin1().constData());
}

TRKSerialQueue::~TRKSerialQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable()) {
        if (isCurrent())
            m_worker.detach();
        else
            m_worker.join();
    }
}

void TRKSerialQueue::async(std::function<void()> block)
{
    if (!block)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_blocks.push_back(std::move(block));
    }
    m_wake.notify_one();
}

void TRKSerialQueue::sync(const std::function<void()> &block)
{
    if (!block)
        return;
    if (isCurrent()) {
        block();
        return;
    }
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

bool TRKSerialQueue::isCurrent() const
{
    return std::this_thread::get_id() == m_worker.get_id();
}

void TRKSerialQueue::run()
{
    for (;;) {
        std::function<void()> block;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_blocks.empty(); });
            if (m_blocks.empty())
                return; // stopping and drained
            block = std::move(m_blocks.front());
            m_blocks.pop_front();
        }
        block();
    }
}

void trkDispatchMain(std::function<void()> block)
{
    if (!block)
        return;
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(block), Qt::QueuedConnection);
    else
        block(); // no event loop to hand it to (command-line tools)
}
