#include "qsnhttp.h"

#include "qsnurlprotocol.h"

#include "platform/base/clock.h"
#include "platform/base/logging.h"

#include "platform/base/appconfig.h"
#include "platform/base/workerpools.h"
#include "platform/widgets/progresshud.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QHttpMultiPart>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QNetworkRequest>
#include <QPointer>
#include <QSet>
#include <QSharedPointer>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <climits>
#include <cstring>
#include <deque>
#include <memory>
#include <utility>

namespace QSNHttp {

namespace {

int &timeoutSlot()
{
    // The phone platform's HTTP client gives up after 60 seconds.
    static int msecs = 60000;
    return msecs;
}

const char kCancelledProperty[] = "qsnCancelled";
// Ended because the user left the modal wait it belonged to.
const char kLeftProperty[] = "qsnLeft";
const char kStartedProperty[] = "qsnStartedMSecs";
const char kTooLargeProperty[] = "qsnTooLarge";
const char kRedirectRefusedProperty[] = "qsnRedirectRefused";
const char kBodyObjectName[] = "qsnSentOnceBody";

constexpr qint64 kDefaultMaxReplyBytes = 16ll * 1024 * 1024;
constexpr int kDefaultDeadlineSecs = 120;
// A shorter deadline would end requests before a loopback answer could
// come: a setting below it is read as it.
constexpr int kMinDeadlineMSecs = 1000;
// How much of a reply the main thread takes over per event-loop turn.
constexpr qint64 kReplyPieceBytes = 256 * 1024;

QByteArray percentEscaped(const QString &text)
{
    // Query-safe characters minus the delimiters, so that a value can hold
    // "&", "=" or "+" and still arrive whole.
    return QUrl::toPercentEncoding(text, QByteArray("/?"));
}

QString leafText(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QUrl:
        return value.toUrl().toString(QUrl::FullyEncoded);
    default:
        return value.toString();
    }
}

void collectPairs(const QString &key, const QVariant &value, QList<QPair<QString, QVariant>> &out)
{
    const int id = value.metaType().id();
    if (id == QMetaType::QVariantMap || id == QMetaType::QVariantHash) {
        QVariantMap map;
        if (id == QMetaType::QVariantHash) {
            const QVariantHash hash = value.toHash();
            for (auto it = hash.begin(); it != hash.end(); ++it)
                map.insert(it.key(), it.value());
        } else {
            map = value.toMap();
        }
        for (auto it = map.begin(); it != map.end(); ++it) // QMap: sorted keys
            collectPairs(key.isEmpty() ? it.key() : key + QLatin1Char('[') + it.key() + QLatin1Char(']'),
                         it.value(), out);
        return;
    }
    if (id == QMetaType::QVariantList || id == QMetaType::QStringList) {
        const QVariantList list = value.toList();
        for (const QVariant &v : list)
            collectPairs(key + QStringLiteral("[]"), v, out);
        return;
    }
    out.append({key, value});
}

// The body of a request that changes data. Qt's HTTP channel sends a
// request again by itself when its connection closes before an answer came
// (a keep-alive connection the server closed, or a server that took the
// request and went), rewinding the body first. Once any of this body was
// taken it refuses to rewind, so the channel ends the reply with
// ContentReSendError instead of sending it a second time.
class SentOnceBody : public QIODevice
{
public:
    SentOnceBody(QByteArray bytes, QObject *parent) : QIODevice(parent), m_bytes(std::move(bytes))
    {
        setObjectName(QLatin1String(kBodyObjectName));
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    // Whether any of the body left for the connection.
    [[nodiscard]] bool taken() const { return m_taken; }

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_bytes.size(); }
    bool seek(qint64 pos) override
    {
        if (m_taken && pos < m_end) {
            qCInfo(lcHttp) << "a request that changes data is not sent again";
            return false;
        }
        return QIODevice::seek(pos);
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 at = pos();
        const qint64 n = std::clamp<qint64>(m_bytes.size() - at, 0, maxSize);
        if (n > 0) {
            std::memcpy(data, m_bytes.constData() + at, size_t(n));
            m_taken = true;
            m_end = std::max(m_end, at + n);
        }
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    bool m_taken = false;
    qint64 m_end = 0;
};

const SentOnceBody *sentOnceBody(const QNetworkReply *reply)
{
    return reply->findChild<const SentOnceBody *>(QLatin1String(kBodyObjectName), Qt::FindDirectChildrenOnly);
}

// The service's route of a request: "Module&a=action" on the content and
// message hosts, the path from "/api/" on the account host.
QString serviceRoute(const QUrl &url)
{
    const QString path = url.path();
    const QString file = path.section(QLatin1Char('/'), -1);
    if (file == QLatin1String("friends.php") || file == QLatin1String("app.php")
        || file == QLatin1String("msg.php")) {
        const QUrlQuery query(url);
        const QString module = query.queryItemValue(QStringLiteral("m"), QUrl::FullyDecoded);
        if (!module.isEmpty())
            return module + QStringLiteral("&a=") + query.queryItemValue(QStringLiteral("a"), QUrl::FullyDecoded);
    }
    const qsizetype api = path.indexOf(QLatin1String("/api/"));
    return api >= 0 ? path.mid(api) : path;
}

} // namespace

bool changesData(const QUrl &url)
{
    static const QSet<QString> routes{
        // content and messages
        QStringLiteral("Zone&a=follow"), QStringLiteral("Zone&a=unfollow"), QStringLiteral("Favor&a=post"),
        QStringLiteral("Favor&a=cancel"), QStringLiteral("Comment&a=post"), QStringLiteral("Comment&a=praise"),
        QStringLiteral("SingleChat&a=send"), QStringLiteral("SingleChat&a=block"),
        QStringLiteral("Feedback&a=receive"), QStringLiteral("LVB&a=create"), QStringLiteral("LVB&a=stop"),
        QStringLiteral("User&a=qrdologin"), QStringLiteral("QR&a=scan"),
        // accounts (a code text message asked for twice is sent twice)
        QStringLiteral("/api/home/sms"), QStringLiteral("/api/user/register"),
        QStringLiteral("/api/home/verifypwdsms"), QStringLiteral("/api/user/modify"),
        QStringLiteral("/api/home/verifymobilesms"), QStringLiteral("/api/favorites/set"),
        QStringLiteral("/api/favorites/del"),
    };
    return routes.contains(serviceRoute(url));
}

QString outcomeUnknownText()
{
    return QStringLiteral("请求已发出，但没有收到服务器的回应，无法确定是否已完成。请先查看结果，再决定是否重试。");
}

QList<QPair<QString, QVariant>> formPairs(const QVariantMap &parameters)
{
    QList<QPair<QString, QVariant>> pairs;
    collectPairs(QString(), parameters, pairs);
    return pairs;
}

QByteArray formEncode(const QVariantMap &parameters)
{
    QByteArrayList parts;
    for (const auto &[key, value] : formPairs(parameters)) {
        if (!value.isValid() || value.metaType().id() == QMetaType::Nullptr)
            parts << percentEscaped(key);
        else
            parts << percentEscaped(key) + '=' + percentEscaped(leafText(value));
    }
    return parts.join('&');
}

QString dispositionName(QString name)
{
    return name.replace(QLatin1Char('"'), QStringLiteral("%22"));
}

QHttpMultiPart *formMultipart(const QVariantMap &parameters)
{
    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto &[key, value] : formPairs(parameters)) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"").arg(dispositionName(key)));
        const bool null = !value.isValid() || value.metaType().id() == QMetaType::Nullptr;
        part.setBody(null ? QByteArray() : leafText(value).toUtf8());
        multipart->append(part);
    }
    return multipart;
}

