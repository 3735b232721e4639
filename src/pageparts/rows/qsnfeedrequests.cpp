#include "qsnfeedrequests.h"

#include "pageparts/web/qsnwebviewclick.h"

#include <QWidget>

namespace QSNFeedRequests {

void favoredWithId(QObject *owner, const QString &docid, bool isFavored, MessageBlock success, MessageBlock failure)
{
    // The request goes on its own path: it outlives the dispatcher and the
    // list that asked.
    QSNWebViewClick().favoredWithId(docid, isFavored, std::move(success), std::move(failure),
                                    qobject_cast<QWidget *>(owner));
}

void follow(QObject *owner, bool isFollow, const QString &uid, std::function<void()> success, MessageBlock failure)
{
    QSNWebViewClick().__follorWitiIsFollor(isFollow, uid, std::move(success), std::move(failure),
                                           qobject_cast<QWidget *>(owner));
}

} // namespace QSNFeedRequests
