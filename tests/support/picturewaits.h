#pragma once

// Waits for the pictures a screen shows, so its picture is taken with them
// and nothing arrives after a check.

#include "platform/widgets/imageview.h"

#include <QTest>

namespace qh::test {

// The shown picture views under `root` that still show a placeholder for
// an address they were given (loading, or failed). Shown, not only in
// sight: a view scrolled or clipped out of sight still asked for its
// picture, and its answer may still come.
inline QList<ImageView *> picturesMissing(const QWidget *root)
{
    QList<ImageView *> missing;
    for (ImageView *view : root->findChildren<ImageView *>()) {
        if (view->isVisible() && !view->imageUrl().isEmpty() && view->showsPlaceholder())
            missing << view;
    }
    return missing;
}

// Waits until every shown picture under `root` shows what its address
// holds.
[[nodiscard]] inline bool picturesShown(const QWidget *root, int timeoutMs = 15000)
{
    return QTest::qWaitFor([root] { return picturesMissing(root).isEmpty(); }, timeoutMs);
}

} // namespace qh::test
