#pragma once

#include "core/qsndefaultresult.h"
#include "core/trkmodel.h"

#include <QList>

// The two result lists of the search page, each in reply order, page
// after page.
class QSNSearchModel : public TRKModel
{
    Q_OBJECT
public:
    using ResultList = QList<QSNDefaultResultPtr>;

    using TRKModel::TRKModel;

    [[nodiscard]] ResultList &articles() { return m_articles; }
    [[nodiscard]] ResultList &persons() { return m_persons; }
    // The list of a page index: 0 articles, anything else accounts.
    [[nodiscard]] ResultList &listOfKind(qint64 kind) { return kind == 0 ? m_articles : m_persons; }

    // One record per dictionary of `array`, appended; entries that are not
    // dictionaries are skipped.
    void addArticlesResult(const QVariantList &array);
    void addCelebrityResult(const QVariantList &array);
    // Inverts "followed" of the account at `index` (nothing outside the list).
    void changeDataWithIndex(qint64 index);

private:
    static void append(ResultList &list, const QVariantList &array);
    ResultList m_articles;
    ResultList m_persons;
};
