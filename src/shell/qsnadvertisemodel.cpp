/*
 * Decodes the advertisement reply: the top-level fields are read through the envelope helpers,
 * then each entry of "ads" is mapped into a new shared advert.
 */
#include "qsnadvertisemodel.h"

#include "core/qsnreplyenvelope.h"

void QSNAdvertiseModel::setData(const QVariant &reply)
{
    // A reply that is not a map leaves every field as it was.
    if (reply.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap map = reply.toMap();
    errcode = QSNReplyEnvelope::integerValue(map.value(QStringLiteral("errcode")));
    errmsg = QSNReplyEnvelope::textValue(map.value(QStringLiteral("errmsg")));
    logobanner = QUrl(QSNReplyEnvelope::textValue(map.value(QStringLiteral("logobanner"))));
    logobanner_s = QUrl(QSNReplyEnvelope::textValue(map.value(QStringLiteral("logobanner_s"))));
    nextreq = QSNReplyEnvelope::integerValue(map.value(QStringLiteral("nextreq")));
    const QVariant list = map.value(QStringLiteral("ads"));
    // When "ads" is missing or not a list, the top-level fields stay set but no adverts are added.
    if (list.typeId() != QMetaType::QVariantList)
        return;
    for (const QVariant &entry : list.toList()) {
        auto advert = QSharedPointer<QSNAdvertiseResult>::create();
        advert->mappingWithDictionary(entry);
        // The clamp runs after mapping, so the raw reply value is never kept; for example 30
        // becomes 10 and -3 becomes 0.
        advert->show_time = QSNAdvertiseResult::clampedShowTime(advert->show_time);
        ads.append(advert);
    }
}
