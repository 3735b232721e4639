#include "reading/article/qsntextcontentsviewcontroller.h"

#include "pageparts/web/qsnjavascript.h"
#include "pageparts/web/qsnwebviewclick.h"
#include "reading/comments/qsncommentpost.h"
#include "pageparts/share/qsnshareview.h"
#include "pageparts/web/qsnwebpanels.h"
#include "pageparts/web/qsnwebprogressview.h"
#include "pageparts/web/qsnwebwalletcookies.h"
#include "platform/views/pictures.h"

#include "core/appuserinformation.h"
#include "core/qsnchange.h"
#include "core/qsndefaultresult.h"
#include "core/qsnreplyenvelope.h"
#include "platform/base/appconfig.h"
#include "platform/base/clock.h"
#include "platform/base/logging.h"
#include "platform/base/theme.h"
#include "platform/kits/analytics.h"
#include "platform/views/barbutton.h"
#include "platform/views/navigationbar.h"
#include "platform/views/navigationstack.h"
#include "platform/views/pageregistry.h"
#include "platform/widgets/imageview.h"
#include "platform/widgets/progresshud.h"
#include "ui/badges.h"
#include "ui/qsresetview.h"
#include "ui/trkinputview.h"
#include "ui/trknavigationbuttonitem.h"

#include <QPushButton>
#include <QTimer>

#include <utility>

namespace {

const QString kCommentListClass = QStringLiteral("QSNCommentListViewController");
const QString kStar = QStringLiteral("icon60_star");
const QString kStarOn = QStringLiteral("icon60_star_on");

QIcon iconNamed(const QString &name)
{
    return QIcon(QPixmap::fromImage(qh::Pictures::image(name)));
}

QPushButton *barButton(QWidget *parent, const QString &imageName)
{
    auto *button = new QPushButton(parent);
    // Named after its picture, as bar buttons are.
    button->setObjectName(imageName);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(iconNamed(imageName));
    button->setIconSize(QSize(25, 25));
    button->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;}"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void setBarPicture(QWidget *item, const QString &imageName)
{
    if (auto *button = qobject_cast<qh::BarButton *>(item))
        button->setPicture(QPixmap::fromImage(qh::Pictures::image(imageName)));
}

} // namespace

QSNTextContentsViewController::QSNTextContentsViewController(QWidget *parent)
    : QSBaseViewController(parent)
{
    setHidesBottomBarWhenPushed(true);
}

QSNTextContentsViewController::~QSNTextContentsViewController()
{
    stopHarvest();
    if (_webView)
        _webView->setDelegate(nullptr);
    if (_progressView && _progressView->parent() != this)
        delete _progressView;
}

void QSNTextContentsViewController::viewDidLoad()
{
    // The article's own bar look replaces the base page's, so its load step
    // is not run.
    qh::Page::viewDidLoad();
    __initViewAndData();
    _imgListGetTime = kImgListTicks;
}

void QSNTextContentsViewController::buildViews()
{
    // The page paints its own (white) background; a see-through web view
    // shows nothing on X11.
    _webView = new qh::WebView(this);
    QSNWebPanels::install(_webView);

    commentsView_ = new QWidget(this);
    commentsView_->setObjectName(QStringLiteral("commentsView"));
    commentsView_->setAutoFillBackground(true);
    QPalette pal = commentsView_->palette();
    pal.setColor(QPalette::Window, QColor(248, 248, 248));
    commentsView_->setPalette(pal);
    auto *line = new QWidget(commentsView_);
    line->setObjectName(QStringLiteral("commentsViewLine"));
    line->setStyleSheet(QStringLiteral("background:#dddddd;"));
    line->setGeometry(0, 0, 2000, 1);

    _commentButton = new QPushButton(QStringLiteral("  写评论..."), commentsView_);
    _commentButton->setFocusPolicy(Qt::NoFocus);
    _commentButton->setCursor(Qt::PointingHandCursor);
    _showCommentButton = barButton(commentsView_, QStringLiteral("icon50_comment"));
    _likeButton = barButton(commentsView_, kStar);
    _shareButton = barButton(commentsView_, QStringLiteral("icon50_share_grey"));
}

