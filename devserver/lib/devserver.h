#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace qh::dev {

// One request as the server received it.
struct RecordedRequest {
    QString method;                       // "POST", "GET"
    QString path;                         // "/friends.php", "/api/home/login"
    // "Discover&a=index" (content, module&a=action), "SingleChat&a=send"
    // (messages), "Feedback&a=receive" (app.php), "/api/home/login"
    // (account), "/static/..." and any other path as it stands.
    QString route;
    QMap<QString, QString> query;         // URL query items
    QMap<QString, QString> form;          // form-encoded body fields and multipart text fields
    QMap<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;                      // in the log: the first kMaxRecordedBody bytes
    qsizetype bodySize = 0;               // the whole body's size
};

// The request log keeps this much of each body and of each form field
// (the reply is made from the whole request).
inline constexpr qsizetype kMaxRecordedBody = 64 * 1024;
// ... and this much of each field's name (in the body or the query).
inline constexpr qsizetype kMaxRecordedName = 1024;

// Stall: the request is taken and never answered while the client waits,
// so only the client's own deadline ends it. Close: the connection is
// dropped without an answer, as a crashed or restarting server does (the
// per-route form of a refused connection). Reset: the status line and the
// headers of the normal reply go out with its whole Content-Length, then
// half its body, then the connection is reset (a server or proxy that dies
// while it sends). Hold: the request is taken, recorded and acted on at
// once, and its normal reply waits until the test releases the route
// (DevServer::releaseHeld), so "while the request is out" lasts exactly as
// long as the test needs, however loaded the machine. TakeAndClose: the
// request is taken, recorded and acted on, then its connection is dropped
// without an answer (a server that went after it did the work), so the
// client cannot know whether it was done.
enum class FaultKind { None, Delay, Http500, NotJson, ErrorCode, Stall, Close, Reset, Hold, TakeAndClose };

// How a route misbehaves until cleared. `code` and `message` are used by
// ErrorCode (the envelope's "errcode"/"code"); an empty message gives a
// generic Chinese text.
struct Fault {
    Fault() = default;
    // Not explicit: callers write `{FaultKind::Delay, 700}`.
    Fault(FaultKind kind, int delayMs = 0, int code = 1, QString message = {})
        : kind(kind), delayMs(delayMs), code(code), message(std::move(message))
    {
    }

    FaultKind kind = FaultKind::None;
    int delayMs = 0;
    int code = 1;
    QString message;

    static Fault delay(int ms) { return {FaultKind::Delay, ms, 1, {}}; }
    static Fault http500() { return {FaultKind::Http500, 0, 1, {}}; }
    static Fault notJson() { return {FaultKind::NotJson, 0, 1, {}}; }
    static Fault errorCode(int code, const QString &message = {}) { return {FaultKind::ErrorCode, 0, code, message}; }
    static Fault stall() { return {FaultKind::Stall, 0, 1, {}}; }
    static Fault close() { return {FaultKind::Close, 0, 1, {}}; }
    static Fault reset() { return {FaultKind::Reset, 0, 1, {}}; }
    static Fault hold() { return {FaultKind::Hold, 0, 1, {}}; }
    static Fault takeAndClose() { return {FaultKind::TakeAndClose, 0, 1, {}}; }
};

class DevServerPrivate;

// The development server on 127.0.0.1. HTTP runs on a thread of its own, so
// a delayed reply never holds up the caller's event loop; every public
// method may be called from any thread.
class DevServer : public QObject
{
    Q_OBJECT
public:
    // Sample data from `dataDir`, or the source tree's devserver/data.
    explicit DevServer(QObject *parent = nullptr);
    explicit DevServer(const QString &dataDir, QObject *parent = nullptr);
    ~DevServer() override;

    bool listen(quint16 port = 0); // 0 = any free port
    [[nodiscard]] quint16 port() const;
    [[nodiscard]] QString baseUrl() const;     // "http://127.0.0.1:PORT/"
    [[nodiscard]] QString dataDir() const;

    // INI text for `qinghe --config`: the shipped settings with every service
    // address pointing at this server.
    [[nodiscard]] QString settingsIni() const;
    // Writes settingsIni() to `file` in one step (readers never see half).
    bool writeSettings(const QString &file) const;

    [[nodiscard]] QList<RecordedRequest> requests() const;
    [[nodiscard]] QList<RecordedRequest> requests(const QString &route) const;
    [[nodiscard]] std::optional<RecordedRequest> lastRequest(const QString &route) const;
    void clearRequests();

    // Lifting a route's hold (another fault, none, clearFaults(), reset())
    // sends what it held, as releaseHeld() does.
    void setFault(const QString &route, const Fault &fault);
    void clearFaults();
    // Sends every request held on `route` the reply it would have had, in
    // the order they came, and returns how many were held (a client that
    // has gone meanwhile gets nothing). The route stays held for the
    // requests after. When this returns, the replies have been written.
    int releaseHeld(const QString &route);
    // Sends only the newest request held on `route` its reply and keeps the
    // older ones held, so a later request's answer overtakes an earlier
    // one's; false when the route held nothing.
    bool releaseNewestHeld(const QString &route);
    // Sends only the oldest request held on `route` its reply, as a route
    // that answers each request a while after it came; false when the
    // route held nothing.
    bool releaseOldestHeld(const QString &route);
    // Answers every request held on `route` with HTTP 500 instead, as a
    // route that fails after it took the request, and returns how many were
    // held. The route stays held for the requests after.
    int failHeld(const QString &route);
    // Replaces a route's reply body (status 200) until reset().
    void setReply(const QString &route, const QByteArray &json);
    // The RTMP server live channels push to ("rtmp://127.0.0.1:PORT/live").
    void setRtmpBase(const QString &base);
    // Keeps the logins and the accounts made while it runs in `file` (JSON,
    // owner-only), with what their users did (follows, favourites, reading
    // history, comments and likes, private messages and blocks, the tab
    // badges seen, avatars), and starts from what an earlier run left
    // there, so that a later run goes on where this one ends. One server
    // at a time keeps a file. False (and nothing kept; `why` says why)
    // when an existing file cannot be read or another server keeps it.
    bool keepAccountsIn(const QString &file, QString *why = nullptr);
    // Forgets logins, follows, favourites, comments, messages, faults,
    // overrides and the request log.
    void reset();

Q_SIGNALS:
    // Emitted (from the server thread) after each request is recorded.
    void requestReceived(const QString &route);

private:
    std::unique_ptr<DevServerPrivate> d;
};

// Parses "fault kind" names used over HTTP: "delay", "500"/"http500",
// "notjson", "errcode"/"code", "stall"/"hang", "close"/"refused", "reset",
// "hold", "takeclose", "none".
FaultKind faultKindFromString(const QString &name);

} // namespace qh::dev
