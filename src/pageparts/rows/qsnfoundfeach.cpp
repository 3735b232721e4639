#include "qsnfoundfeach.h"

#include "core/qsnupdatedatas.h"

QSNFoundFeach::QSNFoundFeach() = default;

QSNFoundFeach *QSNFoundFeach::feachManager()
{
    // A function-local static is made exactly once, also under concurrent
    // first calls.
    static QSNFoundFeach manager;
    return &manager;
}

QSNFoundFeach::ResultList QSNFoundFeach::changeFoundDataSource(const ResultList &list,
                                                                 std::optional<qh::IndexPath> indexPath,
                                                                 const QString &uid)
{
    ResultList copy = list;
    QString author = uid;
    if (author.isEmpty()) {
        if (indexPath) {
            // The list may have been refreshed since the tap: a row past its
            // end is no reference.
            const int row = indexPath->row;
            if (row >= 0 && row < copy.size() && copy.at(row))
                author = copy.at(row)->uid();
        } else {
            author = QSNUpdateDatas::updateManager()->uid();
        }
    }
    if (author.isEmpty())
        return copy;
    for (const QSNDefaultResultPtr &record : std::as_const(copy)) {
        if (record && record->uid() == author)
            record->setFollowed(!record->followed());
    }
    return copy;
}

QSNFoundFeach::ResultList QSNFoundFeach::changeCollectionDataSource(const ResultList &list,
                                                                      std::optional<qh::IndexPath> indexPath,
                                                                      const QSNDefaultResultPtr &record)
{
    ResultList copy = list;
    if (record) {
        // The tapped record, wherever the list now holds it (or alone).
        record->setFavored(!record->favored());
        return copy;
    }
    const int row = indexPath ? indexPath->row : 0;
    if (row >= 0 && row < copy.size() && copy.at(row))
        copy.at(row)->setFavored(!copy.at(row)->favored());
    return copy;
}
