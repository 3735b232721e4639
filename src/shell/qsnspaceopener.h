#pragma once

#include <QString>
#include <QStringList>

// Opens an author's space on the selected tab's navigation stack, by class
// name: rows and grids of every subsystem open it without linking the
// community pages. The page takes the author id through an invokable
// `initWithUID(QString)` (or, lacking it, a "uid" property) before its view
// loads. Until the page is registered the request is only written down.
namespace QSNSpaceOpener {

inline const QString kSpacePageClass = QStringLiteral("QSNSpaceViewController");

// Returns whether a page was pushed.
bool pushSpace(const QString &uid);

// Every request so far, oldest first: "open space <uid>".
[[nodiscard]] QStringList requests();
void clearRequests();

} // namespace QSNSpaceOpener
