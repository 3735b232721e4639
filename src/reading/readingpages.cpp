/*
 * Registers the article page, the comment list and the web page directly, then hands the share,
 * newspaper and user-list pages to their own registration functions.
 */
#include "reading/readingpages.h"

#include "reading/article/qsntextcontentsviewcontroller.h"
#include "reading/comments/qsncommentlistviewcontroller.h"
#include "reading/newspaper/readingnewspaperpages.h"
#include "reading/share/readingsharepages.h"
#include "reading/userlists/userlistpages.h"
#include "reading/web/qswebviewcontroller.h"

#include "platform/views/pageregistry.h"

void registerReadingPages()
{
    qh::PageRegistry &registry = qh::PageRegistry::instance();
    registry.registerPage<QSNTextContentsViewController>(QSNTextContentsViewController::kClassName);
    registry.registerPage<QSNCommentListViewController>(QSNCommentListViewController::kClassName);
    registry.registerPage<QSWebViewController>(QSWebViewController::kClassName);
    // The grouped registrations run after the three direct ones, against the same registry
    // instance.
    registerReadingSharePages();
    registerReadingNewspaperPages();
    registerReadingUserListPages();
}
