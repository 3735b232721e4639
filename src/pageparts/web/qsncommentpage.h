#pragma once

#include <QObject>
#include <QString>

// A page whose web document can ask for comments (the article page): the
// document's comment commands reach it through this interface, found with
// qobject_cast; a page without it does not take them.
class QSNCommentPage
{
public:
    virtual ~QSNCommentPage() = default;
    // Lists the comments of `docid`; a null `docid` (or "Nan") lists the
    // page's own.
    virtual void __showCommentList(const QString &docid) = 0;
    // Opens the comment sheet; a non-null `userName` answers that user.
    virtual void __postCommentWithUid(const QString &uid, const QString &userName) = 0;
};

#define QSNCommentPage_iid "com.mirelo.qinghe.QSNCommentPage"
Q_DECLARE_INTERFACE(QSNCommentPage, QSNCommentPage_iid)