void QSNTextContentsViewController::__initViewAndData()
{
    _shareImageView = new qh::ImageView(this);
    _shareImageView->setGeometry(0, 0, 0, 0);
    _shareImageView->hide();
    _model = new QSNDefaultResult(this);
    _webViewClick = new QSNWebViewClick(this);
    connect(QSNChangeState::instance(), &QSNChangeState::followChanged, this,
            &QSNTextContentsViewController::followChanged);
    connect(QSNChangeState::instance(), &QSNChangeState::favourChanged, this,
            &QSNTextContentsViewController::favourChanged);

    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    buildViews();
    _webView->setDelegate(this);

    __setProgress();
    __addResponseEvents();
    __setCommentField();

    _badgeView = new QSNBadgeView(QRectF(22, 6, 30, 12), _showCommentButton);
    layoutViews();

    TRKNavigationButtonItem::buttonItemCustomWithImageName(QStringLiteral("icon50_more_red"), this,
                                                           &QSNTextContentsViewController::__showShareButtonClickEvent, 1);
    setBarPicture(rightBarItem(), QStringLiteral("icon50_more_red"));
    TRKNavigationButtonItem::buttonItemCustomWithImageName(QStringLiteral("icon50_back_red"), this,
                                                           &QSNTextContentsViewController::dismiss, 0);
    setBarPicture(leftBarItem(), QStringLiteral("icon50_back_red"));

    __requestNetworking(0);

    QPointer<QSNTextContentsViewController> self(this);
    _loadingBackgroundView = new QSResetView(_url.toString(), [self](const QString &) {
        if (self)
            self->__requestNetworking(0);
    }, this);
    _loadingBackgroundView->setGeometry(rect());
    _loadingBackgroundView->showLoading();
    _loadingBackgroundView->show();
    _loadingBackgroundView->raise();
}

void QSNTextContentsViewController::__setProgress()
{
    int w = 375, h = 64;
    if (qh::NavigationStack *stack = navigationStack(); stack && stack->navigationBar()) {
        w = stack->navigationBar()->width();
        h = stack->navigationBar()->height();
    }
    _progressView = new QSNWebProgressView(QRect(0, h - 2, w, 2), this);
    _progressView->hide();
    connect(_webView, &qh::WebView::progressChanged, this, [this](int percent) { setLoadProgress(percent / 100.0); });
}

void QSNTextContentsViewController::__addResponseEvents()
{
    connect(_shareButton, &QPushButton::clicked, this, [this] { __showShareButtonClickEvent(); });
    connect(_commentButton, &QPushButton::clicked, this, [this] { __postComment(); });
    connect(_likeButton, &QPushButton::clicked, this, [this] { __showCollectionButtonClickEvent(_likeButton); });
    connect(_showCommentButton, &QPushButton::clicked, this, [this] { __showCommentList(); });
}

void QSNTextContentsViewController::__setCommentField()
{
    _commentButton->setStyleSheet(QStringLiteral(
        "QPushButton{border:0.6px solid rgb(221,221,221);border-radius:15px;background:white;color:#999999;"
        "text-align:left;font-size:14px;}"
        "QPushButton:disabled{color:#cccccc;}"));
}

void QSNTextContentsViewController::resizeEvent(QResizeEvent *event)
{
    QSBaseViewController::resizeEvent(event);
    layoutViews();
}

void QSNTextContentsViewController::layoutViews()
{
    if (!_webView)
        return;
    const int w = width();
    const int h = height();
    _webView->setGeometry(0, 0, w, qMax(0, h - bottomConstrain_));
    commentsView_->setGeometry(0, h - kCommentBarHeight, w, kCommentBarHeight);
    const int buttonSize = 44;
    _shareButton->setGeometry(w - buttonSize - 4, 0, buttonSize, kCommentBarHeight);
    _likeButton->setGeometry(w - 2 * buttonSize - 4, 0, buttonSize, kCommentBarHeight);
    _showCommentButton->setGeometry(w - 3 * buttonSize - 4, 0, buttonSize, kCommentBarHeight);
    _commentButton->setGeometry(12, 7, qMax(60, w - 3 * buttonSize - 24), 30);
    if (_badgeView) {
        const QRect b = _showCommentButton->geometry();
        _badgeView->move(b.width() / 2, 6);
    }
    if (_loadingBackgroundView)
        _loadingBackgroundView->setGeometry(rect());
}

