#include "qsnfoundmodel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>

QSNFoundModel::QSNFoundModel(QObject *parent)
    : TRKModel(parent)
{
}

void QSNFoundModel::addRequestNetworkingData(const QVariant &data)
{
    appendRecords(recordsFromData(data));
}

QSNFoundModel::Records QSNFoundModel::recordsFromData(const QVariant &data)
{
    Records records;
    if (isNull(data) || data.typeId() != QMetaType::QVariantMap)
        return records;
    const QVariantMap map = data.toMap();
    auto present = [&](const char *key, QVariant *value) {
        const auto it = map.constFind(QLatin1String(key));
        if (it == map.constEnd() || isNull(it.value()))
            return false;
        *value = it.value();
        return true;
    };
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
    if (reply.typeId() != QMetaType::QVariantMap)
        return {};
    const QVariantMap map = reply.toMap();
    const auto data = map.constFind(QStringLiteral("data"));
    return data == map.constEnd() ? Records{} : recordsFromData(*data);
}

void QSNFoundModel::appendRecords(const Records &records)
{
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
    for (const QVariant &entry : *static_cast<const QVariantList *>(results.constData())) {
        if (!makesRecord(entry))
            continue;
        auto record = QSNDefaultResultPtr::create();
        record->initWithDictionary(entry);
        handToMainThread(record.get());
        list.append(record);
    }
}

void QSNFoundModel::GETWithRecords(const QString &url, const QVariantMap &parameters, RecordsBlock success,
                                   FailureBlock failure)
{
    GETWithReply(
        url, parameters, [](const QVariant &reply) -> std::any { return recordsFromReply(reply); },
        [success = std::move(success)](const QVariant &reply, const QByteArray &bytes, std::any &prepared) {
            Records *records = std::any_cast<Records>(&prepared);
            Records none;
            if (success)
                success(reply, bytes, records ? *records : none);
        },
        std::move(failure));
}

namespace {
// Freeing a record returns its memory page by page, which is slow on some
// machines (a slice of 500 took about 90 ms on one): each event-loop turn
// frees small slices for a few milliseconds at most, then lets the rest of
// the app run.
constexpr qsizetype kFreedPerSlice = 25;
constexpr qint64 kFreeingBudgetMs = 6;

void freeForAWhile(const std::shared_ptr<QSNFoundModel::ResultList> &records)
{
    QElapsedTimer clock;
    clock.start();
    do {
        const qsizetype n = std::min(records->size(), kFreedPerSlice);
        records->remove(records->size() - n, n);
    } while (!records->isEmpty() && clock.elapsed() < kFreeingBudgetMs);
    if (!records->isEmpty())
        QTimer::singleShot(0, QCoreApplication::instance(), [records] { freeForAWhile(records); });
}
} // namespace

void QSNFoundModel::clearLists()
{
    auto records = std::make_shared<ResultList>();
    for (ResultList *list : {&m_toutuDatas, &m_celebrityDatas, &m_hotDatas, &m_hotcateDatas})
        records->append(std::exchange(*list, ResultList()));
    if (records->size() <= kFreedPerSlice || !QCoreApplication::instance())
        return;
    QTimer::singleShot(0, QCoreApplication::instance(), [records] { freeForAWhile(records); });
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
    if (isNull(data) || data.typeId() != QMetaType::QVariantMap)
        return true;
    const QVariant hot = data.toMap().value(QStringLiteral("hotdocs"));
    if (isNull(hot))
        return true;
    return hot.typeId() != QMetaType::QVariantList || hot.toList().isEmpty();
}
