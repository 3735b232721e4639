#include "qsnfoundmodel.h"

QSNFoundModel::QSNFoundModel(QObject *parent)
    : TRKModel(parent)
{
}

void QSNFoundModel::addRequestNetworkingData(const QVariant &data)
{
    if (isNull(data) || data.typeId() != QMetaType::QVariantMap)
        return;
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
        addTouTuResults(value);
    if (present("celebrity", &value))
        addCelebrityResults(value);
    if (present("hotdocs", &value))
        addHotResults(value);
    if (present("hotcate", &value))
        addHotcate(value);
}

void QSNFoundModel::addTouTuResults(const QVariant &results)
{
    append(m_toutuDatas, results);
}

void QSNFoundModel::addCelebrityResults(const QVariant &results)
{
    append(m_celebrityDatas, results);
}

void QSNFoundModel::addHotResults(const QVariant &results)
{
    append(m_hotDatas, results);
}

void QSNFoundModel::addHotcate(const QVariant &results)
{
    append(m_hotcateDatas, results);
}

void QSNFoundModel::append(ResultList &list, const QVariant &results)
{
    // A value that is not a list (a service mistake) adds nothing.
    if (results.typeId() != QMetaType::QVariantList)
        return;
    for (const QVariant &entry : results.toList()) {
        if (!makesRecord(entry))
            continue;
        auto record = QSNDefaultResultPtr::create();
        record->initWithDictionary(entry);
        list.append(record);
    }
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
