#include "qsnnetworkrequest.h"

#include "appuserinformation.h"
#include "qsnfollowrequest.h"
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

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <memory>
#include <vector>

namespace {

// Substrings of the URLs whose requests change follow, favourite or login
// state; each hit is one step of the refresh generation.
const QStringList &dataChangeMarks()
{
    static const QStringList marks{QStringLiteral("Favor&a=cancel"), QStringLiteral("Favor&a=post"),
                                   QSNFollowRequest::kFollowAction, QSNFollowRequest::kUnfollowAction,
                                   QStringLiteral("login")};
    return marks;
}

const QByteArray kFormContentType("application/x-www-form-urlencoded");

} // namespace

// ---------------------------------------------------------------------------
// Pinning

namespace {

struct X509Deleter
{
    void operator()(X509 *x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Deleter>;

X509Ptr toX509(const QSslCertificate &certificate)
{
    const QByteArray der = certificate.toDer();
    const auto *data = reinterpret_cast<const unsigned char *>(der.constData());
    return X509Ptr(d2i_X509(nullptr, &data, der.size()));
}

} // namespace

bool QSNSecurityPolicy::evaluateServerTrust(const QList<QSslCertificate> &chain, const QString &host) const
{
    if (pinnedCertificates.isEmpty() || chain.isEmpty() || chain.first().isNull())
        return false;
    if (allowInvalidCertificates) {
        // Nothing is verified, so only the pinned leaf itself can pass.
        if (!pinnedCertificates.contains(chain.first()))
            return false;
        return !validatesDomainName || !host.isEmpty();
    }

    X509_STORE *store = X509_STORE_new();
    STACK_OF(X509) *untrusted = sk_X509_new_null();
    X509_STORE_CTX *ctx = X509_STORE_CTX_new();
    std::vector<X509Ptr> held;
    bool trusted = false;
    [&] {
        if (!store || !untrusted || !ctx)
            return;
        for (const QSslCertificate &pin : pinnedCertificates) {
            X509Ptr x = toX509(pin);
            if (!x || X509_STORE_add_cert(store, x.get()) != 1)
                continue;
            held.push_back(std::move(x));
        }
        if (held.empty())
            return;
        // A pinned intermediate or leaf is an anchor of its own.
        X509_STORE_set_flags(store, X509_V_FLAG_PARTIAL_CHAIN);
        X509Ptr leaf = toX509(chain.first());
        if (!leaf)
            return;
        for (qsizetype i = 1; i < chain.size(); ++i) {
            X509Ptr x = toX509(chain.at(i));
            if (!x)
                return;
            if (sk_X509_push(untrusted, x.get()) == 0)
                return;
            held.push_back(std::move(x));
        }
        if (X509_STORE_CTX_init(ctx, store, leaf.get(), untrusted) != 1)
            return;
        X509_VERIFY_PARAM *param = X509_STORE_CTX_get0_param(ctx);
        X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
        if (validatesDomainName) {
            if (host.isEmpty())
                return;
            const QByteArray name = host.toUtf8();
            const QHostAddress address(host);
            const int set = address.isNull() ? X509_VERIFY_PARAM_set1_host(param, name.constData(), size_t(name.size()))
                                             : X509_VERIFY_PARAM_set1_ip_asc(param, name.constData());
            if (set != 1)
                return;
        }
        trusted = X509_verify_cert(ctx) == 1;
        if (!trusted)
            qCInfo(lcHttp) << "server certificate refused:"
                           << X509_verify_cert_error_string(X509_STORE_CTX_get_error(ctx));
    }();
    if (ctx)
        X509_STORE_CTX_free(ctx);
    if (untrusted)
        sk_X509_free(untrusted); // the certificates are held above
    if (store)
        X509_STORE_free(store);
    return trusted;
}

QSslConfiguration QSNSecurityPolicy::sslConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Setting the list also stops the system's authorities from being
    // loaded on demand: with no pin, nothing is trusted.
    configuration.setCaCertificates(pinnedCertificates);
    configuration.setPeerVerifyMode(allowInvalidCertificates ? QSslSocket::VerifyNone : QSslSocket::VerifyPeer);
    return configuration;
}

// ---------------------------------------------------------------------------

QSNNetworkRequest *QSNNetworkRequest::requestManager()
{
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
    if (logToken) {
        // Whether a token goes out, never the token itself.
        const bool hasToken = !AppUserInformation::shareUserInformation()->GetToken().isEmpty();
        qCDebug(lcHttp) << "token" << (hasToken ? "set" : "empty");
    }
    const QVariantMap merged = mergedParameters(parameters);
    needUpdateURLWithURL(url, merged);
    m_operation = QSNHttp::send(
        QSNHttp::Method::Post, QUrl(url), QSNHttp::formEncode(merged), kFormContentType, context,
        [this, success, failure](QNetworkReply *reply, const QByteArray &bytes, const QSNNetworkError &error) {
            finish(reply, bytes, error, success, failure);
        });
}

void QSNNetworkRequest::finish(QNetworkReply *reply, const QByteArray &bytes, const QSNNetworkError &error,
                               const SuccessBlock &success, const FailureBlock &failure)
{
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
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        QSNNetworkError error;
        error.code = QSNErrorCode::FileDoesNotExist;
        error.localizedDescription = QStringLiteral("文件不存在。");
        QPointer<QObject> guard(context);
        const bool hasContext = context != nullptr;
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
    const QString fileName = QSNHttp::dispositionName(QFileInfo(filePath).fileName());
    filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"uploadfile\"; filename=\"%1\"").arg(fileName));
    filePart.setHeader(QNetworkRequest::ContentTypeHeader, QMimeDatabase().mimeTypeForFile(filePath).name());
    filePart.setBodyDevice(file);
    file->setParent(multipart);
    multipart->append(filePart);

    m_operation = QSNHttp::sendMultipart(
        QUrl(url), multipart, context,
        [this, success, failure](QNetworkReply *reply, const QByteArray &bytes, const QSNNetworkError &error) {
            finish(reply, bytes, error, success, failure);
        });
}

QString QSNNetworkRequest::handleError(const QSNNetworkError &error)
{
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
    QNetworkAccessManager probe;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(10000);
    QNetworkReply *reply = probe.get(request);
    // Headers are the answer; the body is not wanted.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished() && !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        loop.exec();
    const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    reply->abort();
    delete reply;
    return answered;
}

} // namespace

bool QSNNetworkRequest::networkDetection()
{
    const QUrl url(qh::AppConfig::instance().probeUrl());
    bool answered = false;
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
    auto answered = std::make_shared<bool>(false);
    auto report = [reply, hasContext, guard, done, answered] {
        if (*answered)
            return;
        *answered = true;
        const bool reachable = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        if (reply->isRunning())
            reply->abort();
        reply->deleteLater();
        if (hasContext && !guard)
            return;
        if (done)
            done(reachable);
    };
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
    if (path.isEmpty())
        return policy;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcHttp) << "pinned certificate not readable";
        return policy;
    }
    const QByteArray bytes = file.readAll();
    policy.pinnedCertificates = QSslCertificate::fromData(bytes, QSsl::Der);
    if (policy.pinnedCertificates.isEmpty())
        policy.pinnedCertificates = QSslCertificate::fromData(bytes, QSsl::Pem);
    return policy;
}
