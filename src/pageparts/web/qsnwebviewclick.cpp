#include "pageparts/web/qsnwebviewclick.h"

#include "pageparts/web/qsnfollowafterlogin.h"

#include "core/appuserinformation.h"
#include "core/qsndefaultresult.h"
#include "core/qsnfollowrequest.h"
#include "core/qsnreplyenvelope.h"
#include "core/viewcontrollerutils.h"
#include "platform/base/appconfig.h"
#include "platform/base/logging.h"
#include "platform/views/appwindow.h"
#include "platform/views/navigationstack.h"
#include "platform/views/pageregistry.h"
#include "platform/views/tabcontainer.h"
#include "platform/widgets/progresshud.h"
#include "platform/widgets/webview.h"

namespace {

const QString kFavorAction = QStringLiteral("Favor&a=post");
const QString kUnfavorAction = QStringLiteral("Favor&a=cancel");
const QString kLoginToFavour = QStringLiteral("登录后才能收藏");

} // namespace

QSNWebViewClick::QSNWebViewClick(QObject *parent)
    : TRKModel(parent)
{
}

QSNWebViewClick::~QSNWebViewClick() = default;

qh::Page *QSNWebViewClick::viewController() const
{
    return _viewController;
}

QSNDefaultResult *QSNWebViewClick::model() const
{
    return _model;
}

qh::WebView *QSNWebViewClick::webview() const
{
    return _webview;
}

void QSNWebViewClick::setViewController(qh::Page *page)
{
    _viewController = page;
}

void QSNWebViewClick::setModel(QSNDefaultResult *model)
{
    _model = model;
}

void QSNWebViewClick::setWebview(qh::WebView *webview)
{
    _webview = webview;
}

void QSNWebViewClick::__follorWitiIsFollor(bool isFollow, const QString &uid, FollowSuccess success,
                                          FollowFailure failure)
{
    AppUserInformation *session = AppUserInformation::shareUserInformation();
    const QString tokenAtCall = session->GetToken();
    QPointer<QSNWebViewClick> self(this);

    auto continuation = [self, isFollow, uid, tokenAtCall, success, failure]() {
        // A second tap on the page's follow while the first one's request
        // is out asks for the same again: one request goes (the web engine
        // folds quick taps into one only while the first has not reached us).
        const QString key = QSNFollowRequest::requestKey(isFollow, uid);
        if (self) {
            if (self->m_followsOut.contains(key))
                return;
            self->m_followsOut.insert(key);
        }
        // A login happened in between: the article page still shows the
        // logged-out state, so it is opened again for the new session, and
        // told that a follow of its author is on its way.
        QPointer<qh::Page> fresh;
        if (tokenAtCall.isEmpty() && self && self->_model)
            fresh = self->reopenArticleForNewSession();
        if (auto *waiting = qobject_cast<QSNFollowAfterLogin *>(fresh.data())) {
            waiting->followSent(isFollow, uid);
        } else if (fresh) {
            // It loads at once and shows the follow once it is opened again.
            qCInfo(lcApp) << fresh->className() << "does not wait for a follow; it is not told of this one";
            fresh = nullptr;
        }
        // No context: the request outlives the page that asked (the page
        // just replaced above, or one the user left meanwhile); the user
        // asked for it and is told how it went. Callers' blocks hold their
        // pages weakly.
        QSNFollowRequest::send(isFollow, uid, nullptr, [success, failure, fresh](const QSNFollowRequest::Answer &answer) {
            if (auto *waiting = qobject_cast<QSNFollowAfterLogin *>(fresh.data()))
                waiting->followAnswered(answer.taken());
            if (answer.transportFailed || !answer.reply.isValid()) {
                if (failure)
                    failure(answer.transportFailed ? answer.failure : QStringLiteral("请求失败"));
                return;
            }
            const QString message = QSNReplyEnvelope::errmsg(answer.reply);
            if (answer.taken()) {
                qh::ProgressHud::showSuccess(message);
                if (success)
                    success();
                return;
            }
            // A refusal is an error, not a success.
            qh::ProgressHud::showError(message);
            if (failure)
                failure(QString());
        }, [self, key] {
            if (self)
                self->m_followsOut.remove(key);
        });
    };
    session->isLoginWithloninSuccessBlock(continuation, [] {});
}

void QSNWebViewClick::favoredWithId(const QString &docid, bool isFavored, FavoredBlock success,
                                    FavoredBlock failure)
{
    const QString token = AppUserInformation::shareUserInformation()->token();
    if (token.isEmpty()) {
        qh::ProgressHud::showError(kLoginToFavour);
        return;
    }
    GET(qh::AppConfig::instance().contentUrl(isFavored ? kFavorAction : kUnfavorAction),
        {{QStringLiteral("docid"), docid}, {QStringLiteral("token"), token}},
        [success, failure](const QVariant &reply) {
            const QString message = QSNReplyEnvelope::errmsg(reply);
            if (QSNReplyEnvelope::isContentSuccess(reply)) {
                if (success)
                    success(message);
            } else if (failure) {
                failure(message);
            }
        },
        [](const QString &message) { qh::ProgressHud::showError(message); });
}

qh::NavigationStack *QSNWebViewClick::selectedTabStack()
{
    if (qh::AppWindow *window = qh::AppWindow::keyWindow()) {
        qh::Page *root = window->rootPage();
        if (auto *tabs = qobject_cast<qh::TabContainer *>(root)) {
            if (auto *stack = qobject_cast<qh::NavigationStack *>(tabs->selectedPage()))
                return stack;
        }
        if (auto *stack = qobject_cast<qh::NavigationStack *>(root))
            return stack;
    }
    if (qh::Page *top = Utils::currentViewController()) {
        if (auto *stack = qobject_cast<qh::NavigationStack *>(top))
            return stack;
        return top->navigationStack();
    }
    return nullptr;
}

qh::Page *QSNWebViewClick::reopenArticleForNewSession()
{
    qh::NavigationStack *stack = selectedTabStack();
    if (!stack || !_model)
        return nullptr;
    qh::PageRegistry &registry = qh::PageRegistry::instance();
    if (!registry.has(kArticlePageClass)) {
        qCInfo(lcApp) << "the article page is not available; it is not reopened after the login";
        return nullptr;
    }
    const QUrl url = _model->url();
    const QString docid = _model->docid();
    qh::Page *page = registry.create(kArticlePageClass);
    if (!page)
        return nullptr;
    page->setProperty("docid", docid);
    page->setProperty("url", url);
    stack->popPage(false);
    stack->pushPage(page, false);
    return page;
}
