/*
 * Opens an author's space page by class name on the selected tab's stack. pushSpace() first
 * appends to a process-wide journal, which requests() returns and clearRequests() empties. It then
 * returns false when the page class is unregistered, no stack is found or creation fails.
 */
#include "qsnspaceopener.h"

#include "qsnarticleopener.h"

#include "platform/base/logging.h"
#include "platform/views/navigationstack.h"
#include "platform/views/page.h"
#include "platform/views/pageregistry.h"

#include <QMetaObject>
#include <QVariant>

namespace QSNSpaceOpener {

namespace {
QStringList &journal()
{
    static QStringList entries;
    return entries;
}
} // namespace

bool pushSpace(const QString &uid)
{
    journal().append(QStringLiteral("open space ") + uid);
    qh::PageRegistry &registry = qh::PageRegistry::instance();
    if (!registry.has(kSpacePageClass)) {
        qCInfo(lcApp) << "open space" << uid << "- the author space page is not available in this build";
        return false;
    }
    qh::NavigationStack *stack = QSNArticleOpener::selectedTabStack();
    if (!stack) {
        qCWarning(lcApp) << "no navigation stack to open the author space on";
        return false;
    }
    qh::Page *page = registry.create(kSpacePageClass);
    if (!page)
        return false;
    // If the page has no initWithUID invokable, the call fails and the id goes into a dynamic
    // "uid" property instead.
    if (!QMetaObject::invokeMethod(page, "initWithUID", Q_ARG(QString, uid)))
        page->setProperty("uid", uid);
    stack->pushPage(page, true);
    return true;
}

QStringList requests()
{
    return journal();
}

void clearRequests()
{
    journal().clear();
}

} // namespace QSNSpaceOpener
