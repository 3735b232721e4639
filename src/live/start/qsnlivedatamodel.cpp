/*
 * Appends one theme result per entry; existing entries are kept.
 */
#include "live/start/qsnlivedatamodel.h"

void QSNLiveDataModel::addResults(const QVariantList &array)
{
    for (const QVariant &entry : array)
        datas.append(TRKModel::create<QSNLiveTitleResult>(entry));
}
