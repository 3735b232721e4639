/*
 * Keeps a circle column's rows as shared records: appended or replaced from reply dictionaries,
 * with the follow flag toggled in place. Page results are created lazily per index key.
 */
#include "qsncirclemodel.h"

void QSNCircleModel::addResults(const QVariantList &dictionaries, qint64 index)
{
    Q_UNUSED(index)
    for (const QVariant &d : dictionaries)
        datas.append(TRKModel::create<QSNDefaultResult>(d));
}

void QSNCircleModel::addResults(const QVariantList &dictionaries)
{
    // Clearing first turns the append into a replacement.
    datas.clear();
    addResults(dictionaries, 0);
}

void QSNCircleModel::changeDataWithIndex(qint64 row, qint64 section)
{
    Q_UNUSED(section)
    if (row < 0 || row >= datas.size())
        return;
    const QSNDefaultResultPtr &record = datas.at(row);
    // The record is shared, so the flipped flag is seen by every holder of the same pointer.
    record->setFollowed(!record->followed());
}

void QSNCircleModel::addCategoryResults(const QVariantList &dictionaries)
{
    for (const QVariant &d : dictionaries)
        categoryDatas.append(TRKModel::create<QSNCelebrityResult>(d));
}

QString QSNCircleModel::pageKey(qint64 index)
{
    return QStringLiteral("result%1").arg(index);
}

QSNCirclePageResultPtr QSNCircleModel::circlePageResultWithIndex(qint64 index)
{
    const QString key = pageKey(index);
    auto it = datasDict.find(key);
    if (it == datasDict.end())
        it = datasDict.insert(key, QSNCirclePageResultPtr::create());
    return *it;
}

void QSNCircleModel::circlePageResultRemoveDatas(qint64 index)
{
    // This creates the page if it is absent and then empties it. circlePageResultRemoveObject
    // drops the entry instead.
    circlePageResultWithIndex(index)->datas.clear();
}

void QSNCircleModel::circlePageResultRemoveObject(qint64 index)
{
    datasDict.remove(pageKey(index));
}

void QSNCircleModel::removeDataWithIndex(qint64 row, qint64 section)
{
    // An out-of-range row is left alone by both the flip and the removal.
    changeDataWithIndex(row, section);
    if (row >= 0 && row < datas.size())
        datas.removeAt(row);
}