std::pair<QByteArray, QByteArray> multipartForm(const QVariantMap &parameters, const FilePart &file)
{
    // A boundary no part can hold by chance.
    const QByteArray boundary = "qinghe-" + QUuid::createUuid().toByteArray(QUuid::Id128);
    QByteArray body;
    const auto part = [&](const QString &disposition, const QString &type, const QByteArray &bytes) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: " + disposition.toUtf8() + "\r\n";
        if (!type.isEmpty())
            body += "Content-Type: " + type.toUtf8() + "\r\n";
        body += "\r\n" + bytes + "\r\n";
    };
    for (const auto &[key, value] : formPairs(parameters)) {
        const bool null = !value.isValid() || value.metaType().id() == QMetaType::Nullptr;
        part(QStringLiteral("form-data; name=\"%1\"").arg(dispositionName(key)), QString(),
             null ? QByteArray() : leafText(value).toUtf8());
    }
    part(QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"")
             .arg(dispositionName(file.name), dispositionName(file.fileName)),
         file.type, file.bytes);
    body += "--" + boundary + "--\r\n";
    return {body, "multipart/form-data; boundary=" + boundary};
}

QNetworkAccessManager *manager()
{
    // A child of the application object, so that it goes, and joins its
    // network thread, when the application does. Left over, that thread
    // went on with the connections of requests still out while exit() tore
    // down the libraries it uses, and read what was already freed.
    static QPointer<QNetworkAccessManager> nam;
    if (!nam)
        nam = new QNetworkAccessManager(QCoreApplication::instance());
    return nam;
}

