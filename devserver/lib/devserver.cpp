/*
 * Runs a loopback HTTP server on its own thread that records each request, answers it from
 * SampleService or a per-route override, and can make chosen routes misbehave. Each request enters
 * HttpFront::handleRequest on the server thread, which builds a RecordedRequest and sends /__dev/
 * paths to DevServerPrivate::control and the rest to DevServerPrivate::process. It then acts on
 * the returned Outcome: reply now, reply later, hold, drop, or cut mid-body. DevServerPrivate
 * keeps the log, faults, overrides, port and service behind one mutex shared by the server thread
 * and DevServer's callers. Socket and held-responder work is queued to an anchor object on the
 * server thread, and nothing is served until listen() succeeds.
 */
#include "devserver.h"

#include "formdata.h"
#include "sampleservice.h"
#include "settingsfile.h"

#include <sys/socket.h>
#include <sys/stat.h>

#include <QAbstractHttpServer>
#include <QCoreApplication>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSaveFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#include <optional>

#ifndef QH_DEVSERVER_DATA_DIR
// Used by the parameterless DevServer constructor when the build does not define the directory.
#define QH_DEVSERVER_DATA_DIR "devserver/data"
#endif

namespace qh::dev {

namespace {

// Once the log reaches this size, process() drops the oldest entry before appending, so the log
// never holds more than this many requests.
constexpr qsizetype kMaxLoggedRequests = 20000;

// Gives the name stored in RecordedRequest::method. handleRequest compares it with "POST" when
// deciding whether an untyped body is a form. Unlisted methods become "OTHER".
QString methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return QStringLiteral("GET");
    case QHttpServerRequest::Method::Post: return QStringLiteral("POST");
    case QHttpServerRequest::Method::Put: return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete: return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Head: return QStringLiteral("HEAD");
    case QHttpServerRequest::Method::Options: return QStringLiteral("OPTIONS");
    case QHttpServerRequest::Method::Patch: return QStringLiteral("PATCH");
    default: return QStringLiteral("OTHER");
    }
}

// Used for the query and form of each entry in the /__dev/requests reply.
QJsonObject toJson(const QMap<QString, QString> &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// Header names and values are read as Latin-1. The body itself is left out and only its full size
// is given, as bodySize.
QJsonObject toJson(const RecordedRequest &request)
{
    QJsonObject headers;
    for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it)
        headers.insert(QString::fromLatin1(it.key()), QString::fromLatin1(it.value()));
    return QJsonObject{
        {QStringLiteral("method"), request.method},
        {QStringLiteral("path"), request.path},
        {QStringLiteral("route"), request.route},
        {QStringLiteral("query"), toJson(request.query)},
        {QStringLiteral("form"), toJson(request.form)},
        {QStringLiteral("headers"), headers},
        {QStringLiteral("bodySize"), request.bodySize},
    };
}

// Gives the canonical name that faultKindFromString accepts, echoed back by the /__dev/fault
// reply. The trailing return covers values outside the enum.
QString faultKindName(FaultKind kind)
{
    switch (kind) {
    case FaultKind::None: return QStringLiteral("none");
    case FaultKind::Delay: return QStringLiteral("delay");
    case FaultKind::Http500: return QStringLiteral("http500");
    case FaultKind::NotJson: return QStringLiteral("notjson");
    case FaultKind::ErrorCode: return QStringLiteral("errcode");
    case FaultKind::Stall: return QStringLiteral("stall");
    case FaultKind::Close: return QStringLiteral("close");
    case FaultKind::Reset: return QStringLiteral("reset");
    case FaultKind::Hold: return QStringLiteral("hold");
    case FaultKind::TakeAndClose: return QStringLiteral("takeclose");
    }
    return {};
}

} // namespace

// Trims and lower-cases before matching, so " HANG " gives Stall. Any unknown or empty name,
// "none" included, gives None, which setFault treats as clearing the route.
FaultKind faultKindFromString(const QString &name)
{
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("delay"))
        return FaultKind::Delay;
    if (n == QLatin1String("500") || n == QLatin1String("http500"))
        return FaultKind::Http500;
    if (n == QLatin1String("notjson"))
        return FaultKind::NotJson;
    if (n == QLatin1String("errcode") || n == QLatin1String("code") || n == QLatin1String("errorcode"))
        return FaultKind::ErrorCode;
    if (n == QLatin1String("stall") || n == QLatin1String("hang"))
        return FaultKind::Stall;
    if (n == QLatin1String("close") || n == QLatin1String("refused"))
        return FaultKind::Close;
    if (n == QLatin1String("reset"))
        return FaultKind::Reset;
    if (n == QLatin1String("hold"))
        return FaultKind::Hold;
    if (n == QLatin1String("takeclose"))
        return FaultKind::TakeAndClose;
    return FaultKind::None;
}