void QSNTextContentsViewController::__requestNetworking(qint64 page)
{
    Q_UNUSED(page)
    if (_docid.isEmpty()) {
        // Never ask for an article without an id.
        qCWarning(lcApp) << "article page opened without a document id";
        if (_loadingBackgroundView)
            _loadingBackgroundView->showReloadView();
        return;
    }
    m_askedWith.asked();
    QPointer<QSNTextContentsViewController> self(this);
    _model->GET(
        qh::AppConfig::instance().contentUrl(QStringLiteral("Doc&a=info")),
        {{QStringLiteral("id"), _docid}, {QStringLiteral("token"), AppUserInformation::shareUserInformation()->GetToken()}},
        [self](const QVariant &reply) {
            if (!self)
                return;
            QSNDefaultResult *model = self->_model;
            const bool taken = QSNReplyEnvelope::isContentSuccess(reply);
            if (taken) {
                model->mappingWithDictionary(QSNReplyEnvelope::data(reply));
                // The service may have read the follow state before it took
                // a follow (this page may have been opened for one).
                self->applyConfirmedStates();
                self->setTitle(model->author());
                self->__buttonClickOnAndOff();
            } else {
                // A refused article (an old or removed id) gives no address
                // to load, so nothing would ever end the loading cover: say
                // why and offer to load again. A refusal for want of a
                // session is the notice's to tell; the record is asked again
                // after the login it offers (__updateData).
                const QString message = QSNReplyEnvelope::refusalText(reply);
                if (!message.isEmpty())
                    qh::ProgressHud::showError(message);
                if (self->_loadingBackgroundView)
                    self->_loadingBackgroundView->showReloadView();
            }
            self->__setCollection(model->favored());
            self->_badgeView->setHidden(model->replycount() < 1);
            self->_badgeView->setCommentCount(model->replycount());
            // A refused record names nothing to load: its reload view stays.
            if (taken)
                self->loadArticle();
            self->_shareImageView->setImageUrl(model->shareicon(), qh::Pictures::image(QStringLiteral("pic_default")));
            model->setImglist({});
        },
        [self](const QString &message) {
            if (!self)
                return;
            qh::ProgressHud::showError(message);
            if (self->_loadingBackgroundView)
                self->_loadingBackgroundView->showReloadView();
        });
}

void QSNTextContentsViewController::__updateData()
{
    // The record is the session's (its follow and favourite states): one
    // that was not shown, asked for with a session since replaced (the
    // login after a forgotten session), is asked again as a tap on the
    // reload view asks it. An article on screen stays as it is, and so does
    // a record still on its way.
    if (_loadingBackgroundView && !_loadingBackgroundView->isHidden() && m_askedWith.changed())
        _loadingBackgroundView->reloadDataTapGestureRecognizer();
}

void QSNTextContentsViewController::loadArticle()
{
    // Whatever the record names is asked for, an empty or unreadable
    // address too: the web view refuses what is no web page's, says so and
    // reports the load failed, which ends the cover.
    // A follow still out does not hold the article back: its answer shows
    // on the page when it comes (see followAnswered).
    m_articleAsked = true;
    m_articleFollowed = _model->followed();
    _webView->loadUrl(_model->url());
}

void QSNTextContentsViewController::followChanged(const QString &uid, bool following)
{
    if (uid.isEmpty() || _model->uid() != uid)
        return;
    _model->setFollowed(following);
    // The page's script object tells the article whether the author is
    // followed as its document is made: an article made with the other
    // state is made again, unless the reader has left it for another page
    // meanwhile.
    const auto article = [](const QUrl &url) { return url.adjusted(QUrl::RemoveFragment); };
    if (m_articleAsked && following != m_articleFollowed
        && article(_webView->url()) == article(QUrl(_model->url()))) {
        m_articleFollowed = following;
        _webView->reloadPage();
    }
}

void QSNTextContentsViewController::favourChanged(const QString &docid, bool favoured)
{
    if (docid.isEmpty() || _model->docid() != docid)
        return;
    _model->setFavored(favoured);
    __setCollection(favoured);
}

void QSNTextContentsViewController::applyConfirmedStates()
{
    const QSNChangeState *states = QSNChangeState::instance();
    if (const std::optional<bool> followed = states->followed(_model->uid()))
        _model->setFollowed(*followed);
    if (const std::optional<bool> favoured = states->favoured(_model->docid()))
        _model->setFavored(*favoured);
}

void QSNTextContentsViewController::__buttonClickOnAndOff()
{
    const qint64 need = TRKModel::integerReading(_model->replyneed());
    commentsView_->setHidden(need == 0);
    bottomConstrain_ = need != 0 ? kCommentBarHeight : 0;
    const bool open = TRKModel::integerReading(_model->replystat()) != 0;
    _showCommentButton->setEnabled(open);
    _commentButton->setEnabled(open);
    layoutViews();
}

