#include "qsnadvertisemodel.h"

namespace {
qint64 integerOf(const QVariant &v)
{
    if (TRKModel::isNull(v))
        return 0;
    if (v.typeId() == QMetaType::QString)
        return TRKModel::integerReading(v.toString());
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        return 0;
    // Saturate instead of overflowing on absurd numbers.
    if (d >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (d <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return v.toLongLong();
}

QString textOf(const QVariant &v)
{
    if (TRKModel::isNull(v) || v.typeId() == QMetaType::QVariantMap || v.typeId() == QMetaType::QVariantList)
        return {};
    return v.toString();
}
} // namespace

void QSNAdvertiseModel::setData(const QVariant &reply)
{
    if (reply.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap map = reply.toMap();
    errcode = integerOf(map.value(QStringLiteral("errcode")));
    errmsg = textOf(map.value(QStringLiteral("errmsg")));
    logobanner = QUrl(textOf(map.value(QStringLiteral("logobanner"))));
    logobanner_s = QUrl(textOf(map.value(QStringLiteral("logobanner_s"))));
    nextreq = integerOf(map.value(QStringLiteral("nextreq")));
    const QVariant list = map.value(QStringLiteral("ads"));
    if (list.typeId() != QMetaType::QVariantList)
        return;
    for (const QVariant &entry : list.toList()) {
        auto advert = QSharedPointer<QSNAdvertiseResult>::create();
        advert->mappingWithDictionary(entry);
        ads.append(advert);
    }
}
