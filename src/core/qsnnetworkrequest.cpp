/*
 * Adds this app's layer on top of the shared QSNHttp transport. It merges the default parameters
 * (platform, version, current token) into form posts, counts posts to data-changing URLs in
 * QSNUpdateDatas, and wraps token-carrying posts with QSNSessionRefusal::watched. Each completion
 * goes through finish(), which calls either the success block or the failure block. The same class
 * also builds the certificate-pinning policy and checks reachability, both blocking and
 * asynchronously. m_operation keeps only the reply of the most recent request.
 */
#include "qsnnetworkrequest.h"

#include "appuserinformation.h"
#include "cryptokit.h"
#include "qsnfollowrequest.h"
#include "qsnsessionrefusal.h"
#include "qsnupdatedatas.h"

#include "platform/base/appconfig.h"
#include "platform/base/logging.h"

#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QThread>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QMimeDatabase>
#include <QNetworkRequest>
#include <QSslCertificate>

#include <memory>
#include <vector>

namespace {

// Substrings of the URLs whose requests change follow, favourite or login
// state; each hit is one step of the refresh generation.
const QStringList &dataChangeMarks()
{
    // Matching is case-sensitive and each mark is counted on its own, so a URL containing both
    // "login" and "Favor&a=post" adds two steps.
    static const QStringList marks{QStringLiteral("Favor&a=cancel"), QStringLiteral("Favor&a=post"),
                                   QSNFollowRequest::kFollowAction, QSNFollowRequest::kUnfollowAction,
                                   QStringLiteral("login")};
    return marks;
}

const QByteArray kFormBodyType("application/x-www-form-urlencoded");

} // namespace

// ---------------------------------------------------------------------------
// Pinning

bool QSNSecurityPolicy::evaluateServerTrust(const QList<QSslCertificate> &chain, const QString &host) const
{
    // With no pin, an empty chain or a null leaf certificate, trust is refused.
    if (pinnedCertificates.isEmpty() || chain.isEmpty() || chain.first().isNull())
        return false;
    // In this branch the chain is not verified at all. The leaf must equal a pin, and the domain
    // check only asks for a non-empty host.
    if (allowInvalidCertificates) {
        // Nothing is verified, so only the pinned leaf itself can pass.
        if (!pinnedCertificates.contains(chain.first()))
            return false;
        return !validatesDomainName || !host.isEmpty();
    }
    if (validatesDomainName && host.isEmpty())
        return false;
    // Without a CryptoKit instance, trust is refused.
    CryptoKit *kit = CryptoKit::instance();
    if (!kit)
        return false;
    // The pins become the only trust anchors, and the presented chain is passed leaf first, as DER
    // bytes.
    QList<QByteArray> anchors;
    for (const QSslCertificate &pin : pinnedCertificates)
        anchors << pin.toDer();
    QList<QByteArray> presented;
    for (const QSslCertificate &certificate : chain)
        presented << certificate.toDer();
    QString refusal;
    const bool trusted = kit->verifyServerChain(anchors, presented, validatesDomainName, host.toUtf8(),
                                                !QHostAddress(host).isNull(), &refusal);
    if (!trusted && !refusal.isEmpty())
        qCInfo(lcHttp) << "server certificate refused:" << refusal;
    return trusted;
}

QSslConfiguration QSNSecurityPolicy::sslConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Setting the list also stops the system's authorities from being
    // loaded on demand: with no pin, nothing is trusted.
    configuration.setCaCertificates(pinnedCertificates);
    // Peer verification is switched off only when the policy allows invalid certificates.
    configuration.setPeerVerifyMode(allowInvalidCertificates ? QSslSocket::VerifyNone : QSslSocket::VerifyPeer);
    return configuration;
}

// ---------------------------------------------------------------------------

QSNNetworkRequest *QSNNetworkRequest::requestManager()
{
    // The function-local static is created once, on first use, and never deleted.
    static QSNNetworkRequest *manager = new QSNNetworkRequest;
    return manager;
}

QSNNetworkRequest::QSNNetworkRequest() = default;

QNetworkAccessManager *QSNNetworkRequest::manager() const
{
    return QSNHttp::manager();
}

void QSNNetworkRequest::setTimeoutInterval(int msecs)
{
    QSNHttp::setTimeoutInterval(msecs);
}

int QSNNetworkRequest::timeoutInterval()
{
    return QSNHttp::timeoutInterval();
}

// The token is read fresh on every call, so each request carries the token current at send time.
QVariantMap QSNNetworkRequest::defaultParameters()
{
    return {
        {QStringLiteral("platform"), QStringLiteral("iOS")},
        {QStringLiteral("version"), qh::AppConfig::instance().appVersion()},
        {QStringLiteral("token"), AppUserInformation::shareUserInformation()->GetToken()},
    };
}

QVariantMap QSNNetworkRequest::mergedParameters(const QVariantMap &parameters) const
{
    // Caller keys override the defaults: passing "platform" replaces "iOS".
    QVariantMap merged = defaultParameters();
    for (auto it = parameters.begin(); it != parameters.end(); ++it)
        merged.insert(it.key(), it.value());
    return merged;
}