int timeoutInterval()
{
    return timeoutSlot();
}

void setTimeoutInterval(int msecs)
{
    timeoutSlot() = msecs > 0 ? msecs : 60000;
}

qint64 maxReplyBytes()
{
    bool ok = false;
    const qint64 bytes = qh::AppConfig::instance().value(QStringLiteral("service/maxReplyBytes")).toLongLong(&ok);
    return ok && bytes > 0 ? bytes : kDefaultMaxReplyBytes;
}

int requestDeadlineMSecs()
{
    bool ok = false;
    const double secs = qh::AppConfig::instance().value(QStringLiteral("service/requestDeadline")).toDouble(&ok);
    if (!ok || !(secs > 0))
        return kDefaultDeadlineSecs * 1000;
    return qMax(kMinDeadlineMSecs, int(qMin(secs, 24.0 * 3600) * 1000));
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const QString scheme = a.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    return scheme == b.scheme().toLower() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(defaultPort) == b.port(defaultPort);
}

namespace {

// A reply in the making: what the main thread has taken over so far.
struct Intake
{
    QByteArray bytes;
    bool takeQueued = false;
    bool finished = false;
    bool completed = false;
};

// A reply whose length is known comes whole into one buffer of its own,
// which Qt's network thread allocates and writes (see makeRequest). Taken
// over by the main thread, a reply of megabytes was copied there, piece by
// piece, for a tenth of a second and more; read through the reply, that
// buffer would be copied there too. Its bytes are made the caller's on a
// worker instead, and the main thread only hands them on.
QSharedPointer<char> wholeBuffer(const QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::DownloadBufferAttribute).value<QSharedPointer<char>>();
}

QThreadPool &bodyCopier()
{
    // One thread: bodies are made in the order their replies ended.
    static QThreadPool pool;
    static const bool adopted = [] {
        pool.setMaxThreadCount(1);
        pool.setObjectName(QStringLiteral("QSNHttpBodies"));
        qh::WorkerPools::adopt(&pool);
        return true;
    }();
    Q_UNUSED(adopted);
    return pool;
}

// A reply that has ended, on its way to its caller. Callers hear of their
// replies in the order the replies ended, also when one's bytes are still
// being made on the worker while a later one has its own at hand.
struct Delivery
{
    QPointer<QNetworkReply> reply;
    std::function<void(QNetworkReply *, const QByteArray &)> deliver;
    QByteArray bytes;
    bool ready = false;
};

