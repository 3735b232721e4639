#include "qsnfeedrequests.h"

#include "pageparts/web/qsnwebviewclick.h"

#include <QPointer>

namespace QSNFeedRequests {

void favoredWithId(QObject *owner, const QString &docid, bool isFavored, MessageBlock success, MessageBlock failure)
{
    // Owned by `owner` so a request that never answers (no token, transport
    // failure) does not outlive the list that asked.
    QPointer<QSNWebViewClick> click = new QSNWebViewClick(owner);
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

} // namespace QSNFeedRequests
