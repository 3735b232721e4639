/*
 * Holds one map from page class name to factory. registerPage adds an entry or replaces an
 * existing one, create looks the name up and calls its factory, and names returns the keys sorted.
 */
#include "platform/views/pageregistry.h"

#include "platform/base/logging.h"
#include "platform/views/page.h"

namespace qh {

PageRegistry &PageRegistry::instance()
{
    static PageRegistry registry;
    return registry;
}

bool PageRegistry::registerPage(const QString &className, Factory factory)
{
    // An empty name or an empty factory is refused, so create never calls an empty std::function.
    if (className.isEmpty() || !factory)
        return false;
    m_factories.insert(className, std::move(factory));
    return true;
}

void PageRegistry::unregisterPage(const QString &className)
{
    m_factories.remove(className);
}

bool PageRegistry::has(const QString &className) const
{
    return m_factories.contains(className);
}

Page *PageRegistry::create(const QString &className) const
{
    const auto it = m_factories.constFind(className);
    if (it == m_factories.constEnd()) {
        qCWarning(lcUi) << "no page registered under" << className;
        return nullptr;
    }
    return (*it)();
}

QStringList PageRegistry::names() const
{
    QStringList names = m_factories.keys();
    names.sort();
    return names;
}

} // namespace qh