std::deque<std::shared_ptr<Delivery>> &deliveries()
{
    static std::deque<std::shared_ptr<Delivery>> queue;
    return queue;
}

void deliverReady()
{
    std::deque<std::shared_ptr<Delivery>> &queue = deliveries();
    while (!queue.empty() && queue.front()->ready) {
        const std::shared_ptr<Delivery> next = queue.front();
        queue.pop_front();
        QNetworkReply *reply = next->reply;
        const QByteArray bytes = std::exchange(next->bytes, QByteArray());
        if (reply) {
            next->deliver(reply, bytes);
            reply->deleteLater();
        }
    }
}

// Queues the delivery of `reply`: with `bytes` as they are, or, given a
// whole buffer, with its first `size` bytes made into the caller's on the
// worker.
void deliverInTurn(QNetworkReply *reply, std::function<void(QNetworkReply *, const QByteArray &)> deliver,
                   QByteArray bytes, QSharedPointer<char> whole = {}, qint64 size = 0)
{
    auto delivery = std::make_shared<Delivery>();
    delivery->reply = reply;
    delivery->deliver = std::move(deliver);
    deliveries().push_back(delivery);
    if (!whole || size <= 0) {
        delivery->bytes = std::move(bytes);
        delivery->ready = true;
        deliverReady();
        return;
    }
    QObject *app = QCoreApplication::instance();
    bodyCopier().start([delivery, whole = std::move(whole), size, app]() mutable {
        QByteArray made(whole.data(), qsizetype(size));
        // The buffer goes here, not on the main thread.
        whole.reset();
        QMetaObject::invokeMethod(
            app,
            [delivery, made = std::move(made)]() mutable {
                delivery->bytes = std::move(made);
                delivery->ready = true;
                deliverReady();
            },
            Qt::QueuedConnection);
    });
}

// Appends at most one piece of what `reply` holds to `bytes`, read straight
// into place. The room for a reply of known length is made once, so that
// the bytes taken so far are never copied again.
void takePiece(QNetworkReply *reply, QByteArray &bytes, qint64 limit)
{
    const qint64 available = std::min(reply->bytesAvailable(), kReplyPieceBytes);
    if (available <= 0)
        return;
    if (bytes.capacity() == 0) {
        bool known = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && length > 0 && length <= limit)
            bytes.reserve(qsizetype(length));
    }
    const qsizetype at = bytes.size();
    bytes.resize(at + qsizetype(available));
    const qint64 got = reply->read(bytes.data() + at, available);
    bytes.resize(at + qsizetype(std::max<qint64>(got, 0)));
}

