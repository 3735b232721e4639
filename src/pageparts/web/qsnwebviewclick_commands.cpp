// The command dispatcher of QSNWebViewClick: what a request a page wants to
// load means, and carrying it out.
#include "pageparts/web/qsnwebviewclick.h"

#include "pageparts/web/qsncommentpage.h"
#include "pageparts/web/qsnwebcommandgate.h"
#include "pageparts/web/qsnwebhosts.h"

#include "core/appuserinformation.h"
#include "core/qsndefaultresult.h"
#include "platform/base/appconfig.h"
#include "platform/base/logging.h"
#include "platform/kits/analytics.h"
#include "platform/views/navigationstack.h"
#include "platform/views/pageregistry.h"
#include "platform/widgets/webview.h"

#include <QUrlQuery>

#include <cmath>

namespace {

using Kind = QSNWebCommand::Kind;

// The article and pay links are recognised by their parsed address: the
// configured scheme, host and port, the exact path, and the query's lead.
bool isArticleLink(const QUrl &url)
{
    // The expected path is the content base's path with a trailing slash, plus friends.php. With a
    // base path of /app a link must have exactly the path /app/friends.php, and its encoded query
    // must begin with m=Doc&a=detail&id.
    QString path = QUrl(qh::AppConfig::instance().contentBase()).path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return QSNWebHosts::isContentHost(url) && url.path() == path + QLatin1String("friends.php")
           && url.query(QUrl::FullyEncoded).startsWith(QLatin1String("m=Doc&a=detail&id"));
}

bool isTestHost(const QUrl &url)
{
    const QString host = QSNWebHosts::contentTestHostName();
    if (host.isEmpty() || !url.isValid())
        return false;
    const QString authority = url.port() < 0 ? url.host() : url.host() + QLatin1Char(':') + QString::number(url.port());
    return authority.compare(host, Qt::CaseInsensitive) == 0;
}

bool isPayPath(const QUrl &url)
{
    // Only the exact path /api.php on a web host counts. A pay link also needs its encoded query
    // to begin with m=Zorfipay.
    return QSNWebHosts::isWebHost(url) && url.path() == QLatin1String("/api.php");
}

bool isPayLink(const QUrl &url)
{
    return isPayPath(url) && url.query(QUrl::FullyEncoded).startsWith(QLatin1String("m=Zorfipay"));
}

// Names and ids arrive percent-encoded in the address; an empty segment
// stays an empty (not a missing) text.
QString decoded(const QString &segment)
{
    if (segment.isEmpty())
        return QStringLiteral("");
    return QUrl::fromPercentEncoding(segment.toUtf8());
}

QSNWebCommand command(Kind kind, const QString &value = {}, const QString &value2 = {})
{
    return {kind, value, value2};
}

} // namespace

QString QSNWebViewClick::lastPiece(const QString &URLString)
{
    // Without a '/' the index is -1, so the whole text is returned. a/b-c gives b-c, and
    // dashPieces then gives b and c.
    return URLString.mid(URLString.lastIndexOf(QLatin1Char('/')) + 1);
}

QStringList QSNWebViewClick::dashPieces(const QString &URLString)
{
    return lastPiece(URLString).split(QLatin1Char('-'));
}

bool QSNWebViewClick::lastIdPart(const QString &URLString, QString *docid)
{
    // Only the text after the last '&' is examined, and any occurrence of id in it counts. For
    // x?m=Doc&a=detail&id=12 the part is id=12 and the id is 12. A part without '=' is taken whole
    // as the id.
    const QString part = URLString.mid(URLString.lastIndexOf(QLatin1Char('&')) + 1);
    if (!part.contains(QLatin1String("id")))
        return false;
    // A null docid only tests for the id part.
    if (docid)
        *docid = decoded(part.mid(part.lastIndexOf(QLatin1Char('=')) + 1));
    return true;
}

int QSNWebViewClick::int32Value(const QVariant &value)
{
    double number = 0;
    // Only booleans, numbers and numeric text count; every other type and any non-numeric text
    // gives 0.
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        number = value.toDouble();
        break;
    case QMetaType::QString: {
        bool ok = false;
        // Surrounding spaces are dropped first, so " 3.9 " gives 3.
        number = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            return 0;
        break;
    }
    default:
        return 0;
    }
    if (!std::isfinite(number))
        return 0;
    // The script engine's conversion: truncate, then wrap to 32 bits.
    const double wrapped = std::fmod(std::trunc(number), 4294967296.0);
    // 4294967297.7 truncates to 4294967297 and wraps to 1. For -1.5, truncation gives -1 and fmod
    // keeps -1; adding 2^32 gives 4294967295, which reads back as -1. 2147483648 reads back as
    // -2147483648.
    return int(qint32(quint32(qint64(wrapped < 0 ? wrapped + 4294967296.0 : wrapped))));
}

