#include "qsnnetworkrequest.h"

#include "appuserinformation.h"
#include "qsnupdatedatas.h"

#include "platform/base/appconfig.h"
#include "platform/base/logging.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QMimeDatabase>
#include <QNetworkRequest>
#include <QSslCertificate>

namespace {

// Substrings of the URLs whose requests change follow, favourite or login
// state; each hit is one step of the refresh generation.
const QStringList &dataChangeMarks()
{
    static const QStringList marks{QStringLiteral("Favor&a=cancel"), QStringLiteral("Favor&a=post"),
                                   QStringLiteral("Zone&a=follow"), QStringLiteral("Zone&a=unfollow"),
                                   QStringLiteral("login")};
    return marks;
}

const QByteArray kFormContentType("application/x-www-form-urlencoded");

} // namespace

// ---------------------------------------------------------------------------
// Pinning

bool QSNSecurityPolicy::evaluateServerTrust(const QList<QSslCertificate> &chain, const QString &host) const
{
    if (pinnedCertificates.isEmpty() || chain.isEmpty())
        return false;
    if (!allowInvalidCertificates && !QSslCertificate::verify(chain, validatesDomainName ? host : QString()).isEmpty())
        return false;
    if (validatesDomainName) {
        const QSslCertificate &leaf = chain.first();
        QStringList names = leaf.subjectAlternativeNames().values(QSsl::DnsEntry);
        names += leaf.subjectInfo(QSslCertificate::CommonName);
        const bool matches = std::any_of(names.begin(), names.end(), [&](const QString &name) {
            if (name.startsWith(QLatin1String("*."))) {
                const QString suffix = name.mid(1);
                return host.endsWith(suffix, Qt::CaseInsensitive)
                    && !host.left(host.size() - suffix.size()).contains(QLatin1Char('.'));
            }
            return name.compare(host, Qt::CaseInsensitive) == 0;
        });
        if (!matches)
            return false;
    }
    return std::any_of(chain.begin(), chain.end(),
                       [this](const QSslCertificate &c) { return pinnedCertificates.contains(c); });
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

bool QSNNetworkRequest::networkDetection()
{
    QNetworkAccessManager probe;
    QNetworkRequest request(QUrl(qh::AppConfig::instance().probeUrl()));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(10000);
    QNetworkReply *reply = probe.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    delete reply;
    return answered;
}

QSNSecurityPolicy QSNNetworkRequest::customSecurityPolicy()
{
    QSNSecurityPolicy policy;
    // The pinned certificate may be self-signed: the pin is the trust
    // anchor. The host name is still checked.
    policy.allowInvalidCertificates = true;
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
