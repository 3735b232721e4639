// The "我的" tab's menu, the push switch of the settings and the feedback form.
#include "sampleservice.h"

#include <QDateTime>
#include <QRegularExpression>

namespace qh::dev {

namespace {

// The longest feedback the service takes, in characters.
constexpr int kFeedbackMaxLength = 2000;

} // namespace

// Routes are keys into m_handlers, so adding a route again replaces its earlier handler. Both push
// routes share one method, and the bool tells them apart.
void SampleService::registerUserCentreHandlers()
{
    auto add = [this](const QString &route, Handler handler) { m_handlers.insert(route, std::move(handler)); };
    add(QStringLiteral("Myspace&a=lists"), [this](const RecordedRequest &r) { return myMenu(r); });
    add(QStringLiteral("/api/service/reg"), [this](const RecordedRequest &r) { return pushRegistration(r, true); });
    add(QStringLiteral("/api/service/unset"), [this](const RecordedRequest &r) { return pushRegistration(r, false); });
    add(QStringLiteral("Feedback&a=receive"), [this](const RecordedRequest &r) { return feedbackReceive(r); });
}

// Forgets every push switch and all stored feedback, so a reset server starts with neither.
void SampleService::resetUserCentre()
{
    m_pushDevices.clear();
    m_feedback = QJsonArray();
}

Reply SampleService::myMenu(const RecordedRequest &request)
{
    // The extra rows are the logged-in user's.
    if (!userFor(request))
        return content(QJsonValue::Null, QStringLiteral("请先登录"), kNeedLogin);
    // Only a request that userFor resolves reaches the data file; any other gets the login message
    // with kNeedLogin.
    return fromDataFile(request, QStringLiteral("content/Myspace_lists.json"), Envelope::Content);
}

Reply SampleService::pushRegistration(const RecordedRequest &request, bool on)
{
    // Only exactly 64 hex digits pass. A 63-digit id, or one containing a "g", gets code 1 before
    // anything is stored.
    static const QRegularExpression token(QStringLiteral("^[0-9a-fA-F]{64}$"));
    const QString device = param(request, QStringLiteral("deviceid"));
    if (!token.match(device).hasMatch())
        return account(QJsonValue::Null, QStringLiteral("设备号无效"), 1);
    // Lowercasing makes upper- and lower-case spellings of one id the same key, so a later call's
    // switch overwrites the earlier one.
    m_pushDevices.insert(device.toLower(), on);
    return account(QJsonValue::Null, on ? QStringLiteral("推送已开启") : QStringLiteral("推送已关闭"));
}

Reply SampleService::feedbackReceive(const RecordedRequest &request)
{
    const QString text = param(request, QStringLiteral("content"));
    // An all-whitespace text counts as empty, but a text that passes is stored as sent,
    // surrounding spaces included.
    if (text.trimmed().isEmpty())
        return content(QJsonValue::Null, QStringLiteral("反馈内容不能为空"), 1);
    // The limit counts UTF-16 units of the untrimmed text: 2000 is accepted, 2001 is refused.
    if (text.size() > kFeedbackMaxLength)
        return content(QJsonValue::Null, QStringLiteral("反馈内容不能超过%1字").arg(kFeedbackMaxLength), 1);
    // Feedback without a login is still kept, with an empty uid.
    const User *user = userFor(request);
    m_feedback.append(QJsonObject{{QStringLiteral("content"), text},
                                  {QStringLiteral("devid"), param(request, QStringLiteral("devid"))},
                                  {QStringLiteral("versionName"), param(request, QStringLiteral("versionName"))},
                                  {QStringLiteral("uid"), user ? user->uid : QString()},
                                  {QStringLiteral("time"), QDateTime::currentSecsSinceEpoch()}});
    // Every accepted feedback gets the same data-file reply; the stored entry is not echoed back.
    return fromDataFile(request, QStringLiteral("content/Feedback_receive.json"), Envelope::Content);
}

} // namespace qh::dev
