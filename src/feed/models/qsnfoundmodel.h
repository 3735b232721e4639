#pragma once

#include "core/qsndefaultresult.h"
#include "core/trkmodel.h"

#include <QList>
#include <QStringList>

// The discovery page's model: its four lists (headline pictures,
// self-media authors, the article feed, hot topics), filled from the "data"
// object of a "Discover&a=index" reply, fresh or read back from the cache
// under "QSNFeachFollowDatasKey". Lists only grow here; the page empties
// them when it refreshes.
class QSNFoundModel : public TRKModel
{
    Q_OBJECT
public:
    using ResultList = QList<QSNDefaultResultPtr>;

    explicit QSNFoundModel(QObject *parent = nullptr);

    // Appends the entries of "toutu", "celebrity", "hotdocs" and "hotcate",
    // each when present and not null, to the matching list, in reply order.
    void addRequestNetworkingData(const QVariant &data);
    void addTouTuResults(const QVariant &results);
    void addCelebrityResults(const QVariant &results);
    void addHotResults(const QVariant &results);
    void addHotcate(const QVariant &results);

    // The title of every headline, in list order; one entry per headline
    // (an empty text where a headline has none), so titles and pictures
    // stay paired.
    [[nodiscard]] QStringList GetTouTuTitles() const;

    // True when `data` ends paging: no entries under "hotdocs".
    [[nodiscard]] static bool isLastPage(const QVariant &data);

    [[nodiscard]] const ResultList &toutuDatas() const { return m_toutuDatas; }
    [[nodiscard]] const ResultList &celebrityDatas() const { return m_celebrityDatas; }
    [[nodiscard]] const ResultList &hotDatas() const { return m_hotDatas; }
    [[nodiscard]] const ResultList &hotcateDatas() const { return m_hotcateDatas; }
    void setToutuDatas(const ResultList &list) { m_toutuDatas = list; }
    void setCelebrityDatas(const ResultList &list) { m_celebrityDatas = list; }
    void setHotDatas(const ResultList &list) { m_hotDatas = list; }
    void setHotcateDatas(const ResultList &list) { m_hotcateDatas = list; }

private:
    static void append(ResultList &list, const QVariant &results);

    ResultList m_toutuDatas;
    ResultList m_celebrityDatas;
    ResultList m_hotDatas;
    ResultList m_hotcateDatas;
};