bool QSNWebViewClick::isEpaperJoinJavaScriptWithURL(const QString &URLString, bool joinJS)
{
    const QString host = QSNWebHosts::epaperHostName();
    // On the e-paper host, matched as its name followed by '/', the flag is ignored and only
    // addresses containing content_ get the object. With no e-paper host configured, the flag
    // decides.
    if (!host.isEmpty() && URLString.contains(host + QLatin1Char('/')))
        return URLString.contains(QLatin1String("content_"));
    return joinJS;
}

QSNWebCommand QSNWebViewClick::commandForURL(const QString &URLString, qh::NavigationRequest::Type navigationType,
                                             const QSNWebContext &context)
{
    const QUrl url(URLString);
    // The script object's commands are relative: they resolve against the
    // document that sends them, so one on another host is no command of
    // ours (a foreign frame sent it into the main frame). Who may send the
    // rest is the command gate's to decide.
    const bool ownCommand = QSNWebHosts::isConfiguredHost(url);
    // A script command is kept when its address is on a configured host; otherwise it becomes
    // Ignored.
    const auto unless = [](bool own, QSNWebCommand done) { return own ? done : command(Kind::Ignored); };

    // Only the exact text action:unlogin matches, and it is tested before everything else.
    if (url.scheme() == QLatin1String("action") && URLString == QLatin1String("action:unlogin"))
        return command(Kind::Unlogin);

    const QString last = lastPiece(URLString);
    const QStringList dashes = dashPieces(URLString);

    // Only clicked links count as article links. One without an id in its last '&' part simply
    // loads.
    if (navigationType == qh::NavigationRequest::Type::LinkClicked && isArticleLink(url)) {
        QString docid;
        if (lastIdPart(URLString, &docid))
            return command(Kind::Article, docid);
        return command(Kind::Load);
    }
    // Pay links are recognised whatever started the request, and the host check of script commands
    // does not apply to them.
    if (isPayLink(url))
        return command(Kind::Pay, URLString);
    // The order matters because the words overlap: replaylist must be tested before replay. Each
    // word acts only when it is in the last path segment; found elsewhere in the address, the
    // request loads.
    if (URLString.contains(QLatin1String("imgindex"))) {
        // With no pictures on the record, any address containing imgindex is ignored, even one
        // that would otherwise load.
        if (context.pictureCount <= 0)
            return command(Kind::Ignored);
        if (!last.contains(QLatin1String("imgindex")))
            return command(Kind::Load);
        // The last dash piece becomes the value, but openGallery uses the index read later from
        // the page's global idx.
        return unless(ownCommand, command(Kind::Gallery, decoded(dashes.last())));
    }
    if (URLString.contains(QLatin1String("replaylist"))) {
        if (!last.contains(QLatin1String("replay")))
            return command(Kind::Load);
        return unless(ownCommand, command(Kind::CommentList, decoded(dashes.last())));
    }
    if (URLString.contains(QLatin1String("guangzu"))) {
        // guangzu-gz-42 becomes a follow of 42 and guangzu-cancel-42 an unfollow. Any other second
        // piece, or no dash at all, loads.
        if (!last.contains(QLatin1String("guangzu")) || dashes.size() < 2)
            return command(Kind::Load);
        const QString verb = dashes.at(1);
        if (verb != QLatin1String("cancel") && verb != QLatin1String("gz"))
            return command(Kind::Load);
        return unless(ownCommand,
                      command(verb == QLatin1String("gz") ? Kind::Follow : Kind::Unfollow, decoded(dashes.last())));
    }
    if (URLString.contains(QLatin1String("replay"))) {
        if (!last.contains(QLatin1String("replay")))
            return command(Kind::Load);
        // value is the last dash piece and value2 the first; perform hands them to the comment
        // page as value2, then value.
        return unless(ownCommand, command(Kind::Reply, decoded(dashes.last()), decoded(dashes.first())));
    }
    // An address containing avatar anywhere opens the author's space. The command carries no
    // value, because the uid comes from the stored record.
    if (URLString.contains(QLatin1String("avatar")))
        return unless(ownCommand, command(Kind::AuthorSpace));
    return command(Kind::Load);
}

bool QSNWebViewClick::webView(qh::WebView *webView, const QString &URLString, qh::Page *viewController,
                              const QVariantList &obj, qh::NavigationRequest::Type navigationType,
                              QSNDefaultResult *model, const qh::NavigationRequest &request)
{
    // The record and web view are replaced on every call, so later commands act on whichever page
    // asked last.
    _model = model;
    _webview = webView;
    QSNWebContext context;
    context.pictureCount = int(obj.size());
    const QSNWebCommand command = commandForURL(URLString, navigationType, context);
    // Unlogin leaves the previously stored page in place.
    if (command.kind != Kind::Unlogin)
        _viewController = viewController;
    // Only plain loads return true; every command, ignored ones included, stops the request.
    if (command.load())
        return true;
    // What the address asks for is done only as the command gate allows,
    // and it never loads.
    if (command.kind != Kind::Ignored && !QSNWebCommandGate::admits(webView ? webView->url() : QUrl(), request))
        return false;
    perform(command, obj);
    return false;
}

