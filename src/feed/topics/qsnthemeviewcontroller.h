#pragma once

#include "core/qsndefaultresult.h"
#include "core/trkmodel.h"
#include "platform/views/tableview.h"
#include "shell/qsbaseviewcontroller.h"
#include "shell/qsnnavigationbar.h"

#include <QPointer>
#include <QUrl>

class QSNNavigationBar;
class QSNWebViewClick;
class TRKStretchyHeader;
namespace qh {
class ImageView;
}

// One topic: its fields (from the reply's "topic") and its loaded rows.
class QSNThemtModel : public TRKModel
{
    Q_OBJECT
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString summary MEMBER summary)
    Q_PROPERTY(QUrl titleimg MEMBER titleimg)
    Q_PROPERTY(QString shareurl MEMBER shareurl)
    Q_PROPERTY(QUrl shareicon MEMBER shareicon)
public:
    explicit QSNThemtModel(QObject *parent = nullptr);

    void addResults(const QVariantList &results);

    QList<QSNDefaultResultPtr> datas;
    QString name;
    QString title;
    QString summary;
    QUrl titleimg;
    QString shareurl;
    QUrl shareicon;
};

// The white holder of the topic page's one table.
class QSNThemeView : public QWidget
{
    Q_OBJECT
public:
    explicit QSNThemeView(const QRectF &frame, QWidget *parent = nullptr);
    [[nodiscard]] qh::TableView *tableView() const { return m_tableView; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    qh::TableView *m_tableView = nullptr;
};

// A topic's page: a stretchy picture header with the topic's name and
// summary, its articles under "   最新", a bar of its own that fades in as
// the list scrolls up, a pull 250 points down to refresh, paging by ten,
// and sharing.
class QSNThemeViewController : public QSBaseViewController,
                               public qh::TableViewDataSource,
                               public qh::TableViewDelegate
{
    Q_OBJECT
    Q_PROPERTY(QString themeID READ themeID WRITE setThemeID)
public:
    static inline const QString kClassName = QStringLiteral("QSNThemeViewController");
    static constexpr int kPageSize = 10;

    explicit QSNThemeViewController(QWidget *parent = nullptr);
    ~QSNThemeViewController() override;

    [[nodiscard]] QString themeID() const { return m_themeID; }
    void setThemeID(const QString &themeID) { m_themeID = themeID; }

    void __initViewAndData() override;
    void __requestNetworking(qint64 page) override;
    void shareSpace();
    // What shareSpace hands the share panel.
    [[nodiscard]] QString shareTitle() const;
    [[nodiscard]] QString shareText() const;
    [[nodiscard]] QImage shareImage() const;

    void __followWithIndexPath(const qh::IndexPath &indexPath, const QSNDefaultResultPtr &record = {});
    void __changeCollectionDataSourceWithIndexPath(const qh::IndexPath &indexPath,
                                                   const QSNDefaultResultPtr &record = {});

    int numberOfRows(qh::TableView *table, int section) override;
    qh::TableViewCell *cellForRow(qh::TableView *table, const qh::IndexPath &indexPath) override;
    qreal heightForRow(qh::TableView *table, const qh::IndexPath &indexPath) override;
    qreal heightForHeader(qh::TableView *table, int section) override;
    QWidget *viewForHeader(qh::TableView *table, int section) override;
    void didSelectRow(qh::TableView *table, const qh::IndexPath &indexPath) override;

    // The scroll events the page reacts to (also what a finger does).
    void scrollViewDidEndDragging();
    void scrollViewDidEndDecelerating();

    [[nodiscard]] qh::TableView *tableView() const;
    [[nodiscard]] QSNThemtModel *model() const { return m_model; }
    [[nodiscard]] QSNNavigationBar *customeNavBarView() const { return m_customeNavBarView; }
    [[nodiscard]] TRKStretchyHeader *header() const { return m_header; }
    [[nodiscard]] bool isRefreshing() const { return m_isRefreshing; }
    [[nodiscard]] bool willPullRefresh() const { return m_willPullRefresh; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The topic's own fields from a reply: its header, titles and picture.
    void showTopic(const QVariant &topic);
    QPointer<QSNNavigationBar> m_customeNavBarView;
    QPointer<qh::ImageView> m_shareImageView;
    bool m_shareImageLoaded = false;
    QSNThemtModel *m_model = nullptr;
    QSNWebViewClick *m_webViewClick = nullptr;
    QPointer<QSNThemeView> m_view;
    TRKStretchyHeader *m_header = nullptr;
    bool m_willPullRefresh = false;
    bool m_isRefreshing = false;
    QString m_themeID;
};