QNetworkReply *attach(QNetworkReply *reply, const QString &logUrl, QObject *context, Completion completion)
{
    reply->setProperty(kStartedProperty, qh::Clock::instance()->nowMSecs());
    const bool hasContext = context != nullptr;
    QPointer<QObject> guard(context);
    if (context) {
        QObject::connect(context, &QObject::destroyed, reply, [reply] {
            reply->setProperty(kCancelledProperty, true);
            reply->abort();
        });
    }
    // A request sent by the tap that showed a modal wait ends with the wait
    // when the user leaves it, and then answers nothing.
    qh::ProgressHud::adoptRequest(reply, [reply] {
        reply->setProperty(kLeftProperty, true);
        reply->setProperty(kCancelledProperty, true);
        reply->abort();
    });
    // A reply past the limit is ended as it arrives, not after it was held.
    const qint64 limit = maxReplyBytes();
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, limit](qint64 received, qint64 total) {
        if (received > limit || total > limit) {
            reply->setProperty(kTooLargeProperty, true);
            reply->abort();
        }
    });
    // The transfer timeout restarts with every byte, so a server that drips
    // its reply would hold the request for ever without an overall end.
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [reply] {
        if (reply->isRunning())
            reply->abort();
    });
    deadline->start(requestDeadlineMSecs());
    // The session token travels in the body: a redirect may only stay on
    // the service's own origin.
    const QUrl origin = reply->request().url();
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, origin](const QUrl &target) {
        if (sameOrigin(origin, target)) {
            Q_EMIT reply->redirectAllowed();
            return;
        }
        qCWarning(lcHttp).noquote() << "redirect to another origin refused:" << target.scheme() + QLatin1String("://")
                + target.host();
        reply->setProperty(kRedirectRefusedProperty, true);
        reply->abort();
    });
    // A reply without a whole buffer of its own (its length not known, or
    // compressed) is taken over piece by piece as it arrives, a piece per
    // event-loop turn: copied out in one go at the end, a reply of
    // megabytes held the main thread up for a tenth of a second and more.
    auto intake = std::make_shared<Intake>();
    const auto complete = [reply, logUrl, hasContext, guard, completion, intake] {
        if (intake->completed)
            return;
        intake->completed = true;
        const QSNNetworkError error = errorForReply(reply);
        const qint64 elapsed = qh::Clock::instance()->nowMSecs() - reply->property(kStartedProperty).toLongLong();
        // The one line per request the default log keeps: never a body.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        qCInfo(lcHttp).noquote().nospace()
            << (reply->operation() == QNetworkAccessManager::GetOperation ? "GET " : "POST ") << logUrl << ' '
            << (status > 0 ? QString::number(status) : QStringLiteral("-")) << ' '
            << intake->bytes.size() + reply->bytesAvailable() << " bytes " << elapsed << " ms"
            << (error.isError() ? QStringLiteral(" error %1").arg(error.code) : QString());
        // What was decided as the reply ended stays decided while its
        // bytes are made: a wait left after it came does not drop it.
        if ((hasContext && !guard) || !completion
            || (reply->property(kCancelledProperty).toBool()
                && (hasContext || reply->property(kLeftProperty).toBool()))) {
            reply->deleteLater();
            return;
        }
        const QSharedPointer<char> whole = error.isError() ? QSharedPointer<char>() : wholeBuffer(reply);
        QByteArray bytes = error.isError() ? QByteArray() : std::exchange(intake->bytes, QByteArray());
        deliverInTurn(
            reply,
            [hasContext, guard, completion, error](QNetworkReply *ended, const QByteArray &body) {
                if (!hasContext || guard)
                    completion(ended, body, error);
            },
            std::move(bytes), whole, whole ? reply->bytesAvailable() : 0);
    };
    // Takes a piece; what remains waits for the next turn, and the finished
    // reply completes once it is all taken (a failed one at once).
    auto take = std::make_shared<std::function<void()>>();
    *take = [reply, intake, complete, limit, next = std::weak_ptr<std::function<void()>>(take)] {
        if (intake->completed)
            return;
        // A whole buffer is not read: it is handed on as it is.
        if (wholeBuffer(reply)) {
            if (intake->finished)
                complete();
            return;
        }
        if (!intake->finished || reply->error() == QNetworkReply::NoError)
            takePiece(reply, intake->bytes, limit);
        if (reply->bytesAvailable() > 0 && (!intake->finished || reply->error() == QNetworkReply::NoError)) {
            if (!intake->takeQueued) {
                intake->takeQueued = true;
                QMetaObject::invokeMethod(
                    reply,
                    [intake, next] {
                        intake->takeQueued = false;
                        if (const auto again = next.lock())
                            (*again)();
                    },
                    Qt::QueuedConnection);
            }
            return;
        }
        if (intake->finished)
            complete();
    };
    QObject::connect(reply, &QIODevice::readyRead, reply, [take] { (*take)(); });
    QObject::connect(reply, &QNetworkReply::finished, reply, [intake, take] {
        intake->finished = true;
        (*take)();
    });
    return reply;
}

QNetworkRequest makeRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    // A reply of known length up to the limit comes into a buffer of its
    // own, written on Qt's network thread (see wholeBuffer).
    request.setAttribute(QNetworkRequest::MaximumDownloadBufferSizeAttribute,
                         int(std::min<qint64>(maxReplyBytes(), INT_MAX)));
    request.setTransferTimeout(timeoutInterval());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    QSNURLProtocol::offer(request);
    return request;
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

