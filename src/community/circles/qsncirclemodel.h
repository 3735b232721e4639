#pragma once

#include "pageparts/rows/qsncirclenotfollwcell.h"
#include "core/qsndefaultresult.h"
#include "core/trkmodel.h"

#include <QHash>
#include <QList>
#include <QSharedPointer>

// One page of authors kept by index (kept for the older circle screens).
class QSNCirclePageResult : public TRKModel
{
    Q_OBJECT
public:
    using TRKModel::TRKModel;
    QList<QSNDefaultResultPtr> datas;
    qint64 pageNumber = 0;
};
using QSNCirclePageResultPtr = QSharedPointer<QSNCirclePageResult>;

// The rows of one circle column: authors of the category, or the
// recommended authors while the first column has none.
class QSNCircleModel : public TRKModel
{
    Q_OBJECT
public:
    using TRKModel::TRKModel;

    QList<QSNDefaultResultPtr> datas;
    QList<QSharedPointer<QSNCelebrityResult>> categoryDatas;
    QHash<QString, QSNCirclePageResultPtr> datasDict;
    QVariantMap updateDict;
    // Raised by every refresh of these rows: the answer to an older one is
    // stale, wherever the rows are shown (or kept) by then.
    quint64 pullGeneration = 0;

    // Appends one record per dictionary; `index` is not read.
    void addResults(const QVariantList &dictionaries, qint64 index);
    // Replaces the rows by one record per dictionary.
    void addResults(const QVariantList &dictionaries);
    // Flips the follow flag of the row (the column is not read).
    void changeDataWithIndex(qint64 row, qint64 section);

    // Nothing in the app calls these five.
    void addCategoryResults(const QVariantList &dictionaries);
    QSNCirclePageResultPtr circlePageResultWithIndex(qint64 index);
    void circlePageResultRemoveDatas(qint64 index);
    void circlePageResultRemoveObject(qint64 index);
    // Flips the follow flag of the row and removes the row.
    void removeDataWithIndex(qint64 row, qint64 section);

Q_SIGNALS:
    // A page came in for rows that no column page was showing when it came
    // (the pager had passed the column); `nextPage` follows it.
    void pageArrived(qint64 nextPage, bool allLoaded);

private:
    static QString pageKey(qint64 index);
};
