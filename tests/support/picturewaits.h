#pragma once

// Waits for the pictures a screen shows, so its picture is taken with them.

#include "support/waits.h"

#include "platform/widgets/imageview.h"

namespace qh::test {

// The picture views in sight under `root` that still show a placeholder
// for an address they were given (loading, or failed).
inline QList<ImageView *> picturesMissing(QWidget *root)
{
    QList<ImageView *> missing;
    for (ImageView *view : root->findChildren<ImageView *>()) {
        if (!view->imageUrl().isEmpty() && view->showsPlaceholder() && inSight(view))
            missing << view;
    }
    return missing;
}

// Waits until every picture in sight under `root` shows what its address
// holds.
inline bool picturesShown(QWidget *root, int timeoutMs = 15000)
{
    return QTest::qWaitFor([root] { return picturesMissing(root).isEmpty(); }, timeoutMs);
}

} // namespace qh::test
