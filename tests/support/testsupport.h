#pragma once

#include <QString>
#include <QTemporaryDir>

class QWidget;

namespace qh::test {

// Points the profile (user defaults, keychain, caches) at a fresh temporary
// folder for the life of the object, and back to nothing afterwards.
class TempProfile
{
public:
    TempProfile();
    ~TempProfile();
    [[nodiscard]] QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// Saves what `widget` shows as <build>/screens/<name>.png; returns the path.
QString saveScreen(QWidget *widget, const QString &name);

// Removes `path` (a folder, with all in it) when the program exits: for
// what the program's last objects (the web engine's profile, gone with the
// application object) still write after the test is done with it.
void removeAtExit(const QString &path);

// Folder of the sample data the tests read (tests/data).
QString dataDir();

} // namespace qh::test