// Everything the HTTP thread and the callers share, behind one lock.
class DevServerPrivate
{
public:
    // The service gets the same data directory. Its base URL is set only later, by listen().
    explicit DevServerPrivate(DevServer *q, const QString &dataDir)
        : q(q), service(dataDir), dataDir(dataDir)
    {
    }

    // handleRequest checks dropped, then cutMidBody, then held, then delayMs, so only the first of
    // these that is set takes effect.
    struct Outcome {
        Reply reply;
        int delayMs = 0;
        FaultKind dropped = FaultKind::None; // Stall or Close: no reply at all
        bool cutMidBody = false;             // Reset: half the reply, then a reset
        bool held = false;                   // Hold: the reply waits for a release
    };

    // Logs the request and chooses its Outcome under the mutex.
    Outcome process(const RecordedRequest &request);
    // Handles /__dev/ paths. These are never logged and no fault applies to them.
    Reply control(const RecordedRequest &request);
    // Releases what `route` holds (every route when empty), or only its
    // newest or oldest request, from any thread.
    // `instead`, when given, is sent in place of the replies held.
    enum class Which { All, Newest, Oldest };
    // Returns how many held requests were answered. Called from another thread, it blocks until
    // the server thread has done the work.
    int release(const QString &route, Which which = Which::All, const std::optional<Reply> &instead = {});

    DevServer *q;
    // Mutable so that const accessors such as port() and requests() can lock it.
    mutable QMutex mutex;
    SampleService service;
    QString dataDir;
    // Oldest first, bounded by kMaxLoggedRequests.
    QList<RecordedRequest> log;
    // Keyed by route. A missing route gets a default Fault from value(), whose kind is None.
    QHash<QString, Fault> faults;
    // Reply bodies set by setReply. They are consulted only when the route's fault lets the
    // request reach the service.
    QHash<QString, QByteArray> overrides;
    // Zero until listen() succeeds.
    quint16 port = 0;
    QThread thread;
    QObject *anchor = nullptr;           // lives on `thread`; work is queued to it
    QAbstractHttpServer *http = nullptr; // lives on `thread`
};

// The HTTP front; lives on the server thread.
class HttpFront : public QAbstractHttpServer
{
public:
    // `d` is not owned. DevServer's destructor deletes this front before the private data is
    // destroyed.
    explicit HttpFront(DevServerPrivate *d) : d(d) { }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        RecordedRequest rec;
        rec.method = methodName(request.method());
        const QUrl url = request.url();
        rec.path = url.path();
        const QUrlQuery query(url);
        for (const auto &item : query.queryItems(QUrl::FullyDecoded))
            rec.query.insert(item.first, item.second);
        for (const auto &header : request.headers())
            rec.headers.insert(header.first.toLower(), header.second);
        rec.body = request.body();
        // Only the copy used for the check is lower-cased. parseMultipart gets the header as sent,
        // so its boundary keeps its case.
        const QByteArray type = rec.headers.value("content-type").toLower();
        // A POST with no Content-Type is still read as URL-encoded. Other methods without a type
        // get no form.
        if (type.startsWith("multipart/form-data"))
            rec.form = parseMultipart(rec.body, rec.headers.value("content-type"));
        else if (type.startsWith("application/x-www-form-urlencoded")
                 || (type.isEmpty() && rec.method == QLatin1String("POST")))
            rec.form = parseUrlEncoded(rec.body);
        rec.bodySize = rec.body.size();
        // Computed after the query is filled, because routeOf reads its "m" and "a" items.
        rec.route = routeOf(rec);

        QHttpServerResponder responder = makeResponder(request, socket);
        // Control requests are answered at once: no log entry, no requestReceived, no fault.
        if (rec.path.startsWith(QLatin1String("/__dev/"))) {
            send(responder, d->control(rec));
            return true;
        }

