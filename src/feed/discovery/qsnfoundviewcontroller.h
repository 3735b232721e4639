#pragma once

#include "core/qsndefaultresult.h"
#include "feed/models/qsnfoundmodel.h"
#include "feed/discovery/qsnadslideview.h"
#include "platform/views/barbutton.h"
#include "platform/views/tableview.h"
#include "shell/qsbaseviewcontroller.h"
#include "ui/trkpaging.h"

#include <QPointer>

class QSNWebViewClick;
class QSNTableViewCell;
namespace qh {
class BarButton;
}

// The first tab, "首页": headline slides over a table of three sections
// (the self-media author row, the hot topic row, the article feed). It
// shows the last cached reply while its first request runs; pull down
// refreshes, a pull past the end loads the next page.
class QSNFoundViewController : public QSBaseViewController,
                               public qh::TableViewDataSource,
                               public qh::TableViewDelegate,
                               public VQSlideViewDelegate,
                               public QSNUpdateDataPage
{
    Q_OBJECT
    Q_INTERFACES(QSNUpdateDataPage)
public:
    static inline const QString kClassName = QStringLiteral("QSNFoundViewController");
    static constexpr int kScanButtonDelayMs = 2000;

    explicit QSNFoundViewController(QWidget *parent = nullptr);
    ~QSNFoundViewController() override;

    void __initViewAndData() override;
    void __requestNetworking(qint64 page) override;
    void __updateData() override;

    void rightButton();
    void _hidden();
    // Bar buttons: the right opens the QR scanner, the left the live list.
    void __themeFuntion();
    void __seatchFuntion();
    // Section header actions.
    void __pushCelebrityViewController();
    void __showThemeFuntion();
    // Nothing in the app calls it.
    void __pushThemeViewController();

    void __followWithIndexPath(const qh::IndexPath &indexPath, const QSNDefaultResultPtr &record = {});
    void __changeCollectionDataSourceWithIndexPath(const qh::IndexPath &indexPath,
                                                   const QSNDefaultResultPtr &record = {});

    // Table.
    int numberOfSections(qh::TableView *table) override;
    int numberOfRows(qh::TableView *table, int section) override;
    qh::TableViewCell *cellForRow(qh::TableView *table, const qh::IndexPath &indexPath) override;
    qreal heightForRow(qh::TableView *table, const qh::IndexPath &indexPath) override;
    qreal heightForHeader(qh::TableView *table, int section) override;
    qreal heightForFooter(qh::TableView *table, int section) override;
    QWidget *viewForHeader(qh::TableView *table, int section) override;
    void didSelectRow(qh::TableView *table, const qh::IndexPath &indexPath) override;

    // Slides.
    qint64 columnNumber() override;
    QSNADSlideCell *slideViewCellForRowAtIndex(QSNADSlideView *slideView, quint64 index) override;

    [[nodiscard]] qh::TableView *tableView() const { return _tableView; }
    [[nodiscard]] QSNFoundModel *model() const { return _model; }
    [[nodiscard]] QSNADSlideView *adView() const { return _adView; }
    [[nodiscard]] qh::BarButton *scanButton() const { return m_scanButton; }
    [[nodiscard]] qh::BarButton *liveButton() const { return m_liveButton; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Reports the first paint of feed rows (see qh::FirstPaint).
    void watchFirstPaint();
    void applyReply(const QVariant &reply, const QByteArray &bytes, const QSNFoundModel::Records &records,
                    const TRKPaging::Request &asked);
    void adoptCachedReply();
    void updateSlideHeader(bool refreshing);
    static void pushByClassName(qh::NavigationStack *stack, const QString &className);

    QPointer<qh::TableView> _tableView;
    QSNFoundModel *_model = nullptr;
    QSNWebViewClick *_webViewClick = nullptr;
    QPointer<QSNADSlideView> _adView;
    // The cached reply is read into a model of its own and taken over only
    // while no fresh reply has been applied; a late read is dropped.
    QPointer<QSNFoundModel> m_cachedModel;
    QPointer<qh::BarButton> m_scanButton;
    QPointer<qh::BarButton> m_liveButton;
};
