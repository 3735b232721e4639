#pragma once

#include "pageparts/rows/qsncirclenotfollwcell.h"
#include "core/qsndefaultresult.h"
#include "core/trkmodel.h"
#include "ui/trkpaging.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSharedPointer>

#include <optional>

class QSNCircleScrollContentViewController;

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
    // The rows outlive the column page and the list that showed them: the
    // pager passes a column and brings it back on another page. The request
    // out for them (invalid when none is), the column page that shows them
    // now (none while the column is away), and the answers that came while
    // none did, which land when the column comes back.
    TRKPaging::Request asked;
    QPointer<QSNCircleScrollContentViewController> shownBy;
    struct Parked
    {
        TRKPaging::Request request;
        std::optional<QVariant> reply; // none: the request failed
    };
    QList<Parked> parked;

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

private:
    static QString pageKey(qint64 index);
};
