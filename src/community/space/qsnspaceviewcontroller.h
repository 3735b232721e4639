#pragma once

#include "community/space/qsnexpandheader.h"
#include "core/qsnsessionmark.h"
#include "shell/qsbaseviewcontroller.h"
#include "shell/qsnnavigationbar.h"
#include "platform/views/tableview.h"
#include "ui/trkpaging.h"

#include <QPointer>

class QSNSpaceModel;
class QSNWebViewClick;

namespace qh {
class ImageView;
}

// The space of one self-media author (a "青禾号"): a stretchy header with
// the blurred avatar, name, badge, counts, summary and follow button over
// the author's articles, ten to a page, with load-more, a refresh by
// pulling the header down, sharing and a tap that opens the article.
class QSNSpaceViewController : public QSBaseViewController,
                               public qh::TableViewDataSource,
                               public qh::TableViewDelegate,
                               public QSNUpdateDataPage
{
    Q_OBJECT
    Q_INTERFACES(QSNUpdateDataPage)
    Q_PROPERTY(QString uid READ uid WRITE initWithUID)
public:
    static inline const QString kClassName = QStringLiteral("QSNSpaceViewController");
    static inline const QString kArticlePageClass = QStringLiteral("QSNTextContentsViewController");
    static constexpr int kPageSize = 10;

    explicit QSNSpaceViewController(QWidget *parent = nullptr);
    ~QSNSpaceViewController() override;

    // Sets the author; the only way a space learns whom it shows.
    Q_INVOKABLE void initWithUID(const QString &uid);
    [[nodiscard]] QString uid() const { return m_uid; }

    void __initViewAndData() override;
    void __requestNetworking(qint64 page) override;
    // The follows shown are the session's: a new login asks page 1 again.
    void __updateData() override;
    // The bar's share button.
    void shareSpace();

    int numberOfRows(qh::TableView *table, int section) override;
    qh::TableViewCell *cellForRow(qh::TableView *table, const qh::IndexPath &indexPath) override;
    qreal heightForRow(qh::TableView *table, const qh::IndexPath &indexPath) override;
    qreal heightForHeader(qh::TableView *table, int section) override;
    qreal heightForFooter(qh::TableView *table, int section) override;
    QWidget *viewForHeader(qh::TableView *table, int section) override;
    void didSelectRow(qh::TableView *table, const qh::IndexPath &indexPath) override;

    [[nodiscard]] qh::TableView *tableView() const { return m_tableView; }
    [[nodiscard]] QSNSpaceModel *model() const { return m_model; }
    [[nodiscard]] QSNExpandHeader *header() const { return m_header; }
    [[nodiscard]] QSNNavigationBar *customeNavBarView() const { return m_customeNavBarView; }
    [[nodiscard]] bool isRefreshing() const { return m_isRefreshing; }
    [[nodiscard]] bool willPullRefresh() const { return m_willPullRefresh; }
    [[nodiscard]] QWidget *lineView() const { return m_lineView; }
    [[nodiscard]] qh::ImageView *shareImageView() const { return m_shareImageView; }

    // Scroll hooks of the list.
    void scrollViewDidScroll();
    void scrollViewDidEndDragging();
    void scrollViewDidEndDecelerating();

Q_SIGNALS:
    // A reply (of any kind) or a failure was handled.
    void replyHandled();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Adds a page's rows and the author it names; true at the end.
    bool addPage(const QVariant &reply, const TRKPaging::Request &request, quint64 asked);
    void handleReply(const QVariant &reply, const TRKPaging::Request &request, quint64 asked);
    void __followWithIndexPath(const qh::IndexPath &indexPath);

    QString m_uid;
    QSNSessionMark m_askedWith;
    QSNSpaceModel *m_model = nullptr;
    QPointer<QSNExpandHeader> m_header;
    QPointer<QSNNavigationBar> m_customeNavBarView;
    QWidget *m_view = nullptr;
    QPointer<qh::TableView> m_tableView;
    QSNWebViewClick *m_webViewClick = nullptr;
    qh::ImageView *m_shareImageView = nullptr;
    QPointer<QWidget> m_lineView;
    bool m_isRefreshing = false;
    bool m_willPullRefresh = false;
    bool m_hasShareButton = false;
    // Space requests sent so far; each reply knows which one it answers.
    quint64 m_asked = 0;
    // The follow state the service last took from the header, and how many
    // space requests had gone out by then: their replies may predate it.
    quint64 m_followSettledAfter = 0;
    QString m_settledFollowed;
};
