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

    // The records one reply's "data" makes, list by list, in reply order.
    struct Records
    {
        ResultList toutu;
        ResultList celebrity;
        ResultList hot;
        ResultList hotcate;
    };
    // The main-thread part of a discovery reply: the parsed reply, its bytes
    // and the records of its "data", made on the reply reader's thread.
    using RecordsBlock = std::function<void(const QVariant &reply, const QByteArray &bytes, Records &records)>;

    explicit QSNFoundModel(QObject *parent = nullptr);
    // The records no one else holds are freed off the main thread.
    ~QSNFoundModel() override;

    // Appends the entries of "toutu", "celebrity", "hotdocs" and "hotcate",
    // each when present and not null, to the matching list, in reply order.
    // Nothing in the app calls it.
    void addRequestNetworkingData(const QVariant &data);
    // The same in two steps, the way the app fills the lists: the records of
    // `data`, made on any thread (a worker hands them to the main thread),
    // then appended on the main one.
    [[nodiscard]] static Records recordsFromData(const QVariant &data);
    void appendRecords(const Records &records);
    // The records of a whole reply's "data" (none when the reply is not an
    // object with "data"), for a prepare block.
    [[nodiscard]] static Records recordsFromReply(const QVariant &reply);

    // Sends a discovery request: the reply is parsed and its "data" made into
    // records away from the main thread, so that a long reply never holds it
    // up; otherwise as GETWithReply().
    void GETWithRecords(const QString &url, const QVariantMap &parameters, RecordsBlock success, FailureBlock failure);

    // Each appends the records of the list `results` to its own list, as
    // addRequestNetworkingData() does for its key. Nothing in the app calls them.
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

    // Empties the four lists. The records no one else holds are freed on
    // the reply reader, where they were made: a refresh that replaced ten
    // thousand rows freed them in one go, a fifth of a second on the main
    // thread, and even freed a few at a time, one free could take a tenth.
    void clearLists();

    [[nodiscard]] const ResultList &toutuDatas() const { return m_toutuDatas; }
    [[nodiscard]] const ResultList &celebrityDatas() const { return m_celebrityDatas; }
    [[nodiscard]] const ResultList &hotDatas() const { return m_hotDatas; }
    [[nodiscard]] const ResultList &hotcateDatas() const { return m_hotcateDatas; }
    void setToutuDatas(const ResultList &list) { m_toutuDatas = list; }
    void setCelebrityDatas(const ResultList &list) { m_celebrityDatas = list; }
    void setHotDatas(const ResultList &list) { m_hotDatas = list; }
    void setHotcateDatas(const ResultList &list) { m_hotcateDatas = list; }

private:
    static void makeRecords(ResultList &list, const QVariant &results);

    ResultList m_toutuDatas;
    ResultList m_celebrityDatas;
    ResultList m_hotDatas;
    ResultList m_hotcateDatas;
};
