/*
 * Turns discovery replies into four lists of result records and keeps them on the model.
 * recordsFromData reads the "toutu", "celebrity", "hotdocs" and "hotcate" entries of a reply's
 * "data" map into a Records value, and appendRecords adds that value to the member lists.
 * GETWithRecords does the parsing in the prepare step of GETWithReply and passes the Records
 * through a std::any to the success block. clearLists swaps the lists out and hands them to
 * releaseOnReplyReader, and the destructor calls it. isLastPage judges paging from "hotdocs"
 * alone.
 */
#include "qsnfoundmodel.h"

#include <utility>

QSNFoundModel::QSNFoundModel(QObject *parent)
    : TRKModel(parent)
{
}

void QSNFoundModel::addRequestNetworkingData(const QVariant &data)
{
    // Parses and appends in one step, both on the calling thread.
    appendRecords(recordsFromData(data));
}

QSNFoundModel::Records QSNFoundModel::recordsFromData(const QVariant &data)
{
    Records records;
    // Null or non-map data gives an empty Records, so callers can append the result without
    // checking it first.
    if (isNull(data) || data.typeId() != QMetaType::QVariantMap)
        return records;
    const QVariantMap map = data.toMap();
    // Copies the value under `key` into *value only when the key exists and is not null. A missing
    // key and a null value both return false, so that list stays empty.
    auto present = [&](const char *key, QVariant *value) {
        const auto it = map.constFind(QLatin1String(key));
        if (it == map.constEnd() || isNull(it.value()))
            return false;
        *value = it.value();
        return true;
    };
    // One holder serves all four keys; each successful present() call overwrites it before
    // makeRecords reads it.
    QVariant value;
    if (present("toutu", &value))
        makeRecords(records.toutu, value);
    if (present("celebrity", &value))
        makeRecords(records.celebrity, value);
    if (present("hotdocs", &value))
        makeRecords(records.hot, value);
    if (present("hotcate", &value))
        makeRecords(records.hotcate, value);
    return records;
}

QSNFoundModel::Records QSNFoundModel::recordsFromReply(const QVariant &reply)
{
    // A reply that is not a map, or has no "data", gives an empty Records rather than an error.
    if (reply.typeId() != QMetaType::QVariantMap)
        return {};
    const QVariantMap map = reply.toMap();
    const auto data = map.constFind(QStringLiteral("data"));
    return data == map.constEnd() ? Records{} : recordsFromData(*data);
}

void QSNFoundModel::appendRecords(const Records &records)
{
    // Each list grows after its existing entries in reply order, and nothing is deduplicated.
    m_toutuDatas.append(records.toutu);
    m_celebrityDatas.append(records.celebrity);
    m_hotDatas.append(records.hot);
    m_hotcateDatas.append(records.hotcate);
}

void QSNFoundModel::addTouTuResults(const QVariant &results)
{
    makeRecords(m_toutuDatas, results);
}

void QSNFoundModel::addCelebrityResults(const QVariant &results)
{
    makeRecords(m_celebrityDatas, results);
}

void QSNFoundModel::addHotResults(const QVariant &results)
{
    makeRecords(m_hotDatas, results);
}

void QSNFoundModel::addHotcate(const QVariant &results)
{
    makeRecords(m_hotcateDatas, results);
}

void QSNFoundModel::makeRecords(ResultList &list, const QVariant &results)
{
    // A value that is not a list (a service mistake) adds nothing.
    if (results.typeId() != QMetaType::QVariantList)
        return;
    // The list is read in place through constData(), and the type check above is what makes this
    // cast valid.
    TRKModel::appendRecords(list, *static_cast<const QVariantList *>(results.constData()));
}

void QSNFoundModel::GETWithRecords(const QString &url, const QVariantMap &parameters, RecordsBlock success,
                                   FailureBlock failure)
{
    GETWithReply(
        url, parameters, [](const QVariant &reply) -> std::any { return recordsFromReply(reply); },
        [success = std::move(success)](const QVariant &reply, const QByteArray &bytes, std::any &prepared) {
            // A pointer any_cast gives null when `prepared` holds nothing or some other type. An
            // empty Records is passed then, so `success` always gets a reference.
            Records *records = std::any_cast<Records>(&prepared);
            Records none;
            if (success)
                success(reply, bytes, records ? *records : none);
        },
        std::move(failure));
}

QSNFoundModel::~QSNFoundModel()
{
    clearLists();
}

void QSNFoundModel::clearLists()
{
    // When all four lists are already empty, nothing is handed to releaseOnReplyReader.
    if (m_toutuDatas.isEmpty() && m_celebrityDatas.isEmpty() && m_hotDatas.isEmpty() && m_hotcateDatas.isEmpty())
        return;
    Records replaced;
    // std::exchange empties each member at once, so the model reads as empty before the old
    // records are released.
    replaced.toutu = std::exchange(m_toutuDatas, ResultList());
    replaced.celebrity = std::exchange(m_celebrityDatas, ResultList());
    replaced.hot = std::exchange(m_hotDatas, ResultList());
    replaced.hotcate = std::exchange(m_hotcateDatas, ResultList());
    releaseOnReplyReader(std::move(replaced));
}

QStringList QSNFoundModel::GetTouTuTitles() const
{
    QStringList titles;
    titles.reserve(m_toutuDatas.size());
    for (const QSNDefaultResultPtr &r : m_toutuDatas)
        titles.append(r->title());
    return titles;
}

bool QSNFoundModel::isLastPage(const QVariant &data)
{
    // Null or non-map data counts as the last page, which stops paging on a malformed reply.
    if (isNull(data) || data.typeId() != QMetaType::QVariantMap)
        return true;
    const QVariant hot = data.toMap().value(QStringLiteral("hotdocs"));
    if (isNull(hot))
        return true;
    // For example, "hotdocs": [] gives true, "hotdocs": "x" gives true, and a one-element list
    // gives false.
    return hot.typeId() != QMetaType::QVariantList || hot.toList().isEmpty();
}
