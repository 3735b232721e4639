#pragma once

#include "shell/qsbaseviewcontroller.h"
#include "core/qsnpagehooks.h"
#include "core/qsnsessionmark.h"
#include "platform/widgets/webview.h"
#include "pageparts/web/qsncommentpage.h"
#include "pageparts/web/qsnwebprogressview.h"

#include <QPointer>
#include <QUrl>

class QPushButton;
class QSNBadgeView;
class QSNDefaultResult;
class QSNWebViewClick;
class QSResetView;

namespace qh {
class ImageView;
class Timer;
} // namespace qh

// The page that shows one article, opened by document id: it asks the
// content service for the article record, loads the record's address in a
// web view with the page script object, hands every request of the page to
// the command dispatcher, and offers writing a comment, the comment list,
// favouring and sharing in a bar at its foot.
class QSNTextContentsViewController : public QSBaseViewController,
                                      public qh::WebViewDelegate,
                                      public QSNCommentPage,
                                      public QSNUpdateDataPage
{
    Q_OBJECT
    Q_INTERFACES(QSNCommentPage QSNUpdateDataPage)
    Q_PROPERTY(QUrl url READ url WRITE setUrl)
    Q_PROPERTY(QString docid READ docid WRITE setDocid)
    Q_PROPERTY(QString statusKey READ statusKey WRITE setStatusKey)
public:
    static inline const QString kClassName = QStringLiteral("QSNTextContentsViewController");
    static constexpr int kCommentBarHeight = 44;
    static constexpr int kImgListTicks = 10;
    static constexpr int kImgListIntervalMs = 500;

    explicit QSNTextContentsViewController(QWidget *parent = nullptr);
    ~QSNTextContentsViewController() override;

    [[nodiscard]] QUrl url() const { return _url; }
    void setUrl(const QUrl &url) { _url = url; }
    [[nodiscard]] QString docid() const { return _docid; }
    void setDocid(const QString &docid) { _docid = docid; }
    [[nodiscard]] QString statusKey() const { return _statusKey; }
    void setStatusKey(const QString &statusKey) { _statusKey = statusKey; }

    // --- Hooks and own operations ---------------------------------------
    void __initViewAndData() override;
    void __addResponseEvents() override;
    void __requestNetworking(qint64 page) override;
    // Asks the record again when it was refused or never came and the
    // session has changed since it was asked for; nothing otherwise.
    void __updateData() override;
    void __setProgress();
    void __setCommentField();
    void __buttonClickOnAndOff();
    void times();
    void dismiss();

    // --- Actions (buttons and page commands) ------------------------------
    void __showShareButtonClickEvent();
    void __showCollectionButtonClickEvent(QObject *sender = nullptr);
    void __setCollection(bool favored);
    // Favours the article, or takes the favourite back, for the session.
    void toggleFavourite();
    void __showCommentList();
    // A null `docid` (or "Nan") lists this article's own comments.
    void __showCommentList(const QString &docid) override;
    void __postComment();
    // A null `userName` writes a plain comment; otherwise the text becomes
    // "@name text". `uid` takes no part in the request.
    void __postCommentWithUid(const QString &uid, const QString &userName) override;

    // --- What requests taken since have changed ------------------------------
    // A follow or unfollow of `uid` taken by the service, from this page or
    // any other: the article's author shows it, the page made afresh when it
    // told the other state.
    void followChanged(const QString &uid, bool following);
    // A favourite of `docid` added or removed: the star shows it.
    void favourChanged(const QString &docid, bool favoured);

    // --- Web view ----------------------------------------------------------
    bool webViewShouldStartLoad(qh::WebView *webView, const qh::NavigationRequest &request) override;
    void webViewDidStartLoad(qh::WebView *webView) override;
    void webViewDidFinishLoad(qh::WebView *webView) override;
    void webViewDidFailLoad(qh::WebView *webView, const QString &error) override;
    // The load-progress report (0 to 1).
    void setLoadProgress(double progress);

    // --- Read back (tests, pictures) ----------------------------------------
    [[nodiscard]] qh::WebView *webView() const { return _webView; }
    [[nodiscard]] QSNDefaultResult *model() const { return _model; }
    [[nodiscard]] QSNWebViewClick *webViewClick() const { return _webViewClick; }
    [[nodiscard]] QWidget *commentsView() const { return commentsView_; }
    [[nodiscard]] int bottomConstrain() const { return bottomConstrain_; }
    [[nodiscard]] QSNBadgeView *badgeView() const { return _badgeView; }
    [[nodiscard]] QPushButton *commentButton() const { return _commentButton; }
    [[nodiscard]] QPushButton *showCommentButton() const { return _showCommentButton; }
    [[nodiscard]] QPushButton *likeButton() const { return _likeButton; }
    [[nodiscard]] QPushButton *shareButton() const { return _shareButton; }
    [[nodiscard]] QSResetView *loadingBackgroundView() const { return _loadingBackgroundView; }
    [[nodiscard]] QSNWebProgressView *progressView() const { return _progressView; }
    [[nodiscard]] qh::ImageView *shareImageView() const { return _shareImageView; }
    [[nodiscard]] int imgListGetTime() const { return _imgListGetTime; }
    [[nodiscard]] bool isHarvesting() const;
    // The star picture shown now: "icon60_star_on" or "icon60_star".
    [[nodiscard]] QString starImageName() const { return m_starImageName; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildViews();
    void layoutViews();
    void stopHarvest();
    void attachProgressView();
    void detachProgressView();
    void loadArticle();
    // The state of the author and the favourite that requests taken in
    // this session set, over a record the service may have read before.
    void applyConfirmedStates();

    QPointer<QSNWebProgressView> _progressView;
    qh::WebView *_webView = nullptr;
    int _imgListGetTime = 0;
    qh::Timer *_imgListTimer = nullptr;
    qh::ImageView *_shareImageView = nullptr;
    QSNDefaultResult *_model = nullptr;
    QSNWebViewClick *_webViewClick = nullptr;
    QPushButton *_showCommentButton = nullptr;
    QSNBadgeView *_badgeView = nullptr;
    QSResetView *_loadingBackgroundView = nullptr;
    QPushButton *_commentButton = nullptr;
    QPushButton *_shareButton = nullptr;
    QPushButton *_likeButton = nullptr;
    QWidget *commentsView_ = nullptr;
    int bottomConstrain_ = kCommentBarHeight;
    QUrl _url;
    QString _docid;
    QString _statusKey;

    QString m_starImageName;
    // The session the record was last asked for with.
    QSNSessionMark m_askedWith;
    // The main-frame address last let through: the page a load start is for.
    QUrl m_pendingUrl;
    // The article was asked for, its page told the author followed or not.
    bool m_articleAsked = false;
    bool m_articleFollowed = false;
};