        // process() logs before deciding, so dropped, held and reset requests all appear in the
        // log and raise the signal.
        const DevServerPrivate::Outcome outcome = d->process(rec);
        // Emitted on the server thread. Receivers on other threads get it queued, by Qt's default
        // connection type.
        Q_EMIT d->q->requestReceived(rec.route);
        if (outcome.dropped != FaultKind::None) {
            drop(std::move(responder), socket, outcome.dropped);
            return true;
        }
        if (outcome.cutMidBody) {
            sendHalfThenReset(std::move(responder), socket, outcome.reply);
            return true;
        }
        if (outcome.held) {
            // The reply was computed in process(), so the service has already acted on the
            // request. Release only sends what was decided then.
            m_held.append({rec.route, std::make_shared<QHttpServerResponder>(std::move(responder)), socket,
                           outcome.reply});
            return true;
        }
        // Zero or a negative delay replies at once.
        if (outcome.delayMs <= 0) {
            send(responder, outcome.reply);
            return true;
        }
        // Answer later from this thread's loop; the connection's other
        // requests and every other connection go on meanwhile.
        auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
        // The QPointer turns null if the socket is deleted before the delay ends.
        QPointer<QTcpSocket> alive(socket);
        // The timer's context is this front, so deleting the front cancels replies still waiting.
        QTimer::singleShot(outcome.delayMs, this, [held, alive, reply = outcome.reply]() {
            if (alive && alive->state() == QAbstractSocket::ConnectedState)
                send(*held, reply);
        });
        return true;
    }

    // handleRequest returns true on every path, so the server has no unhandled request to pass
    // here.
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override { }

public:
    // On the server thread. Held responders that are never released go with
    // this object, before the connections they answer on.
    int release(const QString &route, DevServerPrivate::Which which, const std::optional<Reply> &instead)
    {
        // m_held is in arrival order, so Newest scans from the end. Only the first match is
        // answered and removed (returning 1); no match returns 0.
        if (which == DevServerPrivate::Which::Newest) {
            for (qsizetype i = m_held.size() - 1; i >= 0; --i) {
                if (m_held.at(i).route == route) {
                    answer(m_held.takeAt(i), instead);
                    return 1;
                }
            }
            return 0;
        }
        // Oldest scans from the front and otherwise works like Newest.
        if (which == DevServerPrivate::Which::Oldest) {
            for (qsizetype i = 0; i < m_held.size(); ++i) {
                if (m_held.at(i).route == route) {
                    answer(m_held.takeAt(i), instead);
                    return 1;
                }
            }
            return 0;
        }
        // With an empty route every held request is answered, otherwise only that route's, in
        // arrival order. For example, held [A, B, A] released for A answers the first and third,
        // leaves [B] and returns 2.
        int released = 0;
        for (auto it = m_held.begin(); it != m_held.end();) {
            if (!route.isEmpty() && it->route != route) {
                ++it;
                continue;
            }
            answer(*it, instead);
            // erase() returns the next entry, so the loop goes on without skipping one.
            it = m_held.erase(it);
            ++released;
        }
        return released;
    }

