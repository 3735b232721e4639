#pragma once

// Waits for the pictures a screen shows, so its picture is taken with them
// and nothing arrives after a check.

#include "platform/widgets/imageloader.h"
#include "platform/widgets/imageview.h"
#include "support/waits.h"

#include <QNetworkReply>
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

// Waits until no picture is on its way: no download out (the loader's
// downloads are its children until their answer is read), the decoding
// and cache writes of the last ones done (the disk cache's size is read
// once its pending writes are), and what they brought handed to the views
// that waited (on the next turn). A load of the same address now asks
// afresh instead of sharing one that a page before started.
[[nodiscard]] inline bool picturesLanded(int timeoutMs = 15000)
{
    ImageLoader *loader = ImageLoader::shared();
    if (!QTest::qWaitFor([loader] { return loader->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly).isEmpty(); },
                         timeoutMs))
        return false;
    (void)loader->diskSize();
    return nextTurn(timeoutMs);
}

} // namespace qh::test