QNetworkReply *send(Method method, const QUrl &url, const QByteArray &body, const QByteArray &contentType,
                    QObject *context, Completion completion)
{
    QNetworkRequest request = makeRequest(url);
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    QNetworkReply *reply = nullptr;
    if (method == Method::Get) {
        reply = manager()->get(request);
    } else if (changesData(url)) {
        request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
        auto *once = new SentOnceBody(body, nullptr);
        reply = manager()->post(request, once);
        once->setParent(reply);
    } else {
        reply = manager()->post(request, body);
    }
    // Queries of a GET may hold the caller's values: log the address only.
    const QString logUrl = url.toString(QUrl::RemoveUserInfo | QUrl::RemoveFragment
                                        | (method == Method::Get ? QUrl::RemoveQuery : QUrl::None));
    attach(reply, logUrl, context, std::move(completion));
    // The manager starts a request on a later turn of the event loop, after
    // whatever the main thread does first: at start-up that is the first
    // paint of a page (10-20 ms), and only then did the request leave.
    // Handed to the network thread now, it travels while the page paints.
    QCoreApplication::sendPostedEvents(reply, QEvent::MetaCall);
    return reply;
}

QNetworkReply *sendMultipart(const QUrl &url, QHttpMultiPart *multipart, QObject *context, Completion completion)
{
    QNetworkReply *reply = manager()->post(makeRequest(url), multipart);
    multipart->setParent(reply);
    return attach(reply, url.toString(QUrl::RemoveUserInfo | QUrl::RemoveFragment), context, std::move(completion));
}

bool networkLooksOffline()
{
    // The system's own view where a backend gives one.
    static const bool loaded = QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    if (loaded) {
        if (QNetworkInformation *info = QNetworkInformation::instance()) {
            switch (info->reachability()) {
            case QNetworkInformation::Reachability::Disconnected:
                return true;
            case QNetworkInformation::Reachability::Unknown:
                break;
            default:
                return false;
            }
        }
    }
    // Otherwise: offline when no interface but the loopback one is up with
    // an address that reaches beyond the link.
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const auto flags = interface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)
            || (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (!ip.isLoopback() && !ip.isLinkLocal())
                return false;
        }
    }
    return true;
}

QString statusText(int status)
{
    switch (status) {
    case 400: return QStringLiteral("请求无效");
    case 401: return QStringLiteral("未获授权");
    case 403: return QStringLiteral("拒绝访问");
    case 404: return QStringLiteral("找不到请求的内容");
    case 408: return QStringLiteral("请求超时");
    case 413: return QStringLiteral("请求的内容过大");
    case 429: return QStringLiteral("请求过于频繁");
    case 500: return QStringLiteral("服务器内部错误");
    case 502: return QStringLiteral("网关错误");
    case 503: return QStringLiteral("服务暂时不可用");
    case 504: return QStringLiteral("网关超时");
    default: break;
    }
    if (status >= 500)
        return QStringLiteral("服务器错误");
    if (status >= 400)
        return QStringLiteral("请求被拒绝");
    return QStringLiteral("服务器的回应无效");
}