bool QSNTextContentsViewController::webViewShouldStartLoad(qh::WebView *webView, const qh::NavigationRequest &request)
{
    const QString text = request.url.toString();
    if (text.isEmpty())
        return true;
    if (!_webViewClick->webView(webView, text, this, _model->imglist(), request.type, _model, request))
        return false;
    const QString scheme = request.url.scheme();
    if (request.isLinkClick() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))) {
        commentsView_->setHidden(true);
        bottomConstrain_ = 0;
        layoutViews();
    }
    if (request.isMainFrame) {
        // The document about to be made gets the script object (or, for a
        // foreign site, loses it).
        m_pendingUrl = request.url;
        QSNJavascript::setTextJsWithWebView(_webView, _model, m_pendingUrl);
    }
    return true;
}

void QSNTextContentsViewController::webViewDidStartLoad(qh::WebView *webView)
{
    QSNJavascript::setTextJsWithWebView(webView, _model, m_pendingUrl.isValid() ? m_pendingUrl : webView->url());
    QSNWebWalletCookies::setPayCookie();
    if (_loadingBackgroundView)
        _loadingBackgroundView->dimss();
}

void QSNTextContentsViewController::webViewDidFinishLoad(qh::WebView *)
{
    if (_loadingBackgroundView)
        _loadingBackgroundView->showReloadView();
    stopHarvest();
    _imgListTimer = new qh::Timer(this);
    _imgListTimer->setInterval(kImgListIntervalMs);
    connect(_imgListTimer, &qh::Timer::timeout, this, &QSNTextContentsViewController::times);
    _imgListTimer->start();
}

void QSNTextContentsViewController::webViewDidFailLoad(qh::WebView *webView, const QString &)
{
    // However the load ended without a page (an address refused or not
    // read, a load that failed before it started, a renderer gone), the
    // cover goes: the web view says why under it, or, where it says
    // nothing, a tap on the cover asks for the article again.
    if (!_loadingBackgroundView || _loadingBackgroundView->isHidden())
        return;
    if (webView->notice())
        _loadingBackgroundView->dimss();
    else
        _loadingBackgroundView->showReloadView();
}

bool QSNTextContentsViewController::isHarvesting() const
{
    return _imgListTimer && _imgListTimer->isActive();
}

void QSNTextContentsViewController::stopHarvest()
{
    if (_imgListTimer) {
        _imgListTimer->stop();
        _imgListTimer->deleteLater();
        _imgListTimer = nullptr;
    }
}

void QSNTextContentsViewController::times()
{
    if (_imgListGetTime <= 0 || !_model->imglist().isEmpty()) {
        // This tick still reads the page once.
        if (_imgListTimer)
            _imgListTimer->stop();
    }
    QPointer<QSNTextContentsViewController> self(this);
    _webView->readGlobal(QStringLiteral("imglist"), [self](const QVariant &value) {
        if (!self)
            return;
        const QVariantList list = value.toList();
        if (!list.isEmpty())
            self->_model->setImglist(list);
    });
    _imgListGetTime -= 1;
}

void QSNTextContentsViewController::setLoadProgress(double progress)
{
    if (!_progressView)
        return;
    _progressView->setProgress(progress, true);
    if (progress >= 0.1)
        detachProgressView();
}

void QSNTextContentsViewController::attachProgressView()
{
    qh::NavigationStack *stack = navigationStack();
    if (!stack || !stack->navigationBar() || !_progressView)
        return;
    qh::NavigationBar *bar = stack->navigationBar();
    _progressView->setParent(bar);
    _progressView->setGeometry(0, bar->height() - 2, bar->width(), 2);
    _progressView->show();
    _progressView->raise();
}

void QSNTextContentsViewController::detachProgressView()
{
    if (!_progressView || _progressView->parent() == this)
        return;
    _progressView->hide();
    _progressView->setParent(this);
}

void QSNTextContentsViewController::viewWillAppear(bool animated)
{
    QSBaseViewController::viewWillAppear(animated);
    // Only a load still under way shows its line; back on a loaded article
    // a full line would stay under the bar for good.
    if (_progressView && _progressView->progress() < 0.1)
        attachProgressView();
    if (qh::NavigationStack *stack = navigationStack(); stack && stack->navigationBar()) {
        qh::NavigationBar *bar = stack->navigationBar();
        bar->setBackgroundColor(Qt::white);
        bar->setTitleColor(Qt::black);
        QFont font = bar->titleLabel()->font();
        font.setPixelSize(17);
        bar->titleLabel()->setFont(font);
    }
    setStatusBarStyle(StatusBarStyle::Default);
}

