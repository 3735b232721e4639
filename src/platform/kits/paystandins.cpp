/*
 * Answers Alipay pay calls by posting the order to its notify address, or with a configured
 * status. The verdict goes back either through an incoming safepay URL or straight to the saved
 * callback. WeChat pay requests are answered with a pay URL after the event loop turns. All
 * AlipayPayment answers share one serial number: payOrder and reset each bump it, and a queued or
 * network answer whose captured serial no longer matches is dropped.
 */
#include "paystandins.h"

#include "kitjournal.h"
#include "partnerapps.h"
#include "phoneapplication.h"
#include "platform/base/appconfig.h"
#include "platform/base/logging.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace qh {

namespace {

QNetworkAccessManager *network()
{
    // A QPointer lets the manager be made again if it was destroyed. It also serves as the context
    // of the queued timers, so they are dropped along with it.
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return manager;
}

QString orderValue(const QString &order, const QString &key)
{
    const QRegularExpression pair(QStringLiteral("(?:^|&)%1=\"([^\"]*)\"").arg(QRegularExpression::escape(key)));
    const QRegularExpressionMatch match = pair.match(order);
    return match.hasMatch() ? match.captured(1) : QString();
}

QVariantMap statusResult(const QString &status, const QString &memo = {})
{
    return {{QStringLiteral("resultStatus"), status}, {QStringLiteral("memo"), memo},
            {QStringLiteral("result"), QString()}};
}

} // namespace

AlipayPayment *AlipayPayment::defaultService()
{
    static AlipayPayment *service = new AlipayPayment;
    return service;
}

void AlipayPayment::reset()
{
    m_orders.clear();
    m_scheme.clear();
    m_pending = {};
    ++m_serial;
}

void AlipayPayment::payOrder(const QString &orderString, const QString &fromScheme, ResultCallback callback)
{
    KitJournal::noteStandIn("Alipay");
    KitJournal::record(QStringLiteral("alipay.payOrder"));
    m_orders.append(orderString);
    m_scheme = fromScheme;
    m_pending = std::move(callback);
    const quint64 serial = ++m_serial;

    const QString fixed = AppConfig::instance().value(QStringLiteral("partners/alipayResultStatus"));
    if (!fixed.isEmpty()) {
        // Answering on a zero timer keeps the callback from running inside payOrder itself.
        QTimer::singleShot(0, network(), [this, serial, fixed] {
            if (serial == m_serial)
                finish(statusResult(fixed));
        });
        return;
    }
    const QUrl notify(orderValue(orderString, QStringLiteral("notify_url")));
    // A missing notify_url gives an empty, invalid URL and so status 4000.
    if (!notify.isValid() || (notify.scheme() != QLatin1String("http") && notify.scheme() != QLatin1String("https"))) {
        QTimer::singleShot(0, network(), [this, serial] {
            if (serial == m_serial)
                finish(statusResult(QStringLiteral("4000"), QStringLiteral("订单信息错误")));
        });
        return;
    }
    QNetworkRequest request(notify);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("order"), QString::fromLatin1(QUrl::toPercentEncoding(orderString)));
    QNetworkReply *reply = network()->post(request, form.query(QUrl::FullyEncoded).toUtf8());
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, serial] {
        reply->deleteLater();
        if (serial != m_serial)
            return;
        if (reply->error() != QNetworkReply::NoError) {
            finish(statusResult(QStringLiteral("6002"), QStringLiteral("网络连接出错")));
            return;
        }
        // A body that is not JSON reads as an empty object, so the status falls back to 4000.
        const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
        const QString status = body.value(QStringLiteral("resultStatus")).toString();
        finish(statusResult(status.isEmpty() ? QStringLiteral("4000") : status,
                            body.value(QStringLiteral("memo")).toString()));
    });
}

void AlipayPayment::finish(const QVariantMap &result)
{
    // With no return scheme the result cannot come back as a URL, so it goes to the callback
    // directly.
    if (AlipayService::isInstalled() && !m_scheme.isEmpty()) {
        const QByteArray json = QJsonDocument(QJsonObject::fromVariantMap(result)).toJson(QJsonDocument::Compact);
        const QString url = m_scheme + QStringLiteral("://safepay/?") + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(json)));
        PhoneApplication::sharedApplication()->deliverURL(url, QStringLiteral("com.alipay.iphoneclient"));
        return;
    }
    deliverResult(result);
}

void AlipayPayment::deliverResult(const QVariantMap &result)
{
    ResultCallback callback = std::move(m_pending);
    // A moved-from std::function is left in an unspecified state, so it is cleared explicitly to
    // make a second result find no callback.
    m_pending = {};
    if (callback)
        callback(result);
}

namespace WeChatPay {

bool isWXAppSupportApi()
{
    return WeChatApi::isWXAppInstalled();
}

bool sendPayReq(const QVariantMap &request)
{
    // A request that was not handed over, because WeChat is not installed, gets no pay URL.
    const bool handed = WeChatApi::sendReq(request);
    if (!handed)
        return false;
    const QString appId = WeChatApi::registeredAppId();
    const QString ret = AppConfig::instance().value(QStringLiteral("partners/wechatPayRet"), QStringLiteral("0"));
    const QString url = appId + QStringLiteral("://pay/?returnKey=")
                        + QString::fromLatin1(QUrl::toPercentEncoding(request.value(QStringLiteral("prepayId")).toString()))
                        + QStringLiteral("&ret=") + QString::fromLatin1(QUrl::toPercentEncoding(ret));
    QTimer::singleShot(0, network(), [url] {
        PhoneApplication::sharedApplication()->deliverURL(url, QStringLiteral("com.tencent.xin"));
    });
    return true;
}

} // namespace WeChatPay

} // namespace qh