void QSNNetworkRequest::POST_N(const QString &url, const QVariantMap &parameters, SuccessBlock success,
                               FailureBlock failure, QObject *context)
{
    sendForm(url, parameters, std::move(success), std::move(failure), context, true);
}

void QSNNetworkRequest::POST(const QString &url, const QVariantMap &parameters, SuccessBlock success,
                             FailureBlock failure, QObject *context)
{
    sendForm(url, parameters, std::move(success), std::move(failure), context, false);
}

void QSNNetworkRequest::sendForm(const QString &url, const QVariantMap &parameters, SuccessBlock success,
                                 FailureBlock failure, QObject *context, bool logToken)
{
    // Only POST_N logs token presence; otherwise it behaves the same as POST.
    if (logToken) {
        // Whether a token goes out, never the token itself.
        const bool hasToken = !AppUserInformation::shareUserInformation()->GetToken().isEmpty();
        qCDebug(lcHttp) << "token" << (hasToken ? "set" : "empty");
    }
    const QVariantMap merged = mergedParameters(parameters);
    // The counter is stepped before sending, so a request that later fails still counts.
    needUpdateURLWithURL(url, merged);
    // The token actually sent, which may be the caller's own after the merge, is the one paired
    // with this request's reply.
    const QString sentToken = merged.value(QStringLiteral("token")).toString();
    // Each request overwrites m_operation, so it refers only to the latest one.
    m_operation = QSNHttp::send(
        QSNHttp::Method::Post, QUrl(url), QSNHttp::formEncode(merged), kFormBodyType, context,
        QSNSessionRefusal::watched(sentToken, [this, success, failure](QNetworkReply *reply, const QByteArray &bytes,
                                                                       const QSNNetworkError &error) {
            finish(reply, bytes, error, success, failure);
        }));
}

void QSNNetworkRequest::finish(QNetworkReply *reply, const QByteArray &bytes, const QSNNetworkError &error,
                               const SuccessBlock &success, const FailureBlock &failure)
{
    // Success runs only when the error code is 0, and a missing block is simply skipped.
    if (error.isError()) {
        if (failure)
            failure(reply, error);
        return;
    }
    if (success)
        success(reply, bytes);
}

void QSNNetworkRequest::GET_N(const QString &url, const QVariantMap &parameters, SuccessBlock success,
                              FailureBlock failure, QObject *context)
{
    QString full = url;
    if (!parameters.isEmpty()) {
        full += QUrl(url).hasQuery() ? QLatin1Char('&') : QLatin1Char('?');
        full += QString::fromLatin1(QSNHttp::formEncode(parameters));
    }
    m_operation = QSNHttp::send(
        QSNHttp::Method::Get, QUrl(full), {}, {}, context,
        [this, success, failure](QNetworkReply *reply, const QByteArray &bytes, const QSNNetworkError &error) {
            finish(reply, bytes, error, success, failure);
        });
}

void QSNNetworkRequest::POSTFile_N(const QString &url, const QVariantMap &parameters, const QString &filePath,
                                   const QString &fileKey, SuccessBlock success, FailureBlock failure,
                                   QObject *context)
{
    Q_UNUSED(fileKey) // the service reads the file under "uploadfile" only
    const QVariantMap merged = mergedParameters(parameters);

    auto *file = new QFile(filePath);
    // The file is opened before any multipart is built, so a missing file costs no request.
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        QSNNetworkError error;
        error.code = QSNErrorCode::FileDoesNotExist;
        error.localizedDescription = QStringLiteral("文件不存在。");
        QPointer<QObject> guard(context);
        const bool hasContext = context != nullptr;
        // The failure is queued so that it arrives after POSTFile_N returns, as a real reply
        // would. A null context always reports, but a context destroyed in the meantime suppresses
        // the report.
        QMetaObject::invokeMethod(
            this,
            [failure, error, guard, hasContext] {
                if (hasContext && !guard)
                    return;
                if (failure)
                    failure(nullptr, error);
            },
            Qt::QueuedConnection);
        return;
    }

    QHttpMultiPart *multipart = QSNHttp::formMultipart(merged);
    QHttpPart filePart;
    // dispositionName escapes quotes, so a file name cannot close the filename attribute early.
    const QString fileName = QSNHttp::dispositionName(QFileInfo(filePath).fileName());
    filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"uploadfile\"; filename=\"%1\"").arg(fileName));
    // The content type is guessed from the file's name and contents.
    filePart.setHeader(QNetworkRequest::ContentTypeHeader, QMimeDatabase().mimeTypeForFile(filePath).name());
    filePart.setBodyDevice(file);
    // Parenting the file to the multipart deletes the file together with it, and the reply owns
    // the multipart.
    file->setParent(multipart);
    multipart->append(filePart);

    m_operation = QSNHttp::sendMultipart(
        QUrl(url), multipart, context,
        QSNSessionRefusal::watched(merged.value(QStringLiteral("token")).toString(),
                                   [this, success, failure](QNetworkReply *reply, const QByteArray &bytes,
                                                            const QSNNetworkError &error) {
                                       finish(reply, bytes, error, success, failure);
                                   }));
}