void QSNTextContentsViewController::viewWillDisappear(bool animated)
{
    QSBaseViewController::viewWillDisappear(animated);
    if (qh::NavigationStack *stack = navigationStack(); stack && stack->navigationBar()) {
        qh::NavigationBar *bar = stack->navigationBar();
        QFont font = bar->titleLabel()->font();
        font.setPixelSize(18);
        bar->titleLabel()->setFont(font);
        bar->setTitleColor(Qt::white);
        bar->setBackgroundColor(qh::brandColor());
    }
    if (_statusKey == QLatin1String("statusKey"))
        setStatusBarStyle(StatusBarStyle::LightContent);
    detachProgressView();
}

void QSNTextContentsViewController::viewDidDisappear(bool animated)
{
    QSBaseViewController::viewDidDisappear(animated);
    stopHarvest();
}

void QSNTextContentsViewController::dismiss()
{
    if (_webView && _webView->canGoBack()) {
        _webView->goBack();
        __buttonClickOnAndOff();
        return;
    }
    if (qh::NavigationStack *stack = navigationStack())
        stack->popPage(true);
}

// --- Actions ----------------------------------------------------------------

void QSNTextContentsViewController::__showShareButtonClickEvent()
{
    QImage picture = _shareImageView ? _shareImageView->image() : QImage();
    if (picture.isNull())
        picture = qh::Pictures::image(QStringLiteral("logo250_qs"));
    QPointer<QSNTextContentsViewController> self(this);
    _webView->evaluateScript(QStringLiteral("location.href"), [self, picture](const QVariant &href) {
        if (!self)
            return;
        QSNShareView::shareManager()->postSNSForPage(self, self->_model->title(), self->_model->summary(), picture,
                                                     href.toString(), QSNShareView::ThemeArticle);
    });
}

void QSNTextContentsViewController::__showCollectionButtonClickEvent(QObject *sender)
{
    Q_UNUSED(sender)
    // Logged out, the login page comes first and the favourite is made
    // after it, as the user asked for it.
    QPointer<QSNTextContentsViewController> self(this);
    AppUserInformation::shareUserInformation()->isLoginWithloninSuccessBlock(
        [self] {
            if (self)
                self->toggleFavourite();
        },
        [] {});
}

void QSNTextContentsViewController::toggleFavourite()
{
    if (AppUserInformation::shareUserInformation()->token().isEmpty()) {
        qh::ProgressHud::showError(QStringLiteral("登录后才能收藏"));
        return;
    }
    // Taken, the star (of this page and every other showing the article)
    // follows the state the service took; the path tells the answer.
    const bool favored = _model->favored();
    _webViewClick->favoredWithId(
        _model->docid(), !favored,
        [](const QString &) { qh::Analytics::shared()->event(QStringLiteral("Detail_collection")); }, {}, this);
}

void QSNTextContentsViewController::__setCollection(bool favored)
{
    const QString name = favored ? kStarOn : kStar;
    m_starImageName = name;
    QPointer<QPushButton> button(_likeButton);
    QTimer::singleShot(0, this, [button, name] {
        if (button)
            button->setIcon(iconNamed(name));
    });
}

void QSNTextContentsViewController::__showCommentList()
{
    __showCommentList(QString());
}

void QSNTextContentsViewController::__showCommentList(const QString &docid)
{
    QString d = docid;
    if (d.isNull() || d == QLatin1String("Nan"))
        d = _docid;
    qh::Analytics::shared()->event(QStringLiteral("Detail_comment_look"));
    qh::PageRegistry &registry = qh::PageRegistry::instance();
    if (!registry.has(kCommentListClass)) {
        qCInfo(lcApp) << "the comment list is not available in this build";
        return;
    }
    qh::Page *page = registry.create(kCommentListClass);
    page->setProperty("docid", d);
    if (qh::NavigationStack *stack = navigationStack())
        stack->pushPage(page, true);
    else
        delete page;
}

void QSNTextContentsViewController::__postComment()
{
    __postCommentWithUid(QString(), QString());
}

void QSNTextContentsViewController::__postCommentWithUid(const QString &uid, const QString &userName)
{
    Q_UNUSED(uid)
    AppUserInformation *session = AppUserInformation::shareUserInformation();
    if (!session->isLoginWithViewController(this))
        return;
    QPointer<QSNTextContentsViewController> self(this);
    TRKInputView::shareView()->showInputViewInputCompelete([self, userName](const QString &typed) {
        if (!self)
            return;
        qh::Analytics::shared()->event(QStringLiteral("Detail_comment"));
        QString text = typed;
        if (!userName.isNull())
            text = QStringLiteral("@%1 %2").arg(userName, typed);
        QSNCommentPost::post(self, self->_model, self->_model->docid(), text);
    });
}
