/*
 * Parses a reply's "data" list into the model, appending rather than replacing so that later pages
 * add to the rows already loaded.
 */
#include "live/list/qsnlivelistresult.h"

namespace {
QVariantList dataRows(const QVariant &reply)
{
    // A reply that is not a map or has no "data" key gives an empty list, which the callers treat
    // as all loaded.
    return reply.toMap().value(QStringLiteral("data")).toList();
}
} // namespace

bool QSNLiveListModel::setResults(const QVariant &reply)
{
    const QVariantList rows = dataRows(reply);
    // The end of the list is signalled without clearing the rows already held.
    if (rows.isEmpty())
        return true;
    for (const QVariant &row : rows)
        datas.append(TRKModel::create<QSNLiveListResult>(row));
    return false;
}

bool QSNLiveListModel::setHomeResults(const QVariant &reply)
{
    const QVariantList rows = dataRows(reply);
    if (rows.isEmpty())
        return true;
    for (const QVariant &row : rows)
        homeDatas.append(TRKModel::create<QSNDefaultResult>(row));
    return false;
}