qh::Page *QSNWebViewClick::makePage(const QString &className)
{
    qh::PageRegistry &registry = qh::PageRegistry::instance();
    // An unregistered class gives null plus a log line, so every caller checks the result.
    if (!registry.has(className)) {
        qCInfo(lcApp) << className << "is not available in this build; the command opens nothing";
        return nullptr;
    }
    return registry.create(className);
}

void QSNWebViewClick::perform(const QSNWebCommand &command, const QVariantList &pictures)
{
    switch (command.kind) {
    case Kind::Load:
        return;
    case Kind::Ignored:
        qCInfo(lcWeb) << "command not carried out (no pictures, or a script command resolved on another host)";
        return;
    case Kind::Unlogin: {
        // The stack may be null here and is passed on as is.
        qh::NavigationStack *stack = selectedTabStack();
        AppUserInformation::shareUserInformation()->isLoginWithViewController(stack);
        return;
    }
    case Kind::Article: {
        qh::NavigationStack *stack = selectedTabStack();
        if (!stack)
            return;
        if (qh::Page *page = makePage(kArticlePageClass)) {
            page->setProperty("docid", command.value);
            stack->pushPage(page, true);
        }
        return;
    }
    case Kind::Pay: {
        qh::Analytics::shared()->event(QStringLiteral("Detail_webview_donate"));
        qh::NavigationStack *stack = selectedTabStack();
        if (!stack)
            return;
        if (qh::Page *page = makePage(kPayPageClass)) {
            // The address goes through the page's setURLString when that can be invoked, otherwise
            // through a dynamic property. The title is the record's author, or empty when there is
            // no record.
            if (!QMetaObject::invokeMethod(page, "setURLString", Q_ARG(QString, command.value)))
                page->setProperty("URLString", command.value);
            page->setTitle(_model ? _model->author() : QString());
            stack->pushPage(page, true);
        }
        return;
    }
    case Kind::Gallery: {
        QPointer<QSNWebViewClick> self(this);
        if (!_webview)
            return;
        // The index arrives asynchronously from the page's global idx. This object may be gone by
        // then, hence the weak pointer; the picture list travels with the callback.
        _webview->readGlobal(QStringLiteral("idx"), [self, pictures](const QVariant &value) {
            if (self)
                self->openGallery(pictures, int32Value(value));
        });
        return;
    }
    case Kind::CommentList:
        // Comment commands need the stored page to be a comment page; otherwise commentPage logs
        // and nothing happens.
        if (QSNCommentPage *page = commentPage())
            page->__showCommentList(command.value);
        return;
    case Kind::Follow:
        qh::Analytics::shared()->event(QStringLiteral("Detail_webview_follow"));
        // Follows from a web view pass no blocks and no wait widget, so the order targets the
        // stored page.
        __follorWitiIsFollor(true, command.value, {}, {});
        return;
    case Kind::Unfollow:
        __follorWitiIsFollor(false, command.value, {}, {});
        return;
    case Kind::Reply:
        if (QSNCommentPage *page = commentPage())
            page->__postCommentWithUid(command.value2, command.value);
        return;
    case Kind::AuthorSpace: {
        // The author's space opens on the asking page's own stack, not on the selected tab's.
        if (!_viewController)
            return;
        qh::NavigationStack *stack = _viewController->navigationStack();
        if (!stack)
            return;
        if (qh::Page *page = makePage(kSpacePageClass)) {
            const QString uid = _model ? _model->uid() : QString();
            // initWithUID is tried first, and the uid property is the fallback. Without a record
            // the uid is empty.
            if (!QMetaObject::invokeMethod(page, "initWithUID", Q_ARG(QString, uid)))
                page->setProperty("uid", uid);
            stack->pushPage(page, true);
        }
        return;
    }
    }
}

QSNCommentPage *QSNWebViewClick::commentPage() const
{
    if (!_viewController)
        return nullptr;
    // Any other page class gets a warning naming its class, and the result is null.
    auto *page = qobject_cast<QSNCommentPage *>(_viewController.data());
    if (!page)
        qCWarning(lcWeb) << _viewController->className() << "has no comments; the page's comment command is dropped";
    return page;
}

void QSNWebViewClick::openGallery(const QVariantList &pictures, int index)
{
    // An index outside the picture list, such as a negative one from int32Value, opens nothing.
    if (index < 0 || index >= pictures.size())
        return;
    qh::NavigationStack *stack = selectedTabStack();
    if (!stack)
        return;
    if (qh::Page *page = makePage(kGalleryPageClass)) {
        // The gallery gets the whole list under imglist, plus the starting index.
        page->setProperty("imagesDict", QVariantMap{{QStringLiteral("imglist"), pictures}});
        page->setProperty("index", index);
        stack->pushPage(page, true);
    }
}

bool QSNWebViewClick::pushNewWebViewWithURL(const QString &URLString, const std::function<void(const QString &)> &block)
{
    QString docid;
    // Answers true, letting the request load, unless the address is on the test host and its last
    // '&' part holds an id.
    if (!isTestHost(QUrl(URLString)) || !lastIdPart(URLString, &docid))
        return true;
    if (block)
        block(docid);
    return false;
}
