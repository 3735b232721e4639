#include "support/lastwords.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include <unistd.h>

extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace qh::test::lastwords {

namespace {

constexpr std::size_t kCapacity = 60000;
char g_text[kCapacity];
std::atomic<std::size_t> g_length{0};
std::atomic<bool> g_printed{false};
std::atomic<bool> g_installed{false};
QtMessageHandler g_previousHandler = nullptr;

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTERM, SIGINT};
struct sigaction g_previousActions[NSIG];

// Only write(2) from here on: these run in signal handlers and on the
// watchdog's thread.
void writeAll(const char *text, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(STDERR_FILENO, text, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        length -= std::size_t(written);
    }
}

void writeText(const char *text)
{
    writeAll(text, std::strlen(text));
}

const char *signalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "ended by signal SIGSEGV";
    case SIGBUS:
        return "ended by signal SIGBUS";
    case SIGFPE:
        return "ended by signal SIGFPE";
    case SIGILL:
        return "ended by signal SIGILL";
    case SIGABRT:
        return "ended by signal SIGABRT";
    case SIGTERM:
        return "ended by signal SIGTERM";
    case SIGINT:
        return "ended by signal SIGINT";
    default:
        return "ended by a signal";
    }
}

void printText(const char *reason)
{
    const bool first = !g_printed.exchange(true);
    writeText("\n=== ");
    writeText(reason);
    writeText(" ===\n");
    std::size_t length = g_length.load();
    if (!first) {
        if (const void *end = std::memchr(g_text, '\n', length))
            length = std::size_t(static_cast<const char *>(end) - g_text) + 1;
    }
    writeAll(g_text, length);
    writeText("===\n");
}

void onSignal(int signal, siginfo_t *info, void *context)
{
    print(signalName(signal));
    // Hand on to whoever held the signal before (QTest's crash report, a
    // sanitizer's), or end as the signal ends a program.
    const struct sigaction &previous = g_previousActions[signal];
    // As the kernel would have done had it called that handler itself: one
    // that asked to be reset runs once.
    struct sigaction now = previous;
    if (previous.sa_flags & SA_RESETHAND) {
        now.sa_handler = SIG_DFL;
        now.sa_flags &= ~SA_SIGINFO;
    }
    ::sigaction(signal, &now, nullptr);
    if (previous.sa_flags & SA_SIGINFO) {
        if (previous.sa_sigaction)
            previous.sa_sigaction(signal, info, context);
        return;
    }
    if (previous.sa_handler == SIG_IGN)
        return;
    if (previous.sa_handler == SIG_DFL) {
        // Blocked while this handler runs: delivered, with its default
        // action, as it returns (a fault raised by an instruction comes
        // again when the instruction runs again).
        ::raise(signal);
        return;
    }
    previous.sa_handler(signal);
}

void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg) {
        const QByteArray reason = "ended by a fatal message: " + message.toLocal8Bit();
        print(reason.constData());
    }
    if (g_previousHandler) {
        g_previousHandler(type, context, message);
    } else {
        const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit() + '\n';
        writeAll(line.constData(), std::size_t(line.size()));
    }
}

void onSanitizerDeath()
{
    print("ended by the sanitizer's report above");
}

// The bound of the function in progress: a thread that waits for its
// deadline, which every arming moves. Made once and never destroyed: it
// may still wait while the program exits.
struct Watchdog
{
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<std::chrono::steady_clock::time_point> deadline;
    std::chrono::steady_clock::time_point armedAt;
    bool started = false;

    void run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            if (!deadline) {
                changed.wait(lock);
                continue;
            }
            const auto until = *deadline;
            // A new arming (the next row) sets a deadline of its own: only
            // the one waited for, still standing, ends the program.
            if (changed.wait_until(lock, until) == std::cv_status::timeout && deadline == until) {
                deadline.reset();
                const auto ran = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - armedAt);
                char reason[160];
                std::snprintf(reason, sizeof reason,
                              "the test function has run %lld s, past the %d s it is allowed; where it stands",
                              static_cast<long long>(ran.count()), functionTimeoutMs() / 1000);
                lock.unlock();
                print(reason);
                // As QTest's own watchdog ends a function: its message
                // handler reports the function and row in progress, and its
                // crash handler the stack.
                qFatal("Test function timed out");
            }
        }
    }
};

Watchdog *watchdog()
{
    static Watchdog *watch = new Watchdog;
    return watch;
}

// The function timeout as it was before takeOverWatchdog() moved QTest's.
std::atomic<int> g_functionTimeoutMs{0};

} // namespace

void install()
{
    if (g_installed.exchange(true))
        return;
    g_previousHandler = qInstallMessageHandler(&onMessage);
    for (int signal : kSignals) {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_sigaction = &onSignal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, &g_previousActions[signal]);
    }
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(&onSanitizerDeath);
}

void setText(const QByteArray &text)
{
    const std::size_t length = std::min<std::size_t>(std::size_t(text.size()), kCapacity);
    // A reader on another thread may see a text half replaced; it never
    // reads past what the buffer holds.
    g_length.store(0);
    std::memcpy(g_text, text.constData(), length);
    g_length.store(length);
}

void print(const char *reason)
{
    printText(reason);
}

int functionTimeoutMs()
{
    if (const int taken = g_functionTimeoutMs.load(); taken > 0)
        return taken;
    bool ok = false;
    const int set = qEnvironmentVariableIntValue("QTEST_FUNCTION_TIMEOUT", &ok);
    return ok && set > 0 ? set : 300000;
}

void takeOverWatchdog()
{
    g_functionTimeoutMs.store(functionTimeoutMs());
    // A day: QTest's watchdog reads it when the run begins.
    qputenv("QTEST_FUNCTION_TIMEOUT", "86400000");
}

bool watchdogTakenOver()
{
    return g_functionTimeoutMs.load() > 0;
}

void armWatchdog()
{
    if (!watchdogTakenOver())
        return;
    Watchdog *watch = watchdog();
    std::lock_guard lock(watch->mutex);
    watch->armedAt = std::chrono::steady_clock::now();
    watch->deadline = watch->armedAt + std::chrono::milliseconds(functionTimeoutMs());
    if (!watch->started) {
        watch->started = true;
        std::thread([watch] { watch->run(); }).detach();
    }
    watch->changed.notify_all();
}

void disarmWatchdog()
{
    Watchdog *watch = watchdog();
    std::lock_guard lock(watch->mutex);
    watch->deadline.reset();
    watch->changed.notify_all();
}

} // namespace qh::test::lastwords
