/*
 * Maps Qt application-state changes onto the default notification centre's app events. The signal
 * carries only the new state, so install() keeps the previous one itself and hands both to post().
 */
#include "appstateevents.h"

#include "notificationcenter.h"

#include <QGuiApplication>

#include <memory>

namespace qh::AppStateEvents {

namespace {

bool isBackground(Qt::ApplicationState state)
{
    // Inactive counts as foreground: only hidden and suspended are background, so Active to
    // Inactive posts WillResignActive alone.
    return state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended;
}

} // namespace

void post(Qt::ApplicationState from, Qt::ApplicationState to)
{
    if (from == to)
        return;
    NotificationCenter *center = NotificationCenter::defaultCenter();
    // Events go out in the order resign, background, foreground, active. For example, Hidden to
    // Active posts WillEnterForeground then DidBecomeActive, while Suspended to Hidden posts
    // nothing.
    if (from == Qt::ApplicationActive)
        center->post(AppEvent::WillResignActive);
    if (isBackground(to) && !isBackground(from))
        center->post(AppEvent::DidEnterBackground);
    if (isBackground(from) && !isBackground(to))
        center->post(AppEvent::WillEnterForeground);
    if (to == Qt::ApplicationActive)
        center->post(AppEvent::DidBecomeActive);
}

void postMemoryWarning()
{
    NotificationCenter::defaultCenter()->post(AppEvent::MemoryWarning);
}

void install()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    // The property marks an application already followed, so a second install() does not connect
    // twice.
    if (!app || app->property("qhAppStateEvents").toBool())
        return;
    app->setProperty("qhAppStateEvents", true);
    // Shared so the lambda's copy can change it across calls; it starts at the state current at
    // install time.
    auto last = std::make_shared<Qt::ApplicationState>(QGuiApplication::applicationState());
    QObject::connect(app, &QGuiApplication::applicationStateChanged, app, [last](Qt::ApplicationState state) {
        const Qt::ApplicationState from = *last;
        *last = state;
        post(from, state);
    });
}

} // namespace qh::AppStateEvents
