/*
 * Carries out the follow and favourite requests of a web page or list, and keeps weak pointers to
 * the last article page, its record and its web view. A follow first passes the session's login
 * gate. Its continuation then builds a QSNChange order, points it at the wait widget or the stored
 * page, maps the outcome onto the caller's blocks and sends it. A favourite needs a stored token
 * and is sent at once. When a call made without a token gets past the gate, the stored record's
 * article page is rebuilt on the stack found by selectedTabStack.
 */
#include "pageparts/web/qsnwebviewclick.h"

#include "core/appuserinformation.h"
#include "core/qsndefaultresult.h"
#include "core/qsnchange.h"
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
                                          FollowFailure failure, QWidget *waitOver)
{
    AppUserInformation *session = AppUserInformation::shareUserInformation();
    const QString tokenAtCall = session->GetToken();
    // Both pointers are weak because the continuation may run after this object or the wait widget
    // is gone; it checks them before use.
    QPointer<QSNWebViewClick> self(this);
    QPointer<QWidget> wait(waitOver);
    // Kept apart from the weak pointer so that a wait widget that was given but has since been
    // destroyed can be told from none given.
    const bool withWait = waitOver != nullptr;

    auto continuation = [self, isFollow, uid, tokenAtCall, success, failure, wait, withWait]() {
        // A login happened in between: the article page still shows the
        // logged-out state, so it is opened again for the new session; the
        // follow's answer reaches it as every page that shows the author.
        if (tokenAtCall.isEmpty() && self && self->_model && !QSNChange::out(followKey(isFollow, uid)))
            self->reopenArticleForNewSession();
        QSNChange::Order order = QSNChange::followOrder(isFollow, uid);
        if (withWait) {
            // The wait widget was given but is gone, so nothing is sent.
            if (!wait)
                return;
            order.page = wait;
            order.wait = QString();
        } else if (self) {
            // Without a wait widget the order targets the stored article page, which may be null.
            order.page = self->_viewController;
        }
        // Callers' blocks hold their pages weakly: the request outlives the
        // page that asked, and the user is told how it went.
        order.acted = [success, failure](const QSNChange::Outcome &outcome) {
            if (outcome.taken()) {
                if (success)
                    success();
            } else if (failure) {
                failure(outcome.result == QSNChange::Result::Failed ? outcome.message
                        : outcome.reply.isValid()                  ? QString()
                                                                   : QStringLiteral("请求失败"));
            }
        };
        order.told = [](const QSNChange::Outcome &outcome) {
            // A refusal with a blank message is told as an error whose text depends on whether a
            // valid reply arrived; every other outcome uses the default telling.
            if (outcome.result == QSNChange::Result::Refused && outcome.message.trimmed().isEmpty())
                return QSNChange::Told::error(outcome.reply.isValid() ? QStringLiteral("操作失败")
                                                                      : QStringLiteral("请求失败"));
            return QSNChange::defaultTold(outcome);
        };
        QSNChange::send(std::move(order));
    };
    // The continuation goes to the login gate together with an empty second block, so nothing
    // happens on that other path.
    session->isLoginWithloninSuccessBlock(continuation, [] {});
}

QString QSNWebViewClick::followKey(bool isFollow, const QString &uid)
{
    return QSNChange::followOrder(isFollow, uid).key;
}

void QSNWebViewClick::favoredWithId(const QString &docid, bool isFavored, FavoredBlock success,
                                    FavoredBlock failure, QWidget *page)
{
    const QString token = AppUserInformation::shareUserInformation()->token();
    // With no stored token nothing is sent; the user only sees the error text.
    if (token.isEmpty()) {
        qh::ProgressHud::showError(kLoginToFavour);
        return;
    }
    QSNChange::Order order = QSNChange::favourOrder(isFavored, docid);
    // The token read above travels as a request parameter of the order.
    order.parameters.insert(QStringLiteral("token"), token);
    order.page = page;
    order.acted = [success, failure](const QSNChange::Outcome &outcome) {
        if (outcome.taken()) {
            if (success)
                success(outcome.message);
        } else if (outcome.result == QSNChange::Result::Refused && failure) {
            failure(outcome.message);
        }
    };
    QSNChange::send(std::move(order));
}

qh::NavigationStack *QSNWebViewClick::selectedTabStack()
{
    // The checks run in order. First comes the selected tab when the key window's root is a tab
    // container, then the root itself when it is a stack, then the front page or its stack. A tab
    // container whose selected page is not a stack falls through to the later checks.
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
    // The record's address and id are read before the stack is touched.
    const QUrl url = _model->url();
    const QString docid = _model->docid();
    qh::Page *page = registry.create(kArticlePageClass);
    if (!page)
        return nullptr;
    page->setProperty("docid", docid);
    page->setProperty("url", url);
    // The selected tab's top page is replaced by the fresh one, and both steps run without
    // animation.
    stack->popPage(false);
    stack->pushPage(page, false);
    return page;
}
