/*
 * Runs the version check and restores the cached discovery reply. versionUpdate uses a time kept
 * in user defaults to decide whether an offer may be shown. It still sends the request every time,
 * so the social-login switch and the download link are always refreshed. The alert's answer later
 * reads that link back from AppUserInformation. GETFollowOldDataWithTableView reads the cache and
 * parses it off the main thread. adoptStoredReply then appends the records and defers a table
 * reload, and both storage methods write the same cache key. All times are seconds since the 2001
 * reference date.
 */
#include "qsnfeacholddata.h"

#include "core/appuserinformation.h"
#include "core/qsnreplyenvelope.h"
#include "core/qsnupdatedatas.h"
#include "core/trkcache.h"
#include "feed/models/qsnfoundmodel.h"
#include "platform/base/appconfig.h"
#include "platform/base/clock.h"
#include "platform/base/logging.h"
#include "platform/base/userdefaults.h"
#include "platform/kits/phoneapplication.h"
#include "platform/views/tableview.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimer>

namespace {
// 1 January 2001, 00:00 UTC, in seconds since the Unix epoch.
constexpr double kReferenceDateOffset = 978307200.0;

QList<qint64> versionParts(const QString &version)
{
    // Only the leading digits of each dot piece count, after optional whitespace: "10beta" is 10,
    // while "rc1" and "" are 0.
    static const QRegularExpression digits(QStringLiteral("^\\s*(\\d+)"));
    QList<qint64> parts;
    const QStringList pieces = version.split(QLatin1Char('.'));
    for (const QString &piece : pieces) {
        const auto m = digits.match(piece);
        // Long digit runs saturate rather than wrap.
        const QString run = m.hasMatch() ? m.captured(1) : QString();
        // 18 digits always fit in a qint64. Runs of 19 or more become the maximum value, so such a
        // part compares as the newest.
        parts.append(run.isEmpty() ? 0 : (run.size() > 18 ? std::numeric_limits<qint64>::max() : run.toLongLong()));
    }
    return parts;
}
} // namespace

QSNFeachOldData *QSNFeachOldData::oldDataManager()
{
    static QSNFeachOldData *manager = new QSNFeachOldData;
    return manager;
}

QSNFeachOldData::QSNFeachOldData() = default;

double QSNFeachOldData::referenceDateNow()
{
    return qh::Clock::instance()->nowSeconds() - kReferenceDateOffset;
}

bool QSNFeachOldData::isNewerVersion(const QString &serviceVersion, const QString &appVersion)
{
    const QList<qint64> service = versionParts(serviceVersion.trimmed());
    const QList<qint64> app = versionParts(appVersion.trimmed());
    // The shorter list is padded with 0, so "2.0" against "2" compares equal and gives false.
    const qsizetype n = std::max(service.size(), app.size());
    for (qsizetype i = 0; i < n; ++i) {
        const qint64 s = service.value(i, 0);
        const qint64 a = app.value(i, 0);
        if (s != a)
            return s > a;
    }
    return false;
}

void QSNFeachOldData::versionUpdate()
{
    const double t = referenceDateNow();
    bool allowed = true;
    qh::UserDefaults *defaults = qh::UserDefaults::standard();
    // With no stored time, now is stored and allowed stays true. The first run may offer an
    // update, and later runs count the interval from that stored time.
    if (defaults->contains(kShowUpdateVersionTimeKey)) {
        // Example: stored time 1000 and now 50000 give 49000 < 86400, so no offer, though the
        // reply still updates the switch and the link.
        if (t - defaults->value(kShowUpdateVersionTimeKey).toDouble() < kOfferInterval)
            allowed = false;
    } else {
        saveUpdateTimeWithTime(t);
    }

    const QString appVersion = qh::AppConfig::instance().appVersion();
    const QVariantMap parameters{{QStringLiteral("platform"), QStringLiteral("iOS")},
                                 {QStringLiteral("version"), appVersion}};
    // If the object is gone when the reply arrives, the callback does nothing.
    QPointer<QSNFeachOldData> self(this);
    GET(qh::AppConfig::instance().accountUrl(QStringLiteral("home/version")), parameters,
        [self, allowed, t, appVersion](const QVariant &reply) {
            if (!self)
                return;
            const QVariantMap map = reply.toMap();
            // Only a reply whose "code" reads as 0 is used; any other code changes nothing.
            if (QSNReplyEnvelope::integerValue(map.value(QStringLiteral("code"))) != 0)
                return;
            qCInfo(lcApp).noquote() << "responseObject"
                                    << QString::fromUtf8(QJsonDocument::fromVariant(reply).toJson(QJsonDocument::Compact));
            const QVariantMap ios = map.value(QStringLiteral("data")).toMap().value(QStringLiteral("ios")).toMap();
            QSNUpdateDatas::updateManager()->setShowOauth(
                QSNReplyEnvelope::integerValue(ios.value(QStringLiteral("showOauth2"))));
            AppUserInformation::shareUserInformation()->setAppURL(
                QSNReplyEnvelope::textValue(ios.value(QStringLiteral("url"))));

            const QString version = QSNReplyEnvelope::textValue(ios.value(QStringLiteral("version")));
            // Equal texts skip the comparison. A different text must still be numerically newer:
            // "2.10" against "2.9" offers, but "2.9.0" against "2.9" does not.
            if (!allowed || version == appVersion)
                return;
            qCInfo(lcApp).noquote() << "version" << version;
            qCInfo(lcApp).noquote() << "app_Version" << appVersion;
            if (!isNewerVersion(version, appVersion))
                return;
            auto *alert = new qh::AlertView(QString(), QSNReplyEnvelope::textValue(ios.value(QStringLiteral("desc"))),
                                            QStringLiteral("取消"), {QStringLiteral("去App Store下载")});
            alert->setDelegate(self.data());
            // The time is saved only when an alert is really shown, which starts a new interval.
            self->saveUpdateTimeWithTime(t);
            self->m_alert = alert;
            alert->show();
        },
        {});
}

