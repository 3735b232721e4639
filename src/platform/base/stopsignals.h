#pragma once

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <initializer_list>
#include <sys/socket.h>
#include <unistd.h>

// SIGTERM (a desktop session ending) and SIGINT (Ctrl+C in a terminal) end
// the event loop as a quit does, so that everything after it runs as on a
// normal exit; a wait before the event loop runs (the start's hand-over to
// the app holding its profile) asks stopRequested() and ends too. The
// handler only sets a flag and writes a byte to a socket the event loop
// watches: nothing else is safe inside a signal handler. Kept to this header
// so that programs outside the app's libraries (the development server) use
// it too.
namespace qh {

namespace stopsignals {
inline int writer = -1;
inline volatile std::sig_atomic_t requested = 0;

inline void onStopSignal(int)
{
    requested = 1;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(writer, &byte, 1);
}
} // namespace stopsignals

// True once SIGTERM or SIGINT came (with quitOnStopSignals() installed).
inline bool stopRequested()
{
    return stopsignals::requested != 0;
}

// False when the signals cannot be watched; they then end the program at once.
// `more` are further signals to end the run the same way (a program whose
// files must go with it, whichever signal ends it).
inline bool quitOnStopSignals(QCoreApplication &app, std::initializer_list<int> more = {})
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return false;
    stopsignals::writer = pair[0];
    auto *notifier = new QSocketNotifier(pair[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier] {
        char byte = 0;
        [[maybe_unused]] const auto read = ::read(int(notifier->socket()), &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = stopsignals::onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    bool watched = ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
    for (const int signal : more)
        watched = ::sigaction(signal, &action, nullptr) == 0 && watched;
    return watched;
}

} // namespace qh
