#pragma once

#include "core/trkmodel.h"
#include "pageparts/web/qsnwebcommand.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantList>

#include <functional>

class QSNCommentPage;
class QWidget;
class QSNDefaultResult;

namespace qh {
class Page;
class NavigationStack;
class WebView;
} // namespace qh

// The object through which web pages inside the app reach native functions,
// and the follow and favourite requests of the pages and lists (both go out
// on the path of every request that changes data, QSNChange). Every page
// that shows web content, and every list with follow or favourite buttons,
// keeps one of its own.
class QSNWebViewClick : public TRKModel
{
    Q_OBJECT
public:
    using FollowSuccess = std::function<void()>;
    // The message is empty when the service refused without a transport
    // failure; the caller shows its own text then.
    using FollowFailure = std::function<void(const QString &message)>;
    using FavoredBlock = std::function<void(const QString &message)>;

    explicit QSNWebViewClick(QObject *parent = nullptr);
    ~QSNWebViewClick() override;

    // Follows (`isFollow`) or unfollows the author `uid` behind the login
    // gate. After a login that this call asked for, an article page that
    // dispatched through this object is opened afresh so it shows the new
    // session (and, once the service has taken it, the follow). The request
    // outlives this object and the page that asked, with the wait shown over
    // `waitOver` when given; its answer is told here (the service's
    // "errmsg", as a success or an error), and the follow shows on every
    // page that shows the author. The same follow asked again while it is
    // out sends nothing more.
    void __follorWitiIsFollor(bool isFollow, const QString &uid, FollowSuccess success, FollowFailure failure,
                              QWidget *waitOver = nullptr);
    // The key the follow (or unfollow) of `uid` is out under.
    [[nodiscard]] static QString followKey(bool isFollow, const QString &uid);

    // Adds (`isFavored`) or removes `docid` in the user's favourites for
    // `page`. Without a stored token it only shows "登录后才能收藏". The
    // answer is told here: taken, success hears the reply's "errmsg";
    // refused, failure does; after a transport failure neither runs.
    void favoredWithId(const QString &docid, bool isFavored, FavoredBlock success, FavoredBlock failure,
                       QWidget *page = nullptr);

    // --- Commands ---------------------------------------------------------
    // Asked before the web view loads a request: acts on the commands and
    // answers whether the request may load. `viewController` is the article
    // page that asks (none for other pages), `obj` its record's picture
    // list, `model` its record. A command acts only as the command gate
    // (QSNWebCommandGate) allows, with the configured hosts trusted.
    bool webView(qh::WebView *webView, const QString &URLString, qh::Page *viewController, const QVariantList &obj,
                 qh::NavigationRequest::Type navigationType, QSNDefaultResult *model,
                 const qh::NavigationRequest &request);

    // What a request means, from its address text, how it was started and
    // the asking page's context alone, whoever asked. First match wins.
    [[nodiscard]] static QSNWebCommand commandForURL(const QString &URLString,
                                                     qh::NavigationRequest::Type navigationType,
                                                     const QSNWebContext &context);

    // An article link on the content service's test host: `block` gets its
    // document id and the answer is false; anything else answers true.
    // Nothing in the app calls it.
    bool pushNewWebViewWithURL(const QString &URLString, const std::function<void(const QString &)> &block);

    // Whether the short script object goes into the page at `URLString`:
    // on the e-paper site only its content pages, elsewhere `joinJS`.
    [[nodiscard]] static bool isEpaperJoinJavaScriptWithURL(const QString &URLString, bool joinJS);

    // Pieces of an address text: the part after its last "/", that part
    // split at every "-", and the text after the last "=" of its last "&"
    // part when that part holds "id" (empty otherwise).
    [[nodiscard]] static QString lastPiece(const QString &URLString);
    [[nodiscard]] static QStringList dashPieces(const QString &URLString);
    [[nodiscard]] static bool lastIdPart(const QString &URLString, QString *docid);
    // A page global read as a 32-bit integer (undefined and non-numbers: 0).
    [[nodiscard]] static int int32Value(const QVariant &value);

    // Class names of the pages commands open through the page registry.
    static inline const QString kPayPageClass = QStringLiteral("QSPayViewController");
    static inline const QString kGalleryPageClass = QStringLiteral("QSAlbumController");
    static inline const QString kSpacePageClass = QStringLiteral("QSNSpaceViewController");

    // What the last dispatch stored: the article page that asked, its record
    // and its web view (each may be none).
    [[nodiscard]] qh::Page *viewController() const;
    [[nodiscard]] QSNDefaultResult *model() const;
    [[nodiscard]] qh::WebView *webview() const;
    void setViewController(qh::Page *page);
    void setModel(QSNDefaultResult *model);
    void setWebview(qh::WebView *webview);

    // The navigation stack of the tab bar's selected tab (the app window's
    // root), or the stack of the page in front when the root holds no tabs.
    [[nodiscard]] static qh::NavigationStack *selectedTabStack();

    // Class names of the pages this object opens through the page registry.
    static inline const QString kArticlePageClass = QStringLiteral("QSNTextContentsViewController");

private:
    void perform(const QSNWebCommand &command, const QVariantList &pictures);
    void openGallery(const QVariantList &pictures, int index);
    // The page's comments, or null (logged) when it has none.
    [[nodiscard]] QSNCommentPage *commentPage() const;
    // Pushes a page made by class name, or logs that it is not available.
    static qh::Page *makePage(const QString &className);

    // Pops the top page of the selected tab and pushes a fresh article page
    // for the stored record, both without animation; the fresh page.
    qh::Page *reopenArticleForNewSession();

    QPointer<qh::Page> _viewController;
    QPointer<QSNDefaultResult> _model;
    QPointer<qh::WebView> _webview;
};