QString QSNNetworkRequest::failureText(const QSNNetworkError &error, const QString &failed)
{
    // When the outcome is unknown, the caller's failure text is replaced, so the user is never
    // told an action failed that the service may have done.
    return error.outcomeUnknown ? QSNHttp::outcomeUnknownText() : failed;
}

QString QSNNetworkRequest::handleError(const QSNNetworkError &error)
{
    // Never "failed" for what the service may have done.
    if (error.outcomeUnknown)
        return QSNHttp::outcomeUnknownText();
    // Three codes have their own text; any other error shows its localized description.
    switch (error.code) {
    case QSNErrorCode::NotConnectedToInternet:
        return QStringLiteral("哎哟 ~ 你的网络有问题,\n请查看网络设置");
    case QSNErrorCode::CannotConnectToHost:
        return QStringLiteral("不能连接到服务器,\n请查看网络设置");
    case QSNErrorCode::TimedOut:
        return QStringLiteral("请求超时");
    default:
        return QStringLiteral("错误:\n%1").arg(error.localizedDescription);
    }
}

void QSNNetworkRequest::needUpdateURLWithURL(const QString &url, const QVariantMap &parameters)
{
    QSNUpdateDatas *coordinator = QSNUpdateDatas::updateManager();
    for (const QString &mark : dataChangeMarks()) {
        if (!url.contains(mark, Qt::CaseSensitive))
            continue;
        coordinator->setUpdateDataCount(coordinator->updateDataCount() + 1);
        // A null uid leaves the coordinator's earlier uid unchanged. A non-null one is set again
        // for each matching mark.
        const QVariant uid = parameters.value(QStringLiteral("uid"));
        if (!TRKModel::isNull(uid))
            coordinator->setUid(uid.toString());
    }
}

namespace {

// One probe on the calling thread's own event loop; used only on a thread
// made for it.
bool probeOnce(const QUrl &url)
{
    // The manager is created on the probe thread, so its replies belong to this thread's event
    // loop.
    QNetworkAccessManager probe;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // The ten-second transfer timeout bounds how long the loop, and so the caller, can wait.
    request.setTransferTimeout(10000);
    QNetworkReply *reply = probe.get(request);
    // Headers are the answer; the body is not wanted.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // If the reply already finished or has a status, exec() is skipped, since neither signal would
    // come again and the loop would never quit.
    if (!reply->isFinished() && !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        loop.exec();
    // Any HTTP status counts as reachable, even 500; a transport failure with no status counts as
    // not reachable.
    const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    // Aborting stops the body download, and the reply can be deleted at once because the loop has
    // returned.
    reply->abort();
    delete reply;
    return answered;
}

} // namespace

bool QSNNetworkRequest::networkDetection()
{
    const QUrl url(qh::AppConfig::instance().probeUrl());
    bool answered = false;
    // The by-reference capture stays valid because wait() returns only after the thread ends; the
    // caller blocks for up to the probe's timeout.
    std::unique_ptr<QThread> thread(QThread::create([&answered, url] { answered = probeOnce(url); }));
    thread->start();
    thread->wait();
    return answered;
}

void QSNNetworkRequest::networkDetection(QObject *context, std::function<void(bool reachable)> done)
{
    QNetworkRequest request{QUrl(qh::AppConfig::instance().probeUrl())};
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(10000);
    QNetworkReply *reply = manager()->get(request);
    const bool hasContext = context != nullptr;
    QPointer<QObject> guard(context);
    // The shared flag makes report run once: metaDataChanged and finished can both fire, and
    // abort() itself emits finished again.
    auto answered = std::make_shared<bool>(false);
    auto report = [reply, hasContext, guard, done, answered] {
        if (*answered)
            return;
        *answered = true;
        const bool reachable = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        if (reply->isRunning())
            reply->abort();
        // deleteLater is used because report runs inside one of the reply's own signals.
        reply->deleteLater();
        if (hasContext && !guard)
            return;
        if (done)
            done(reachable);
    };
    // Using the reply as the context ends both connections when the reply is deleted.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, report);
    QObject::connect(reply, &QNetworkReply::finished, reply, report);
}

QSNSecurityPolicy QSNNetworkRequest::customSecurityPolicy()
{
    QSNSecurityPolicy policy;
    // The pinned certificate is the one trust anchor; chains are verified
    // up to it, host name included.
    policy.allowInvalidCertificates = false;
    policy.validatesDomainName = true;
    const QString path = qh::AppConfig::instance().value(QStringLiteral("service/pinnedCertificate"));
    // Without a path the pin list stays empty: evaluateServerTrust then refuses every chain and
    // sslConfiguration trusts no authority.
    if (path.isEmpty())
        return policy;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcHttp) << "pinned certificate not readable";
        return policy;
    }
    const QByteArray bytes = file.readAll();
    // DER is tried first, and PEM only when DER yields no certificate.
    policy.pinnedCertificates = QSslCertificate::fromData(bytes, QSsl::Der);
    if (policy.pinnedCertificates.isEmpty())
        policy.pinnedCertificates = QSslCertificate::fromData(bytes, QSsl::Pem);
    return policy;
}
