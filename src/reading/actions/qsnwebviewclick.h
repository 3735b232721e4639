#pragma once

#include "core/trkmodel.h"

#include <QPointer>
#include <QString>

#include <functional>

class QSNDefaultResult;

namespace qh {
class Page;
class NavigationStack;
class WebView;
} // namespace qh

// The object through which web pages inside the app reach native functions,
// and the one place that sends the follow and favourite requests. Every page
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
    // session. A refusal shows the service's "errmsg" as an error.
    void __follorWitiIsFollor(bool isFollow, const QString &uid, FollowSuccess success, FollowFailure failure);

    // Adds (`isFavored`) or removes `docid` in the user's favourites. Without
    // a stored token it only shows "登录后才能收藏". A transport failure is
    // shown here and neither block runs.
    void favoredWithId(const QString &docid, bool isFavored, FavoredBlock success, FavoredBlock failure);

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
    // Pops the top page of the selected tab and pushes a fresh article page
    // for the stored record, both without animation.
    void reopenArticleForNewSession();

    QPointer<qh::Page> _viewController;
    QPointer<QSNDefaultResult> _model;
    QPointer<qh::WebView> _webview;
};
