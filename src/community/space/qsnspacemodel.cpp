/*
 * Reads the author's follow flag from its stored text and turns each reply dictionary into one
 * result row, appended after the rows already held.
 */
#include "qsnspacemodel.h"

#include "core/qsnreplyenvelope.h"

bool QSNSpaceModel::isFollowed() const
{
    // A JSON boolean may arrive as its word.
    if (followed.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    return QSNReplyEnvelope::integerValue(followed) != 0;
}

void QSNSpaceModel::addResults(const QVariantList &dictionaries)
{
    for (const QVariant &d : dictionaries)
        datas.append(TRKModel::create<QSNDefaultResult>(d));
}
