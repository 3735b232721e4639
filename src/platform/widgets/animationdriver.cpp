#include "platform/widgets/animationdriver.h"

#include <QCoreApplication>
#include <QEvent>

namespace qh {

ManualAnimationDriver::ManualAnimationDriver(QObject *parent)
    : QAnimationDriver(parent)
{
    install();
}

ManualAnimationDriver::~ManualAnimationDriver()
{
    uninstall();
}

void ManualAnimationDriver::advance(qint64 msecs)
{
    // The animation timer starts and stops itself through queued calls;
    // run those before and after every step so a step sees exactly the
    // animations that a real frame would.
    while (msecs > 0) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        const qint64 step = qMin<qint64>(msecs, 16);
        msecs -= step;
        if (!isRunning())
            continue; // nothing animates: idle time is not kept
        m_elapsed += step;
        advanceAnimation();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

void ManualAnimationDriver::start()
{
    // The animation timer counts from the moment it starts the driver, so
    // time counts from 0 at every start.
    m_elapsed = 0;
    QAnimationDriver::start();
}

void ManualAnimationDriver::stop()
{
    QAnimationDriver::stop();
}

void ManualAnimationDriver::advance()
{
    // Ticks from the event loop do not move manual time.
}

} // namespace qh
