#include "qsnfoundfeach.h"

#include "core/qsnchange.h"
#include "core/qsnupdatedatas.h"
#include "platform/views/scrollview.h"
#include "ui/trkpaging.h"

#include <QHash>
#include <QWidget>

#include <algorithm>
#include <memory>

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

void QSNFoundFeach::keepInStep(QObject *page, std::function<QList<ResultList>()> rows, std::function<void()> redraw)
{
    if (!page || !rows)
        return;
    const auto set = [rows, redraw](const auto &matches, const auto &apply) {
        bool changed = false;
        for (const ResultList &list : rows()) {
            for (const QSNDefaultResultPtr &record : list) {
                if (record && matches(*record))
                    changed = apply(*record) || changed;
            }
        }
        if (changed && redraw)
            redraw();
    };
    QObject::connect(QSNChangeState::instance(), &QSNChangeState::followChanged, page,
                     [set](const QString &uid, bool following) {
                         set([&uid](const QSNDefaultResult &r) { return !uid.isEmpty() && r.uid() == uid; },
                             [following](QSNDefaultResult &r) {
                                 if (r.followed() == following)
                                     return false;
                                 r.setFollowed(following);
                                 return true;
                             });
                     });
    QObject::connect(QSNChangeState::instance(), &QSNChangeState::favourChanged, page,
                     [set](const QString &docid, bool favoured) {
                         set([&docid](const QSNDefaultResult &r) { return !docid.isEmpty() && r.docid() == docid; },
                             [favoured](QSNDefaultResult &r) {
                                 if (r.favored() == favoured)
                                     return false;
                                 r.setFavored(favoured);
                                 return true;
                             });
                     });

    // An answer made before a state the user took while it was out tells
    // the state from before: as its rows land, what was taken since its
    // request began goes over them.
    afterAnswersLand(qobject_cast<QWidget *>(page), [set](quint64 since) {
        const QSNChangeState *states = QSNChangeState::instance();
        set([](const QSNDefaultResult &) { return true; },
            [states, since](QSNDefaultResult &r) {
                bool changed = false;
                if (const auto following = states->followedAfter(r.uid(), since);
                    following && r.followed() != *following) {
                    r.setFollowed(*following);
                    changed = true;
                }
                if (const auto favoured = states->favouredAfter(r.docid(), since);
                    favoured && r.favored() != *favoured) {
                    r.setFavored(*favoured);
                    changed = true;
                }
                return changed;
            });
    });
}

void QSNFoundFeach::afterAnswersLand(QWidget *page, std::function<void(quint64 since)> landed)
{
    if (!page || !landed)
        return;
    // The page's requests out (by their id, unique across lists) and where
    // the states stood as each began. A list may begin its next request
    // while the answer before lands (rows that leave room ask on).
    auto asked = std::make_shared<QHash<quint64, quint64>>();
    QObject::connect(TRKPagingEvents::instance(), &TRKPagingEvents::began, page,
                     [page, asked](qh::ScrollView *list, quint64 request) {
                         if (!page->isAncestorOf(list))
                             return;
                         // Requests that never landed (failed, overtaken)
                         // are forgotten, oldest first.
                         constexpr qsizetype kKept = 16;
                         while (asked->size() >= kKept)
                             asked->remove(*std::min_element(asked->keyBegin(), asked->keyEnd()));
                         asked->insert(request, QSNChangeState::instance()->mark());
                     });
    QObject::connect(TRKPagingEvents::instance(), &TRKPagingEvents::landed, page,
                     [asked, landed](qh::ScrollView *, quint64 request) {
                         const auto it = asked->constFind(request);
                         if (it == asked->cend())
                             return;
                         const quint64 since = *it;
                         asked->erase(it);
                         landed(since);
                     });
}
