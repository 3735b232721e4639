/*
 * Opens the article page and the advert web page by class name through the page registry. Every
 * request is written to a process-wide journal before the class is checked, so requests() also
 * lists requests that pushed nothing. Pages go on the stack the caller passes. topNavigationStack
 * picks that stack: the key window's top page when it is a stack, else that page's own stack, else
 * the tab bar's selected stack.
 */
#include "qsnarticleopener.h"

#include "qsnavigationcontroller.h"
#include "qsntabbarcontroller.h"

#include "platform/base/loggableurl.h"
#include "platform/base/logging.h"
#include "platform/views/appwindow.h"
#include "platform/views/navigationstack.h"
#include "platform/views/pageregistry.h"

#include <QVariant>

namespace QSNArticleOpener {

namespace {
QStringList &journal()
{
    static QStringList entries;
    return entries;
}

// Takes ownership of page: with no stack it deletes the page, so an unpushed page is not left
// behind, and it returns false.
bool push(qh::NavigationStack *stack, qh::Page *page)
{
    if (!stack) {
        qCWarning(lcApp) << "no navigation stack to open" << page->className() << "on";
        delete page;
        return false;
    }
    stack->pushPage(page, true);
    return true;
}
} // namespace

bool pushArticle(qh::NavigationStack *stack, const QString &docid, const QUrl &url)
{
    journal().append(QStringLiteral("open article ") + docid);
    qh::PageRegistry &registry = qh::PageRegistry::instance();
    if (!registry.has(kArticlePageClass)) {
        qCInfo(lcApp) << "open article" << docid << "- the article page is not available in this build";
        return false;
    }
    qh::Page *page = registry.create(kArticlePageClass);
    // The class can be registered while creation still fails; that case returns false without a
    // log line.
    if (!page)
        return false;
    // The id must be in place before the page's view loads: it builds its
    // request from it.
    page->setProperty("docid", docid);
    if (!url.isEmpty())
        page->setProperty("url", url);
    return push(stack, page);
}

bool pushAdvertPage(qh::NavigationStack *stack, const QUrl &link, QObject *advert)
{
    journal().append(QStringLiteral("open advert page ") + link.toString());
    qh::PageRegistry &registry = qh::PageRegistry::instance();
    if (!registry.has(kAdvertPageClass)) {
        qCInfo(lcApp) << "open advert page" << qh::loggableUrl(link.toString()) << "- the advertisement web page is not available in this build";
        return false;
    }
    qh::Page *page = registry.create(kAdvertPageClass);
    if (!page)
        return false;
    // The link travels under the same "url" property the article page uses.
    page->setProperty("url", link);
    page->setProperty("result", QVariant::fromValue(advert));
    return push(stack, page);
}

qh::NavigationStack *topNavigationStack()
{
    if (qh::AppWindow *window = qh::AppWindow::keyWindow()) {
        if (qh::Page *top = window->topMostPage()) {
            // A top-most page that is itself a stack is used directly.
            if (auto *stack = qobject_cast<qh::NavigationStack *>(top))
                return stack;
            if (qh::NavigationStack *stack = top->navigationStack())
                return stack;
        }
    }
    // Also reached when the window exists but has no top-most page, or that page has no stack.
    return selectedTabStack();
}

qh::NavigationStack *selectedTabStack()
{
    return QSNTabBarController::shareTabBar()->selectedViewController();
}

QStringList requests()
{
    return journal();
}

void clearRequests()
{
    journal().clear();
}

} // namespace QSNArticleOpener