namespace {

QSNNetworkError transportError(QNetworkReply *reply)
{
    QSNNetworkError e;
    e.networkError = reply->error();
    const auto fail = [&e](int code, const QString &text) {
        e.code = code;
        e.localizedDescription = text;
        return e;
    };
    if (reply->property(kTooLargeProperty).toBool())
        return fail(QSNErrorCode::DataLengthExceedsMaximum, QStringLiteral("服务器返回的数据过大。"));
    if (reply->property(kRedirectRefusedProperty).toBool())
        return fail(QSNErrorCode::RedirectToNonExistentLocation, QStringLiteral("服务器把请求转到了别处，已拒绝。"));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        const int code = status.toInt();
        e.httpStatus = code;
        if (code >= 200 && code <= 299 && reply->error() == QNetworkReply::NoError)
            return e;
        if (code < 200 || code > 299)
            return fail(QSNErrorCode::BadServerResponse, QStringLiteral("请求失败：%1 (%2)").arg(statusText(code)).arg(code));
    }
    const bool remote = !isLoopbackHost(reply->request().url().host());
    switch (reply->error()) {
    case QNetworkReply::NoError:
        return e;
    case QNetworkReply::OperationCanceledError:
        if (reply->property(kCancelledProperty).toBool())
            return fail(QSNErrorCode::Cancelled, QStringLiteral("已取消"));
        // Nobody cancelled it: the transfer timeout or the deadline ended it.
        return fail(QSNErrorCode::TimedOut, QStringLiteral("请求超时。"));
    case QNetworkReply::TimeoutError:
        return fail(QSNErrorCode::TimedOut, QStringLiteral("请求超时。"));
    case QNetworkReply::ConnectionRefusedError:
        return fail(QSNErrorCode::CannotConnectToHost, QStringLiteral("未能连接到服务器。"));
    case QNetworkReply::HostNotFoundError:
        // Without a network no name resolves: that is the user's network,
        // not the server.
        if (remote && networkLooksOffline())
            return fail(QSNErrorCode::NotConnectedToInternet, QStringLiteral("似乎已断开与互联网的连接。"));
        return fail(QSNErrorCode::CannotFindHost, QStringLiteral("未能找到使用指定主机名的服务器。"));
    case QNetworkReply::RemoteHostClosedError:
    // The connection closed before the answer, and the request could not
    // be sent again (a request that changes data never is).
    case QNetworkReply::ContentReSendError:
        return fail(QSNErrorCode::NetworkConnectionLost, QStringLiteral("网络连接已中断。"));
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return fail(QSNErrorCode::NotConnectedToInternet, QStringLiteral("似乎已断开与互联网的连接。"));
    case QNetworkReply::UnknownNetworkError:
        // No route to the host ("network unreachable") and its kind.
        if (remote && networkLooksOffline())
            return fail(QSNErrorCode::NotConnectedToInternet, QStringLiteral("似乎已断开与互联网的连接。"));
        return fail(QSNErrorCode::CannotConnectToHost, QStringLiteral("未能连接到服务器。"));
    case QNetworkReply::SslHandshakeFailedError:
        return fail(QSNErrorCode::SecureConnectionFailed,
                    QStringLiteral("发生了 SSL 错误，无法建立与该服务器的安全连接。"));
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return fail(QSNErrorCode::HTTPTooManyRedirects, QStringLiteral("重定向次数过多。"));
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        return fail(QSNErrorCode::CannotConnectToHost, QStringLiteral("未能连接到代理服务器。"));
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
        return fail(QSNErrorCode::UnsupportedURL, QStringLiteral("不支持的网址。"));
    default:
        return fail(QSNErrorCode::Unknown, QStringLiteral("发生了未知错误。"));
    }
}

} // namespace

QSNNetworkError errorForReply(QNetworkReply *reply)
{
    QSNNetworkError e = transportError(reply);
    if (!e.isError())
        return e;
    // The service answered (a status it refused with, a reply too large, a
    // redirect away), or the app ended the request itself: no doubt there.
    switch (e.code) {
    case QSNErrorCode::Cancelled:
    case QSNErrorCode::BadServerResponse:
    case QSNErrorCode::DataLengthExceedsMaximum:
    case QSNErrorCode::RedirectToNonExistentLocation:
        return e;
    default:
        break;
    }
    // Any other end of a request that changes data, once its body left for
    // the service, leaves the outcome open: the service may have taken it.
    if (const SentOnceBody *body = sentOnceBody(reply); body && body->taken()) {
        e.outcomeUnknown = true;
        e.localizedDescription = outcomeUnknownText();
    }
    return e;
}

} // namespace QSNHttp
