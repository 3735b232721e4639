#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QString>
#include <QVariantMap>

#include <functional>

class QHttpMultiPart;
class QNetworkAccessManager;
class QNetworkRequest;

// A failed request as the request layer reports it: the platform's error
// code (-1001 timed out, -1004 cannot connect, -1009 offline, -1011 bad
// HTTP status, ...) and a readable description.
struct QSNNetworkError
{
    int code = 0;
    QString localizedDescription;
    int httpStatus = 0; // for -1011
    QNetworkReply::NetworkError networkError = QNetworkReply::NoError;
    // A request that changes data went out whole or in part, and no answer
    // came back that could be read: the service may have acted on it.
    bool outcomeUnknown = false;

    [[nodiscard]] bool isError() const { return code != 0; }
};

namespace QSNErrorCode {
inline constexpr int Cancelled = -999;
inline constexpr int UnsupportedURL = -1002;
inline constexpr int TimedOut = -1001;
inline constexpr int CannotFindHost = -1003;
inline constexpr int CannotConnectToHost = -1004;
inline constexpr int NetworkConnectionLost = -1005;
inline constexpr int HTTPTooManyRedirects = -1007;
inline constexpr int NotConnectedToInternet = -1009;
inline constexpr int RedirectToNonExistentLocation = -1010;
inline constexpr int BadServerResponse = -1011;
inline constexpr int FileDoesNotExist = -1100;
inline constexpr int DataLengthExceedsMaximum = -1103;
inline constexpr int SecureConnectionFailed = -1200;
inline constexpr int Unknown = -1;
} // namespace QSNErrorCode

// Transport shared by the request classes: form encoding, sending and the
// one mapping from transport failures to error codes.
namespace QSNHttp {

// "application/x-www-form-urlencoded" body: keys sorted, nested
// dictionaries as "key[sub]=", lists as "key[]=", JSON null as a bare key.
[[nodiscard]] QByteArray formEncode(const QVariantMap &parameters);
// The same flattening as (key, value) pairs, for multipart bodies.
[[nodiscard]] QList<QPair<QString, QVariant>> formPairs(const QVariantMap &parameters);

// Whether a request to `url` changes what a service keeps (a follow, a
// favourite, a comment or like, a block, a message, feedback, an account
// or its password or number, a broadcast started or stopped, a web login
// or check-in by QR code). The transport never sends such a request a
// second time on its own.
[[nodiscard]] bool changesData(const QUrl &url);
// The user text for a request that changes data whose outcome cannot be
// known.
[[nodiscard]] QString outcomeUnknownText();

// The manager every request goes through (main thread).
QNetworkAccessManager *manager();

// Transfer timeout of every request in milliseconds (60 s unless a test
// shortens it).
[[nodiscard]] int timeoutInterval();
void setTimeoutInterval(int msecs);

// Largest reply body a service request takes (setting
// "service/maxReplyBytes", 16 MB unless set); a longer reply fails.
[[nodiscard]] qint64 maxReplyBytes();
// Overall time a service request may take, however the bytes trickle in
// (setting "service/requestDeadline" in seconds, 120 unless set; read as
// at least 1 s and at most a day).
[[nodiscard]] int requestDeadlineMSecs();
// Scheme, host and port equal (default ports filled in).
[[nodiscard]] bool sameOrigin(const QUrl &a, const QUrl &b);
// Whether this machine has no network beyond the loopback interface.
[[nodiscard]] bool networkLooksOffline();
// A Chinese text for an HTTP status outside 200 to 299.
[[nodiscard]] QString statusText(int status);

enum class Method { Get, Post };

// Completion of one request: bytes on success, or the error.
using Completion = std::function<void(QNetworkReply *reply, const QByteArray &bytes, const QSNNetworkError &error)>;

// Sends a request with the given body (form or multipart already built).
// `context` (may be null) ends the request early when it is destroyed:
// the completion is then not called. A POST to a URL that changesData()
// is sent once: Qt's network layer sends a request again by itself when
// its connection closes before the answer, and such a one is refused that
// and fails with outcomeUnknown.
QNetworkReply *send(Method method, const QUrl &url, const QByteArray &body, const QByteArray &contentType,
                    QObject *context, Completion completion);

// A part's name or file name for its Content-Disposition header, quotes
// escaped as "%22" so that a name cannot end the quoted text early.
[[nodiscard]] QString dispositionName(QString name);
// A new multipart form holding one text part per formPairs() entry (null
// values as empty parts); the caller appends its file part and sends it.
[[nodiscard]] QHttpMultiPart *formMultipart(const QVariantMap &parameters);

// Sends a multipart body (the reply owns the multipart). Qt's network
// layer may send it again by itself when its connection closes before the
// answer: a request that changes data goes as multipartForm() through
// send() instead.
QNetworkReply *sendMultipart(const QUrl &url, class QHttpMultiPart *multipart, QObject *context,
                             Completion completion);

// A file of a multipart form.
struct FilePart
{
    QString name;     // the form field
    QString fileName;
    QString type;     // its content type
    QByteArray bytes;
};
// The multipart form of formMultipart()'s text parts and `file`, as one
// body for send(): its bytes and its content type (with the boundary).
[[nodiscard]] std::pair<QByteArray, QByteArray> multipartForm(const QVariantMap &parameters, const FilePart &file);

// The error of a finished reply; a code of 0 for none.
[[nodiscard]] QSNNetworkError errorForReply(QNetworkReply *reply);

} // namespace QSNHttp
