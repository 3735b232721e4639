#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <concepts>
#include <functional>

namespace qh {

class Page;

// Creates pages from their class names ("QSNFoundViewController"), the way
// the tab table and incoming links name them.
//
// Every page is registered by the start's wiring (each library's
// register...Pages()), never by a static initialiser: those run before the
// program has chosen its profile, and the linker drops an object file
// nothing refers to, taking such a registration along.
class PageRegistry
{
public:
    using Factory = std::function<Page *()>;

    static PageRegistry &instance();

    // A second registration under the same name replaces the first.
    bool registerPage(const QString &className, Factory factory);
    template<typename T>
    bool registerPage(const QString &className)
    {
        return registerPage(className, [] { return static_cast<Page *>(new T); });
    }
    void unregisterPage(const QString &className);

    [[nodiscard]] bool has(const QString &className) const;
    // A new page, or nullptr (logged) when the name is unknown.
    [[nodiscard]] Page *create(const QString &className) const;
    [[nodiscard]] QStringList names() const;

private:
    PageRegistry() = default;
    QHash<QString, Factory> m_factories;
};

} // namespace qh
