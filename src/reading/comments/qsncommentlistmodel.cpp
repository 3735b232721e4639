/*
 * Grows the comment list from one reply page: each list entry becomes a comment appended after
 * those already held.
 */
#include "reading/comments/qsncommentlistmodel.h"

void QSNCommentListModel::addCommentResult(const QVariant &list)
{
    if (list.typeId() != QMetaType::QVariantList)
        return;
    for (const QVariant &entry : list.toList())
        m_datas.append(TRKModel::create<QSNCommentListResult>(entry));
}