private:
    // The responder is shared so that copies of an entry made by QList refer to the same one. The
    // reply is the one computed when the request arrived.
    struct Held {
        QString route;
        std::shared_ptr<QHttpServerResponder> responder;
        QPointer<QTcpSocket> socket;
        Reply reply;
    };

    // `instead` replaces the stored reply only when given. A socket that is gone or disconnected
    // gets nothing, yet the caller still counts the request as released.
    static void answer(const Held &held, const std::optional<Reply> &instead)
    {
        if (held.socket && held.socket->state() == QAbstractSocket::ConnectedState)
            send(*held.responder, instead ? *instead : held.reply);
    }

    // No answer. A stalled request keeps its connection open until the
    // client leaves; a closed one loses it once the server has returned
    // from this request (closing it inside the handler would pull the
    // socket from under the server's own parser).
    void drop(QHttpServerResponder &&responder, QTcpSocket *socket, FaultKind kind)
    {
        // Moving the responder into a shared pointer lets it outlive this call, through the
        // lambdas below.
        auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
        QPointer<QTcpSocket> alive(socket);
        if (kind == FaultKind::Stall) {
            // The connection's lambda owns the responder, so the request stays open and
            // unanswered. Only the client's own deadline or disconnect ends it.
            connect(socket, &QAbstractSocket::disconnected, this, [held]() { });
            return;
        }
        // For Close, the abort runs on a later loop pass, after handleRequest has returned. The
        // QPointer skips a socket deleted in between.
        QMetaObject::invokeMethod(
            this,
            [held, alive]() {
                if (alive)
                    alive->abort();
            },
            Qt::QueuedConnection);
    }

    // The reply's status line and headers with its whole length, then the
    // first half of its body, then a reset (RST, not an orderly close): the
    // client has a status and part of a body and must still fail.
    void sendHalfThenReset(QHttpServerResponder &&responder, QTcpSocket *socket, const Reply &reply)
    {
        // writeHead announces the whole body's length. A body of 1001 bytes is announced as 1001,
        // but only 500 go out (1001 / 2 in integer division).
        writeHead(responder, reply);
        responder.writeBody(reply.body.left(reply.body.size() / 2));
        auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
        QPointer<QTcpSocket> alive(socket);
        // Reset once what was written has left (abort() drops what is still
        // buffered), and after the server has returned from this request.
        auto done = std::make_shared<bool>(false);
        // `done` makes the reset happen once, though both the queued call and each bytesWritten
        // may run this. While bytes are still buffered it returns early, and a later bytesWritten
        // tries again.
        auto resetWhenSent = [held, alive, done]() {
            if (*done || !alive || alive->bytesToWrite() > 0)
                return;
            *done = true;
            // SO_LINGER enabled with a zero timeout makes the following close send a reset instead
            // of an orderly shutdown.
            const ::linger now{1, 0};
            ::setsockopt(int(alive->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
            alive->abort();
        };
        // Queued, so that even a bytesWritten fired during flush() is handled after handleRequest
        // returns.
        connect(socket, &QIODevice::bytesWritten, this, resetWhenSent, Qt::QueuedConnection);
        // Pushes the buffered head and half-body to the socket now, so that bytesWritten follows.
        socket->flush();
        // Makes the first check even when no bytesWritten ever arrives, for example when nothing
        // remains buffered.
        QMetaObject::invokeMethod(this, resetWhenSent, Qt::QueuedConnection);
    }

    // For /friends.php, /msg.php or /app.php with a non-empty "m", the route is m plus "&a=" plus
    // a, so /friends.php?m=Discover&a=index gives "Discover&a=index"; a missing "a" leaves the
    // route ending in "&a=". Every other request's route is its path.
    static QString routeOf(const RecordedRequest &rec)
    {
        const QString module = rec.query.value(QStringLiteral("m"));
        if ((rec.path == QLatin1String("/friends.php") || rec.path == QLatin1String("/msg.php")
             || rec.path == QLatin1String("/app.php"))
            && !module.isEmpty()) {
            return module + QStringLiteral("&a=") + rec.query.value(QStringLiteral("a"));
        }
        return rec.path;
    }

    // Without extra headers the one-call write is used. Otherwise head and body go separately so
    // the extra headers are included. Both paths add Cache-Control: no-store.
    static void send(QHttpServerResponder &responder, const Reply &reply)
    {
        const auto status = static_cast<QHttpServerResponder::StatusCode>(reply.status);
        if (reply.headers.isEmpty()) {
            responder.write(reply.body, {{"Content-Type", reply.contentType}, {"Cache-Control", "no-store"}}, status);
            return;
        }
        writeHead(responder, reply);
        responder.writeBody(reply.body);
    }

    // Status line and headers, the length of the whole body among them.
    static void writeHead(QHttpServerResponder &responder, const Reply &reply)
    {
        responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
        responder.writeHeader("Content-Type", reply.contentType);
        responder.writeHeader("Cache-Control", "no-store");
        // Always the whole body's size, even when sendHalfThenReset writes only part of it.
        responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
        for (const auto &header : reply.headers)
            responder.writeHeader(header.first, header.second);
    }

    DevServerPrivate *d;
    // Touched only on the server thread, so it needs no lock.
    QList<Held> m_held;
};

namespace {
// Used both by the Http500 fault and by failHeld.
Reply http500Reply()
{
    Reply reply;
    reply.status = 500;
    reply.contentType = "text/html; charset=utf-8";
    reply.body = QStringLiteral("<html><body><h1>500 服务器内部错误</h1></body></html>").toUtf8();
    return reply;
}
} // namespace

int DevServerPrivate::release(const QString &route, Which which, const std::optional<Reply> &instead)
{
    // `http` is null until listen() succeeds. Nothing can be held before then, so the result is 0.
    auto *front = static_cast<HttpFront *>(http);
    if (!front)
        return 0;
    // On the server thread (from a /__dev/ request, through setFault or reset) the work runs
    // directly, because a blocking queued call to one's own thread would deadlock.
    if (QThread::currentThread() == &thread)
        return front->release(route, which, instead);
    int released = 0;
    // Elsewhere the caller waits while the server thread does the work, which is why the lambda
    // can capture locals by reference. Callers unlock the mutex first, because process() locks it
    // on that thread.
    QMetaObject::invokeMethod(
        anchor, [&]() { released = front->release(route, which, instead); }, Qt::BlockingQueuedConnection);
    return released;
}

DevServerPrivate::Outcome DevServerPrivate::process(const RecordedRequest &request)
{
    // The lock covers the service call too, so the service's state is changed by one request at a
    // time.
    QMutexLocker lock(&mutex);
    // A long session with the app must not grow without bound.
    if (log.size() >= kMaxLoggedRequests)
        log.removeFirst();
    // The log keeps a bounded part of each body and field; the reply is
    // made from the whole request.
    RecordedRequest logged = request;
    // Only the logged copy is cut. The reply below is made from `request`.
    if (logged.body.size() > kMaxRecordedBody)
        logged.body.truncate(kMaxRecordedBody);
    // Names are capped as well as values: a body with no "=" is one
    // field name as long as the body.
    const auto capped = [](const QMap<QString, QString> &fields) {
        QMap<QString, QString> out;
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            out.insert(it.key().left(kMaxRecordedName), it.value().left(kMaxRecordedBody));
        return out;
    };
    logged.form = capped(logged.form);
    logged.query = capped(logged.query);
    log.append(logged);
    // The envelope shapes the ErrorCode reply.
    const Envelope envelope = envelopeOf(request.path);
    const Fault fault = faults.value(request.route);
    Outcome out;
    switch (fault.kind) {
    case FaultKind::Http500:
        out.reply = http500Reply();
        return out;
    case FaultKind::NotJson:
        out.reply.contentType = "text/html; charset=utf-8";
        out.reply.body = QStringLiteral("<html><body>系统维护中,请稍后访问</body></html>").toUtf8();
        return out;
    case FaultKind::ErrorCode:
        // A route whose envelope is Plain gets its error code in the Content envelope.
        out.reply = SampleService::failure(envelope == Envelope::Plain ? Envelope::Content : envelope,
                                           fault.code,
                                           fault.message.isEmpty() ? QStringLiteral("服务器繁忙,请稍后再试")
                                                                   : fault.message);
        return out;
    case FaultKind::Stall:
    case FaultKind::Close:
        out.dropped = fault.kind;
        return out;
    // Reset, Delay and Hold break out rather than return, so the normal reply (or override) is
    // still computed for them.
    case FaultKind::Reset:
        out.cutMidBody = true;
        break;
    case FaultKind::Delay:
        out.delayMs = fault.delayMs;
        break;
    case FaultKind::Hold:
        out.held = true;
        break;
    case FaultKind::TakeAndClose:
        // The service acts on the request and its state changes, but the reply is discarded and
        // the connection is dropped as for Close. Overrides are not consulted.
        service.handle(request);
        out.dropped = FaultKind::Close;
        return out;
    case FaultKind::None:
        break;
    }
    // An override replaces only the body and skips the service, so the request changes no service
    // state.
    if (overrides.contains(request.route)) {
        out.reply.body = overrides.value(request.route);
        return out;
    }
    out.reply = service.handle(request);
    return out;
}

Reply DevServerPrivate::control(const RecordedRequest &request)
{
    // `what` is the rest of the path after "/__dev/".
    const QString what = request.path.mid(int(qstrlen("/__dev/")));
    // A form field wins over a query item of the same name.
    auto field = [&request](const QString &key) {
        return request.form.contains(key) ? request.form.value(key) : request.query.value(key);
    };
    // An empty or missing route lists every logged request.
    if (what == QLatin1String("requests")) {
        QMutexLocker lock(&mutex);
        QJsonArray list;
        const QString only = field(QStringLiteral("route"));
        for (const RecordedRequest &rec : std::as_const(log)) {
            if (only.isEmpty() || rec.route == only)
                list.append(toJson(rec));
        }
        Reply reply;
        reply.body = QJsonDocument(list).toJson(QJsonDocument::Compact);
        return reply;
    }
    // The lookup runs under the lock and the reply is built after. A null state gives 404 in both
    // the status line and the envelope.
    if (what == QLatin1String("state")) {
        QJsonValue state;
        {
            QMutexLocker lock(&mutex);
            state = service.userState(field(QStringLiteral("user")));
        }
        if (state.isNull()) {
            Reply reply = SampleService::failure(Envelope::Content, 404, QStringLiteral("没有这个用户"));
            reply.status = 404;
            return reply;
        }
        return SampleService::content(state);
    }
    if (what == QLatin1String("fault")) {
        const QString route = field(QStringLiteral("route"));
        if (route.isEmpty())
            return SampleService::failure(Envelope::Content, 400, QStringLiteral("缺少 route"));
        Fault fault;
        // An unknown kind gives None, which clears the route's fault. A missing or non-numeric
        // delayMs becomes 0.
        fault.kind = faultKindFromString(field(QStringLiteral("kind")));
        fault.delayMs = field(QStringLiteral("delayMs")).toInt();
        // The code is taken only when given, otherwise Fault's default of 1 stays.
        if (request.form.contains(QStringLiteral("code")) || request.query.contains(QStringLiteral("code")))
            fault.code = field(QStringLiteral("code")).toInt();
        fault.message = field(QStringLiteral("message"));
        // Going through setFault means lifting a hold also releases its requests. Here that runs
        // directly, since this is the server thread.
        q->setFault(route, fault);
        return SampleService::content(QJsonObject{{QStringLiteral("route"), route},
                                                  {QStringLiteral("kind"), faultKindName(fault.kind)}});
    }
    if (what == QLatin1String("reset")) {
        // As with setFault, everything held is released.
        q->reset();
        return SampleService::content(QJsonValue::Null);
    }
    Reply reply = SampleService::failure(Envelope::Content, 404, QStringLiteral("没有这个调试接口"));
    reply.status = 404;
    return reply;
}

DevServer::DevServer(QObject *parent) : DevServer(QStringLiteral(QH_DEVSERVER_DATA_DIR), parent) { }

DevServer::DevServer(const QString &dataDir, QObject *parent)
    : QObject(parent), d(std::make_unique<DevServerPrivate>(this, dataDir))
{
    // Names the thread, as seen in debuggers.
    d->thread.setObjectName(QStringLiteral("devserver"));
    // The anchor has no parent so it can be moved to the thread. It is deleted by deleteLater once
    // the thread finishes.
    d->anchor = new QObject;
    d->anchor->moveToThread(&d->thread);
    connect(&d->thread, &QThread::finished, d->anchor, &QObject::deleteLater);
    // Started at once, so that listen() can queue work to the anchor.
    d->thread.start();
}

DevServer::~DevServer()
{
    if (d->http) {
        QAbstractHttpServer *http = d->http;
        // Deleted on its own thread, while that thread still runs. The held responders go with it.
        QMetaObject::invokeMethod(d->anchor, [http]() { delete http; }, Qt::BlockingQueuedConnection);
        d->http = nullptr;
    }
    d->thread.quit();
    d->thread.wait();
}

bool DevServer::listen(quint16 port)
{
    // Once a front exists, a second call does not listen again.
    if (d->http)
        return d->port != 0;
    quint16 taken = 0;
    DevServerPrivate *priv = d.get();
    // Create the front on the server thread so its sockets live there.
    QMetaObject::invokeMethod(
        d->anchor,
        [priv, port, &taken]() {
            // Created on the server thread so its sockets live there. listen() returns the bound
            // port, or 0 on failure, in which case the front is deleted.
            auto *front = new HttpFront(priv);
            taken = front->listen(QHostAddress::LocalHost, port);
            if (taken == 0) {
                delete front;
                return;
            }
            // Written while the caller blocks, so the caller sees it after invokeMethod returns.
            priv->http = front;
        },
        Qt::BlockingQueuedConnection);
    if (taken == 0)
        return false;
    // Port and base URL are set under the lock because the accessors read them from any thread.
    QMutexLocker lock(&d->mutex);
    d->port = taken;
    d->service.setBaseUrl(QStringLiteral("http://127.0.0.1:%1").arg(taken));
    return true;
}

quint16 DevServer::port() const
{
    QMutexLocker lock(&d->mutex);
    return d->port;
}

QString DevServer::baseUrl() const
{
    // Before a successful listen() this reads ":0/".
    return QStringLiteral("http://127.0.0.1:%1/").arg(port());
}

QString DevServer::dataDir() const
{
    return d->dataDir;
}

QString DevServer::settingsIni() const
{
    // Built from the current port, then the service adds its own settings.
    return d->service.withPaySettings(makeSettingsIni(port()));
}

bool DevServer::writeSettings(const QString &file) const
{
    // The settings hold the partner secrets: owner-only from the first byte.
    QSaveFile out(file);
    // QSaveFile writes a temporary file and renames it on commit, so readers never see half.
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // Mode 0600 is set before any byte is written. On failure nothing is committed, and QSaveFile
    // discards the temporary file when destroyed.
    if (::fchmod(out.handle(), S_IRUSR | S_IWUSR) != 0)
        return false;
    out.write(settingsIni().toUtf8());
    return out.commit();
}

QList<RecordedRequest> DevServer::requests() const
{
    QMutexLocker lock(&d->mutex);
    // Returns a copy, so the caller can use it after the lock is released.
    return d->log;
}

QList<RecordedRequest> DevServer::requests(const QString &route) const
{
    QMutexLocker lock(&d->mutex);
    QList<RecordedRequest> found;
    for (const RecordedRequest &rec : std::as_const(d->log)) {
        if (rec.route == route)
            found.append(rec);
    }
    return found;
}

std::optional<RecordedRequest> DevServer::lastRequest(const QString &route) const
{
    QMutexLocker lock(&d->mutex);
    // Searches newest first.
    for (auto it = d->log.crbegin(); it != d->log.crend(); ++it) {
        if (it->route == route)
            return *it;
    }
    return std::nullopt;
}

void DevServer::clearRequests()
{
    QMutexLocker lock(&d->mutex);
    d->log.clear();
}

void DevServer::setFault(const QString &route, const Fault &fault)
{
    QMutexLocker lock(&d->mutex);
    // Read before the change, to know whether a hold is being lifted.
    const bool wasHeld = d->faults.value(route).kind == FaultKind::Hold;
    // Kind None removes the entry. Setting Hold again on a held route keeps its held requests
    // waiting.
    if (fault.kind == FaultKind::None)
        d->faults.remove(route);
    else
        d->faults.insert(route, fault);
    lock.unlock();
    // Unlocked: the server thread takes the lock for each request it records.
    if (wasHeld && fault.kind != FaultKind::Hold)
        d->release(route);
}

void DevServer::clearFaults()
{
    QMutexLocker lock(&d->mutex);
    d->faults.clear();
    lock.unlock();
    // An empty route releases every route's held requests.
    d->release({});
}

int DevServer::releaseHeld(const QString &route)
{
    // Unlike DevServerPrivate::release, an empty route here means nothing, not every route.
    return route.isEmpty() ? 0 : d->release(route);
}

bool DevServer::releaseNewestHeld(const QString &route)
{
    // True only when exactly one request was answered.
    return !route.isEmpty() && d->release(route, DevServerPrivate::Which::Newest) == 1;
}

bool DevServer::releaseOldestHeld(const QString &route)
{
    return !route.isEmpty() && d->release(route, DevServerPrivate::Which::Oldest) == 1;
}

int DevServer::failHeld(const QString &route)
{
    // Every held request on the route gets http500Reply instead of its own reply.
    return route.isEmpty() ? 0 : d->release(route, DevServerPrivate::Which::All, http500Reply());
}

void DevServer::setReply(const QString &route, const QByteArray &json)
{
    QMutexLocker lock(&d->mutex);
    // Takes effect from the next request on the route, unless a fault stops that request first.
    d->overrides.insert(route, json);
}

bool DevServer::keepAccountsIn(const QString &file, QString *why)
{
    QMutexLocker lock(&d->mutex);
    // Locked because the server thread uses the same service.
    return d->service.keepAccountsIn(file, why);
}

void DevServer::setRtmpBase(const QString &base)
{
    QMutexLocker lock(&d->mutex);
    d->service.setRtmpBase(base);
}

void DevServer::reset()
{
    QMutexLocker lock(&d->mutex);
    d->faults.clear();
    d->overrides.clear();
    d->log.clear();
    d->service.reset();
    lock.unlock();
    // Released after unlocking, since the release waits on the server thread, which takes the
    // mutex in process().
    d->release({});
}

} // namespace qh::dev
