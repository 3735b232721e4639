#pragma once

#include "core/trkmodel.h"
#include "feed/models/qsnfoundmodel.h"
#include "platform/widgets/alertview.h"

#include <QPointer>

class QWidget;
namespace qh {
class TableView;
}

// Two start-up jobs: the daily version check against the account service
// ("/api/home/version"), which copies the social-login switch and the
// download link and offers an update at most once per 86400 seconds; and
// the cached discovery reply ("QSNFeachFollowDatasKey"), read back into the
// discovery page's model so the page shows the last content at once.
class QSNFeachOldData : public TRKModel, public qh::AlertViewDelegate
{
    Q_OBJECT
    Q_PROPERTY(bool isFristFollowViewController MEMBER isFristFollowViewController)
public:
    static inline const QString kShowUpdateVersionTimeKey = QStringLiteral("QSNShowUpdateVersionTimeKey");
    static inline const QString kFollowDatasKey = QStringLiteral("QSNFeachFollowDatasKey");
    static constexpr double kOfferInterval = 86400;

    static QSNFeachOldData *oldDataManager();

    void versionUpdate();
    // Stores `time` (seconds since 1 January 2001, UTC) as the last offer.
    void saveUpdateTimeWithTime(double time);
    // The offer's answer: 1 opens the download link, 0 does nothing.
    void alertView(qh::AlertView *alert, int buttonIndex) override;

    // Reads the cached discovery reply and, when there is one, appends its
    // "data" to `model` and then reloads `tableView`. `adView` is not used.
    // The reply is read, parsed and made into records away from the main
    // thread; the main thread only appends them.
    void GETFollowOldDataWithTableView(qh::TableView *tableView, QSNFoundModel *model, QWidget *adView);
    // Nothing in the app calls it.
    void storageFollowOldData(const QVariant &object);
    // Stores the reply's bytes as they came when `parsed` (what they read
    // as) is a JSON object: the store reads back the same, without writing
    // the reply out again.
    void storageFollowOldReply(const QByteArray &bytes, const QVariant &parsed);

    // Whether `serviceVersion` is a later release than `appVersion`,
    // comparing the dotted parts one by one as numbers ("2.10" is later
    // than "2.9.1", "3.0" later than "2.9.9"; missing parts count as 0).
    [[nodiscard]] static bool isNewerVersion(const QString &serviceVersion, const QString &appVersion);
    // Now, in seconds since 1 January 2001, UTC (from qh::Clock).
    [[nodiscard]] static double referenceDateNow();

    // The offer on screen, if any.
    [[nodiscard]] qh::AlertView *updateAlert() const { return m_alert; }

    bool isFristFollowViewController = false;

private:
    QSNFeachOldData();
    void adoptStoredReply(const QVariant &reply, const QSNFoundModel::Records &records,
                          const QPointer<qh::TableView> &table, const QPointer<QSNFoundModel> &target);
    QPointer<qh::AlertView> m_alert;
};
