#pragma once

#include "core/qsndefaultresult.h"
#include "core/trkmodel.h"

#include <QList>

// The rows of one of the reader's own lists (favourites, history,
// activities), in reply order.
class QSNHistoryAndCollectionModel : public TRKModel
{
    Q_OBJECT
public:
    using TRKModel::TRKModel;

    [[nodiscard]] QList<QSNDefaultResultPtr> &datas() { return m_datas; }
    [[nodiscard]] const QList<QSNDefaultResultPtr> &datas() const { return m_datas; }
    // One record per dictionary of `results`; other entries are skipped.
    void addResults(const QVariantList &results);

private:
    QList<QSNDefaultResultPtr> m_datas;
};
