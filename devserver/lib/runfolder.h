#pragma once

#include "platform/base/heldlock.h"

#include <QString>

namespace qh::dev {

// A private folder for what must not outlive one run of a server (the
// throw-away pay key, the settings file with the partner secrets). It goes
// when the server ends in any way it notices. One ended by SIGKILL, or a
// machine that stops, cannot remove it: so every such folder lies in one
// place, $TMPDIR/qinghe-devserver-UID/run-XXXXXX/, held with the kernel's
// lock for the run's life (heldlock.h), and each server that starts removes
// those whose server is gone before it makes its own.
class RunFolder
{
public:
    RunFolder();
    ~RunFolder();
    RunFolder(const RunFolder &) = delete;
    RunFolder &operator=(const RunFolder &) = delete;

    [[nodiscard]] bool isValid() const { return m_held.isHeld(); }
    [[nodiscard]] QString path() const { return m_held.path(); }
    [[nodiscard]] QString filePath(const QString &name) const { return path() + QLatin1Char('/') + name; }

    // The one place of every server's run folders.
    [[nodiscard]] static QString place();
    // Removes the run folders of servers that are gone; how many went.
    static int removeLeftovers();

private:
    HeldLock m_held;
};

} // namespace qh::dev
