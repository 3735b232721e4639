#pragma once

// Waits on the request layer: every request answered and its answer
// handled, so a test checks the outcome (or that nothing was asked) at the
// moment it is settled, whatever the load on the machine.

#include "support/waits.h"

#include "core/qsnhttp.h"
#include "core/trkmodel.h"

#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <memory>

namespace qh::test {

// True once no request of the request layer is in flight and every answer
// has been read and handled: a reply leaves the manager once its caller
// had it, what the models read on their worker has come back (it comes
// back in the order it went there), and what that left for the next turn
// of the event loop has run. A request is in flight from the moment it is
// sent, so a request that an action would have sent on its way has been
// answered, and is in the server's log, by then: a check that something
// was not sent reads the log after this.
[[nodiscard]] inline bool repliesHandled(int timeoutMs = 15000)
{
    QNetworkAccessManager *manager = QSNHttp::manager();
    const QDeadlineTimer deadline(timeoutMs);
    const auto inFlight = [manager] {
        return !manager->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly).isEmpty();
    };
    const auto left = [&deadline] { return int(qMax<qint64>(1, deadline.remainingTime())); };
    // An answer may send the next request (a list that does not fill its
    // view asks for its next page): settled is all of it at once.
    do {
        if (!QTest::qWaitFor([&] { return !inFlight(); }, left()))
            return false;
        auto drained = std::make_shared<bool>(false);
        TRKModel::afterPendingReplies(nullptr, [drained] { *drained = true; });
        if (!QTest::qWaitFor([drained] { return *drained; }, left()))
            return false;
        if (!nextTurn(left()))
            return false;
    } while (inFlight() && !deadline.hasExpired());
    return !inFlight();
}

} // namespace qh::test
