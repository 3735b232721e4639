#pragma once

#include "platform/widgets/progresshud.h"

#include <QString>
#include <QWidget>

#include <memory>

namespace qh {

// A request of a form that changes data (a comment, a password, a bound
// number), on its way under a wait the user may leave: the service may act
// on it all the same, so its answer is still read and acted on.
struct KeptRequest
{
    // The user left the wait and has not come back to it.
    bool left = false;
};

// Shows the wait `status` over the window of `page` for `request`: leaving
// it ends no request and marks `request` left.
inline void waitForKeptRequest(QWidget *page, const QString &status, const std::shared_ptr<KeptRequest> &request)
{
    ProgressHud::show(status, page->window());
    ProgressHud::keepRequestsWhenLeft(page->window());
    ProgressHud::whenLeft(page, [request] { request->left = true; }, page->window());
}

// Whether the answer of `request` may be told over `hudWindow` now: always
// while its own wait shows; once left, not over a wait the user is in now.
[[nodiscard]] inline bool mayTellKeptAnswer(const KeptRequest &request, QWidget *hudWindow)
{
    if (!request.left)
        return true;
    const auto kind = ProgressHud::currentKind(hudWindow);
    return kind != ProgressHud::Kind::Spinner && kind != ProgressHud::Kind::Progress;
}

} // namespace qh
