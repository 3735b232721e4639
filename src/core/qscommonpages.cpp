// The helpers of QSCommon that work on windows, pages and tables.
#include "qscommon.h"

#include "platform/base/clock.h"
#include "platform/base/logging.h"
#include "platform/kits/phoneapplication.h"
#include "platform/views/appwindow.h"
#include "platform/views/page.h"
#include "platform/views/tableview.h"

void QSCommon::showStatusBar()
{
    auto *app = qh::PhoneApplication::sharedApplication();
    qh::Timer::singleShot(200, app, [app] { app->setStatusBarStyle(0); });
}

qh::Page *QSCommon::getCurrentVC()
{
    qh::AppWindow *window = qh::AppWindow::keyWindow();
    if (window && window->level() != qh::AppWindow::Normal) {
        const QList<qh::AppWindow *> windows = qh::AppWindow::windows();
        for (qh::AppWindow *w : windows) {
            if (w->level() == qh::AppWindow::Normal) {
                window = w;
                break;
            }
        }
    }
    if (!window)
        return nullptr;
    // The window's first view answers for the page that owns it; a backdrop
    // put underneath belongs to no page, so the root page answers then.
    QWidget *first = nullptr;
    for (QObject *child : window->children()) {
        if (auto *w = qobject_cast<QWidget *>(child)) {
            first = w;
            break;
        }
    }
    qCDebug(lcUi) << "nextResponder" << first;
    if (auto *page = qobject_cast<qh::Page *>(first))
        return page;
    return window->rootPage();
}

void QSCommon::setExtraCellLineHidden(qh::TableView *tableView)
{
    if (!tableView)
        return;
    auto *footer = new QWidget;
    footer->setAttribute(Qt::WA_TranslucentBackground);
    footer->setAutoFillBackground(false);
    footer->resize(tableView->width(), 0);
    tableView->setTableFooterView(footer);
}
