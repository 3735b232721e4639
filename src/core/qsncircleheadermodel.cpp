/*
 * Loads the circle categories from the content service and keeps them as two parallel lists in one
 * shared model. GetTitlesWithSuccess empties the lists and starts a GET with the session token.
 * Each request carries a serial, and only a reply at least as new as the last one applied is
 * stored in user defaults and parsed. __jsonDatasWithDatas then rebuilds titles and datas together
 * from the reply's "data" list, emits titlesLoaded and calls the caller's completion.
 */
#include "qsncircleheadermodel.h"

#include "appuserinformation.h"

#include "platform/base/appconfig.h"
#include "platform/base/logging.h"
#include "platform/base/userdefaults.h"

const QString QSNCircleHeaderModel::kCircleKey = QStringLiteral("QSN_CIRCLE_KEY");

QSNCircleHeaderModel *QSNCircleHeaderModel::headTitlesManager()
{
    // Created on the first call and never deleted, so every caller shares this one instance.
    static QSNCircleHeaderModel *model = new QSNCircleHeaderModel;
    return model;
}

QSNCircleHeaderModel::QSNCircleHeaderModel() = default;

void QSNCircleHeaderModel::GetTitlesWithSuccess(Completion success)
{
    // Emptied before the request goes out, so the lists stay empty while it is out and after it
    // fails.
    m_titles.clear();
    m_datas.clear();
    __GetTitlesRequestNetworkingWithSuccess(std::move(success));
}

void QSNCircleHeaderModel::__GetTitlesRequestNetworkingWithSuccess(Completion success)
{
    // Serials only grow. With requests 1 and 2 out, a reply to 2 that arrives first sets the
    // applied serial to 2, and the later reply to 1 is then dropped.
    const quint64 serial = ++m_requestSerial;
    const QVariantMap parameters{
        {QStringLiteral("token"), AppUserInformation::shareUserInformation()->GetToken()}};
    QPointer<QSNCircleHeaderModel> self(this);
    // On failure only a debug line is logged: the lists stay empty and success is never called.
    GET(
        qh::AppConfig::instance().contentUrl(QStringLiteral("Zone&a=index")), parameters,
        [self, serial, success](const QVariant &parsed) {
            if (!self)
                return;
            if (serial < self->m_appliedSerial) {
                // A newer refresh has already rebuilt the lists; this caller
                // still gets its answer, over the newer lists.
                if (success)
                    success(QVariant());
                return;
            }
            self->m_appliedSerial = serial;
            auto *defaults = qh::UserDefaults::standard();
            // The raw reply is stored before it is checked, so a reply without a usable "data"
            // list still replaces what was kept.
            defaults->setValue(kCircleKey, parsed);
            defaults->synchronize();
            self->__jsonDatasWithDatas(parsed, success);
        },
        [](const QString &message) { qCDebug(lcApp) << "circle categories not loaded:" << message; });
}

bool QSNCircleHeaderModel::__jsonDatasWithDatas(const QVariant &reply, const Completion &success)
{
    const QVariant data = reply.toMap().value(QStringLiteral("data"));
    // Returns false and leaves the lists as they are when the reply is not a map, or when its
    // "data" is null or not a list.
    if (reply.metaType().id() != QMetaType::QVariantMap || isNull(data)
        || data.metaType().id() != QMetaType::QVariantList)
        return false;
    // Rebuilt from this reply alone: overlapping refreshes never leave a
    // category twice.
    m_titles.clear();
    m_datas.clear();
    const QVariantList entries = data.toList();
    for (const QVariant &entry : entries) {
        if (entry.metaType().id() != QMetaType::QVariantMap)
            continue; // keeps titles and datas the same length
        const QVariant name = entry.toMap().value(QStringLiteral("name"));
        // A null or missing name gives an empty title, so the entry still takes its column.
        m_titles.append(isNull(name) ? QString() : name.toString());
        addResult(entry.toMap());
    }
    Q_EMIT titlesLoaded();
    if (success)
        success(QVariant());
    return true;
}

void QSNCircleHeaderModel::addResult(const QVariantMap &dictionary)
{
    m_datas.append(TRKModel::create<QSNCircleHeaderResult>(dictionary));
}
