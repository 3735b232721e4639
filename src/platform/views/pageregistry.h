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
    // A page class may check itself here: when T has a static
    // `hookProblem<T>()` (a base page whose hooks are sent by name does) and
    // it names a problem, the page is refused with a critical log line, so
    // a hook that would silently never be called is seen at start-up.
    template<typename T>
    bool registerPage(const QString &className)
    {
        if constexpr (requires { { T::template hookProblem<T>() } -> std::convertible_to<QString>; }) {
            const QString problem = T::template hookProblem<T>();
            if (!problem.isEmpty()) {
                refuse(className, problem);
                return false;
            }
        }
        return registerPage(className, [] { return static_cast<Page *>(new T); });
    }
    void unregisterPage(const QString &className);

    [[nodiscard]] bool has(const QString &className) const;
    // A new page, or nullptr (logged) when the name is unknown.
    [[nodiscard]] Page *create(const QString &className) const;
    [[nodiscard]] QStringList names() const;

private:
    PageRegistry() = default;
    static void refuse(const QString &className, const QString &problem);
    QHash<QString, Factory> m_factories;
};

} // namespace qh
