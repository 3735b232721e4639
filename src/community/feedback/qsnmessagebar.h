#pragma once

#include <QString>

class QWidget;

// Stand-in of the message bar kit: a strip that drops in under the status
// bar with a title, a description and a type (0 error, 1 success, 2 info)
// and goes after 3 seconds. It records what it shows.
namespace QSNMessageBar {

// The notification other areas post to show the bar without knowing it:
// user info "title", "description", "type".
inline const QString kShowNotification = QStringLiteral("QSNMessageBarShow");

void showMessageWithTitle(const QString &title, const QString &description, int type, QWidget *window = nullptr);
// Starts listening for kShowNotification (once).
void install();

struct Shown
{
    QString title;
    QString description;
    int type = 0;
};
// The bars shown since the start (or the last clear), oldest first.
[[nodiscard]] QList<Shown> history();
void clearHistory();
// The strip on screen, if any.
[[nodiscard]] QWidget *currentBar();

} // namespace QSNMessageBar
