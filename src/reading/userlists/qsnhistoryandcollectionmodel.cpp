/*
 * Appends records from a reply list after the rows already held, so repeated calls add each page
 * in the order it arrived.
 */
#include "reading/userlists/qsnhistoryandcollectionmodel.h"

void QSNHistoryAndCollectionModel::addResults(const QVariantList &results)
{
    for (const QVariant &entry : results) {
        if (entry.typeId() == QMetaType::QVariantMap)
            m_datas.append(TRKModel::create<QSNDefaultResult>(entry));
    }
}
