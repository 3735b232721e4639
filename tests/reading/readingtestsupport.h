#pragma once

// What the server-backed page tests share: a login against the development
// server, a login page stand-in the gate presents, and the moments a check
// waits for (every request answered, a list at rest, pictures arrived).
// Header-only: each tst_<name>.cpp is its own executable.

#include "core/appuserinformation.h"
#include "core/qsnhttp.h"
#include "core/qsnnetworkrequest.h"
#include "core/trkmodel.h"
#include "platform/base/appconfig.h"
#include "platform/views/scrollview.h"
#include "platform/widgets/imageview.h"
#include "ui/trkpulltoloadmore.h"
#include "ui/trkpulltorefresh.h"
#include "ui/uiscrollviewtrkrefresh.h"

#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QTest>

#include <functional>
#include <memory>

namespace qh::test {

// Logs the sample user in through the account service and stores the
// session; returns the new token (empty on failure).
inline QString loginSampleUser(const QString &mobile = QStringLiteral("13800000000"),
                               const QString &password = QStringLiteral("123456"))
{
    auto done = std::make_shared<bool>(false);
    auto bytes = std::make_shared<QByteArray>();
    QSNNetworkRequest::requestManager()->POST(
        AppConfig::instance().accountUrl(QStringLiteral("home/login")),
        {{QStringLiteral("username"), mobile}, {QStringLiteral("passwd"), password}},
        [done, bytes](QNetworkReply *, const QByteArray &b) {
            *bytes = b;
            *done = true;
        },
        [done](QNetworkReply *, const QSNNetworkError &) { *done = true; });
    if (!QTest::qWaitFor([&] { return *done; }, 5000))
        return {};
    const QVariantMap reply = TRKModel::parseJSON(*bytes).toMap();
    AppUserInformation::shareUserInformation()->appStoredUserInformation(reply.value(QStringLiteral("data")));
    return AppUserInformation::shareUserInformation()->GetToken();
}

// Waits until every request sent through the request layer has been
// answered and its reply handled: a reply leaves the manager once its
// caller had it, and what the models read on their worker comes back in
// the order it went there. A check that something was not sent reads the
// server's log after this, when whatever the app sent has arrived there.
[[nodiscard]] inline bool requestsAnswered(int timeoutMs = 15000)
{
    QDeadlineTimer deadline(timeoutMs);
    const auto inFlight = [] {
        return !QSNHttp::manager()->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly).isEmpty();
    };
    // A handled reply may send the next request: until none is out.
    do {
        if (!QTest::qWaitFor([&] { return !inFlight(); }, int(deadline.remainingTime())))
            return false;
        auto read = std::make_shared<bool>(false);
        TRKModel::afterPendingReplies(nullptr, [read] { *read = true; });
        if (!QTest::qWaitFor([read] { return *read; }, int(deadline.remainingTime())))
            return false;
    } while (inFlight());
    return true;
}

// A list with nothing under way: no page of its own loading, no refresh
// band out or on its way back, no finger on it and no glide.
[[nodiscard]] inline bool listAtRest(const qh::ScrollView *list)
{
    if (!list || list->isDragging() || list->isDecelerating() || UIScrollViewTRKRefresh::loading(list))
        return false;
    if (const TRKPullToRefresh *header = UIScrollViewTRKPullToRefresh::pullToRefreshView(list)) {
        if (header->refreshing() || (header->progressView() && header->progressView()->isAnimating()))
            return false;
    }
    if (const TRKPullToLoadMore *footer = UIScrollViewTRKPullToRefresh::loadMoreView(list))
        return !footer->isLoading();
    return true;
}

// Every picture a shown image view under `root` asked for has arrived (a
// view still on its placeholder is one still loading, or one that failed).
[[nodiscard]] inline bool picturesLoaded(const QWidget *root)
{
    const auto views = root->findChildren<qh::ImageView *>();
    for (const qh::ImageView *view : views) {
        if (view->isVisible() && !view->imageUrl().isEmpty() && view->showsPlaceholder())
            return false;
    }
    return true;
}

// The login gate's page, recorded instead of shown: a test logs in and runs
// the kept block, or drops it (a cancelled login).
class RecordingLoginPresenter : public AppLoginPresenter
{
public:
    struct State
    {
        int presented = 0;
        QObject *fromPage = nullptr;
        std::function<void()> loginBlock;
        QObject token;
    };

    explicit RecordingLoginPresenter(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {
    }

    // Installs a fresh recorder into the session and hands back its state.
    static std::shared_ptr<State> install()
    {
        auto state = std::make_shared<State>();
        AppUserInformation::setLoginPresenter(std::make_unique<RecordingLoginPresenter>(state));
        return state;
    }

    QObject *presentLogin(QObject *fromPage, std::function<void()> loginBlock, std::function<void()>) override
    {
        ++m_state->presented;
        m_state->fromPage = fromPage;
        m_state->loginBlock = std::move(loginBlock);
        return &m_state->token;
    }
    void dismissLogin(QObject *) override {}

private:
    std::shared_ptr<State> m_state;
};

} // namespace qh::test