void QSNFeachOldData::saveUpdateTimeWithTime(double time)
{
    qh::UserDefaults *defaults = qh::UserDefaults::standard();
    defaults->setValue(kShowUpdateVersionTimeKey, time);
    defaults->synchronize();
}

void QSNFeachOldData::alertView(qh::AlertView *, int buttonIndex)
{
    if (buttonIndex != 1)
        return;
    const QUrl url(AppUserInformation::shareUserInformation()->appURL());
    // The link comes from a reply: only web addresses are handed outside.
    const QString scheme = url.scheme().toLower();
    // The scheme is lower-cased first, so "HTTPS" passes.
    const bool webAddress = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    if (!webAddress)
        qCWarning(lcApp) << "download link is not a web address; not opened";
    // A non-web link and a web link that fails to open both reach the explanatory alert below,
    // each with its own text.
    if (webAddress && qh::PhoneApplication::sharedApplication()->openURL(url))
        return;
    // A desktop has no store to open it in: without a word the tap would
    // seem lost.
    qh::AlertView::show(QStringLiteral("提示"),
                        webAddress ? QStringLiteral("这台电脑上没有手机的 App Store，无法打开下载页面。请在手机上下载新版本。")
                                   : QStringLiteral("下载地址有误，无法打开。"),
                        QStringLiteral("知道了"), {});
}

void QSNFeachOldData::GETFollowOldDataWithTableView(qh::TableView *tableView, QSNFoundModel *model, QWidget *)
{
    QPointer<QSNFeachOldData> self(this);
    QPointer<qh::TableView> table(tableView);
    QPointer<QSNFoundModel> target(model);
    // An empty result ends here, before isFristFollowViewController is touched.
    TRKCache::sharedCache()->dataForKey(kFollowDatasKey, [self, table, target](const QByteArray &data, const QString &) {
        if (!self || data.isEmpty())
            return;
        // The first function builds records away from the main thread. The second gets them back
        // in a std::any, and a failed any_cast gives an empty record set.
        TRKModel::parseJSONInBackground(
            data, self, [](const QVariant &reply) -> std::any { return QSNFoundModel::recordsFromReply(reply); },
            [self, table, target](const QVariant &reply, std::any &prepared) {
                const auto *records = std::any_cast<QSNFoundModel::Records>(&prepared);
                self->adoptStoredReply(reply, records ? *records : QSNFoundModel::Records{}, table, target);
            });
    });
}

void QSNFeachOldData::adoptStoredReply(const QVariant &reply, const QSNFoundModel::Records &records,
                                       const QPointer<qh::TableView> &table, const QPointer<QSNFoundModel> &target)
{
    // Cleared on every arrival, before the checks below, so it is cleared even when the reply is
    // then rejected.
    isFristFollowViewController = false;
    if (reply.typeId() != QMetaType::QVariantMap)
        return;
    // The constData cast is valid because the type was just checked to be a map.
    if (!static_cast<const QVariantMap *>(reply.constData())->contains(QStringLiteral("data")))
        return;
    if (target)
        target->appendRecords(records);
    // The reload waits one event-loop turn, with the table as context, and checks again, so a
    // table destroyed in the meantime is skipped.
    if (table)
        QTimer::singleShot(0, table, [table] {
            if (table)
                table->reloadData();
        });
}

void QSNFeachOldData::storageFollowOldData(const QVariant &object)
{
    // An empty result means the object could not be encoded. Nothing is written, and the cache
    // keeps its earlier content.
    const QByteArray data = TRKCache::dataWithJSONObjectWithObject(object);
    if (data.isEmpty()) {
        qCWarning(lcCache) << "discovery reply could not be stored: not a JSON object";
        return;
    }
    TRKCache::sharedCache()->setDataToDiskWithData(data, kFollowDatasKey);
}

void QSNFeachOldData::storageFollowOldReply(const QByteArray &bytes, const QVariant &parsed)
{
    // Only bytes that parsed as a JSON object are stored, so a later read-back gives a map that
    // adoptStoredReply accepts.
    if (parsed.typeId() != QMetaType::QVariantMap || bytes.isEmpty()) {
        qCWarning(lcCache) << "discovery reply could not be stored: not a JSON object";
        return;
    }
    TRKCache::sharedCache()->setDataToDiskWithData(bytes, kFollowDatasKey);
}
