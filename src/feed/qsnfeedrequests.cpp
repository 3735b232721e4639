/*
 * Sends favourite and follow commands for a feed list through a short-lived QSNWebViewClick when
 * the build includes its header, and otherwise only logs a warning. Each call creates the
 * dispatcher as a child of `owner`. The first success or failure callback passes on the result and
 * then calls deleteLater on the dispatcher.
 */
#include "qsnfeedrequests.h"

#if __has_include("reading/actions/qsnwebviewclick.h")
#include "reading/actions/qsnwebviewclick.h"
#define QH_HAVE_WEBVIEWCLICK 1
#endif

#include "platform/base/logging.h"

#include <QPointer>

namespace QSNFeedRequests {

#ifdef QH_HAVE_WEBVIEWCLICK
void favoredWithId(QObject *owner, const QString &docid, bool isFavored, MessageBlock success, MessageBlock failure)
{
    // Owned by `owner` so a request that never answers (no token, transport
    // failure) does not outlive the list that asked.
    QPointer<QSNWebViewClick> click = new QSNWebViewClick(owner);
    // The callbacks capture a QPointer, so if `owner` has already destroyed the dispatcher, the
    // null check skips deleteLater.
    click->favoredWithId(
        docid, isFavored,
        [click, success](const QString &message) {
            if (success)
                success(message);
            if (click)
                click->deleteLater();
        },
        [click, failure](const QString &message) {
            if (failure)
                failure(message);
            if (click)
                click->deleteLater();
        });
}

void follow(QObject *owner, bool isFollow, const QString &uid, std::function<void()> success, MessageBlock failure)
{
    QPointer<QSNWebViewClick> click = new QSNWebViewClick(owner);
    // This follows the same lifetime rule as favoredWithId, except that success carries no
    // message.
    click->__follorWitiIsFollor(
        isFollow, uid,
        [click, success]() {
            if (success)
                success();
            if (click)
                click->deleteLater();
        },
        [click, failure](const QString &message) {
            if (failure)
                failure(message);
            if (click)
                click->deleteLater();
        });
}

#else
// The fallbacks keep the same signatures so callers build unchanged. Neither the success block nor
// the failure block is ever called.
void favoredWithId(QObject *, const QString &docid, bool, MessageBlock, MessageBlock)
{
    qCWarning(lcApp) << "favourite request for" << docid << "- the command dispatcher is not in this build";
}

void follow(QObject *, bool, const QString &uid, std::function<void()>, MessageBlock)
{
    qCWarning(lcApp) << "follow request for" << uid << "- the command dispatcher is not in this build";
}
#endif

} // namespace QSNFeedRequests
