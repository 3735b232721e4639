#pragma once

#include "core/qsndefaultresult.h"
#include "core/trkmodel.h"
#include "platform/views/geometry.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

// Keeps the follow and favourite flags of a loaded list in step with a
// request that has just succeeded, so a list redraws without asking the
// service again. The records are shared: a flag flipped here shows in every
// list that holds the record. Main thread only.
class QSNFoundFeach : public TRKModel
{
    Q_OBJECT
public:
    using ResultList = QList<QSNDefaultResultPtr>;

    static QSNFoundFeach *feachManager();

    // A new list of the same records with the "followed" flag of every row
    // of one author inverted. The author is `uid` when given (the id the
    // list captured when the button was tapped), else the record at the
    // row, else the refresh coordinator's uid of the last follow request.
    // A row outside the list counts as none.
    [[nodiscard]] ResultList changeFoundDataSource(const ResultList &list, std::optional<qh::IndexPath> indexPath,
                                                   const QString &uid = QString());

    // A new list of the same records with the "favored" flag of one row
    // inverted: the row of `indexPath` (row 0 without one). With `record`
    // (the row as it was tapped) that record is flipped wherever it now is;
    // when the list no longer holds it, it is flipped on its own. A row
    // outside the list changes nothing.
    [[nodiscard]] ResultList changeCollectionDataSource(const ResultList &list, std::optional<qh::IndexPath> indexPath,
                                                        const QSNDefaultResultPtr &record = {});

    // Keeps the follow and favourite flags of a page's loaded records in
    // step with every follow and favourite the service has taken since, from
    // this page or any other (QSNChangeState): each sets the flag of every
    // record of `rows()` it concerns to the state taken, and `redraw` runs
    // when a record changed. An answer that lands in a list of `page` (a
    // widget) was maybe made before a state taken while it was out: what
    // was taken since its request began goes over its rows. Lasts as long
    // as `page`.
    static void keepInStep(QObject *page, std::function<QList<ResultList>()> rows, std::function<void()> redraw);

    // Each time an answer lands in a list of `page` (through TRKPaging),
    // `landed` hears where the states taken stood when its request began
    // (QSNChangeState::mark()): what was taken since, the answer may not
    // know. Lasts as long as `page`.
    static void afterAnswersLand(QWidget *page, std::function<void(quint64 since)> landed);

    QSNFoundFeach();
};
