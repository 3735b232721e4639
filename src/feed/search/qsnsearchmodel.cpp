/*
 * Turns reply arrays into result records appended to the article or account list, and flips the
 * follow flag of one account in place.
 */
#include "feed/search/qsnsearchmodel.h"

void QSNSearchModel::append(ResultList &list, const QVariantList &array)
{
    for (const QVariant &entry : array) {
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        list.append(TRKModel::create<QSNDefaultResult>(entry));
    }
}

void QSNSearchModel::addArticlesResult(const QVariantList &array)
{
    append(m_articles, array);
}

void QSNSearchModel::addCelebrityResult(const QVariantList &array)
{
    append(m_persons, array);
}

void QSNSearchModel::changeDataWithIndex(qint64 index)
{
    // An index of -1 or one past the end changes nothing.
    if (index < 0 || index >= m_persons.size())
        return;
    const QSNDefaultResultPtr record = m_persons.at(index);
    if (record)
        record->setFollowed(!record->followed());
}
