#include "qsnspacemodel.h"

#include "core/qsnnetworkrequest.h"
#include "core/qsnreplyenvelope.h"

#include <QJsonDocument>
#include <QPointer>

bool QSNSpaceModel::isFollowed() const
{
    // A JSON boolean may arrive as its word.
    if (followed.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    return QSNReplyEnvelope::integerValue(followed) != 0;
}

void QSNSpaceModel::addResults(const QVariantList &dictionaries)
{
    for (const QVariant &d : dictionaries)
        datas.append(TRKModel::create<QSNDefaultResult>(d));
}

void QSNSpaceModel::GET(const QString &url, const QVariantMap &parameters, SuccessBlock success, FailureBlock failure)
{
    QSNNetworkRequest::requestManager()->POST_N(
        url, parameters,
        [success](QNetworkReply *, const QByteArray &body) {
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
            const QVariant parsed = error.error == QJsonParseError::NoError ? doc.toVariant() : QVariant();
            if (success)
                success(parsed);
        },
        [failure](QNetworkReply *, const QSNNetworkError &error) {
            if (failure)
                failure(QSNNetworkRequest::handleError(error));
        });
}
