#pragma once

// The records the list pages show, for checks that no record shows twice
// after paging: each record by its document id (or, without one, its id
// or its author's uid), in list order.

#include "core/qsndefaultresult.h"
#include "feed/discovery/qsnfoundviewcontroller.h"
#include "feed/following/qsnhomeviewcontroller.h"
#include "feed/topics/qsnthemelistviewcontroller.h"
#include "feed/topics/qsnthemeviewcontroller.h"
#include "platform/views/page.h"

#include <QSet>
#include <QStringList>

namespace qh::test {

inline QStringList recordKeys(const QList<QSNDefaultResultPtr> &records)
{
    QStringList keys;
    for (const QSNDefaultResultPtr &r : records) {
        if (!r)
            continue;
        keys << (!r->docid().isEmpty() ? r->docid() : !r->id().isEmpty() ? r->id() : r->uid());
    }
    return keys;
}

// The records the list page `page` shows; empty for a page that is no list.
inline QStringList shownRecords(Page *page)
{
    if (auto *home = qobject_cast<QSNFoundViewController *>(page))
        return home->model() ? recordKeys(home->model()->hotDatas()) : QStringList();
    if (auto *following = qobject_cast<QSNHomeViewController *>(page))
        return following->model() ? recordKeys(following->model()->datas) : QStringList();
    if (auto *topics = qobject_cast<QSNThemeListViewController *>(page))
        return topics->model() ? recordKeys(topics->model()->datas) : QStringList();
    if (auto *topic = qobject_cast<QSNThemeViewController *>(page))
        return topic->model() ? recordKeys(topic->model()->datas) : QStringList();
    return {};
}

// The records listed more than once, each once.
inline QStringList twice(const QStringList &keys)
{
    QSet<QString> seen;
    QStringList again;
    for (const QString &key : keys) {
        if (seen.contains(key) && !again.contains(key))
            again << key;
        seen.insert(key);
    }
    return again;
}

} // namespace qh::test
