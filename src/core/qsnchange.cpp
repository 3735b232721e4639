#include "qsnchange.h"

#include "appuserinformation.h"
#include "lnrequestmodel.h"
#include "qsnfollowrequest.h"
#include "qsnnetworkrequest.h"
#include "qsnreplyenvelope.h"
#include "qsnsessionrefusal.h"
#include "trkmodel.h"

#include "platform/base/appconfig.h"
#include "platform/base/logging.h"
#include "platform/views/navigationstack.h"
#include "platform/views/page.h"
#include "platform/widgets/overlayhost.h"
#include "platform/widgets/progresshud.h"

#include <QCoreApplication>
#include <QHash>
#include <QTimer>

#include <utility>

namespace {

// Requests out, by key and session. Never destroyed: a request still out
// at exit answers after the statics are gone.
QHash<QString, QSNChange *> &table()
{
    static auto *out = new QHash<QString, QSNChange *>;
    return *out;
}

QString sessionNow()
{
    return AppUserInformation::shareUserInformation()->GetToken();
}

QString keyFor(const QString &key, const QString &session)
{
    return key + QLatin1Char('\n') + session;
}

// A page the user can still come back to: on its stack, or shown.
bool isOpen(const QWidget *page)
{
    if (!page)
        return false;
    if (auto *asPage = qobject_cast<const qh::Page *>(page)) {
        if (qh::NavigationStack *stack = asPage->navigationStack())
            return stack->pages().contains(const_cast<qh::Page *>(asPage));
    }
    return page->isVisible();
}

} // namespace

const QString QSNChange::kBusy = QStringLiteral("上一次的提交还在处理中，请稍后再试");

QSNChange::QSNChange(Spec spec)
    : m_spec(std::move(spec))
    , m_session(sessionNow())
{
    if (!m_spec.values.isValid())
        m_spec.values = m_spec.parameters;
    if (m_spec.page)
        m_window = m_spec.page->window();
}

QSNChange *QSNChange::send(Spec spec)
{
    if (!spec.key.isEmpty()) {
        if (QSNChange *out = table().value(keyFor(spec.key, sessionNow()))) {
            const QVariant values = spec.values.isValid() ? spec.values : QVariant(spec.parameters);
            if (values != out->m_spec.values) {
                // Its answer would be told for values the user has since
                // replaced: nothing goes, the form keeps the new ones for a
                // tap once that answer is in.
                qCInfo(lcApp).noquote() << "a change confirmed again with other values while one is out:" << spec.key;
                qh::ProgressHud::showError(kBusy, spec.page ? spec.page->window() : nullptr);
                return nullptr;
            }
            out->join(std::move(spec));
            return out;
        }
    }
    auto *change = new QSNChange(std::move(spec));
    change->go();
    return change;
}

QSNChange *QSNChange::out(const QString &key)
{
    return table().value(keyFor(key, sessionNow()));
}

int QSNChange::outCount()
{
    return int(table().size());
}

QString QSNChange::tableKey() const
{
    return keyFor(m_spec.key, m_session);
}

void QSNChange::join(Spec spec)
{
    // The same confirmation from the page now asking (the form opened
    // again, the sheet sent again): its answer goes there.
    if (spec.page) {
        m_spec.page = spec.page;
        m_window = spec.page->window();
    }
    m_spec.form = spec.form;
    // What to do with the answer belongs to the step out: a tap that
    // starts a chain again while its next step is out waits for that
    // step's answer as it is.
    if (spec.url == m_spec.url) {
        if (spec.acted)
            m_spec.acted = std::move(spec.acted);
        if (spec.told)
            m_spec.told = std::move(spec.told);
    }
    if (spec.left)
        m_spec.left = std::move(spec.left);
    // Both askers hear that it is out no more.
    if (spec.ended) {
        if (m_spec.ended) {
            m_spec.ended = [first = std::move(m_spec.ended), second = std::move(spec.ended)] {
                first();
                second();
            };
        } else {
            m_spec.ended = std::move(spec.ended);
        }
    }
    if (spec.wait) {
        m_spec.wait = spec.wait;
        showWait();
    }
}

void QSNChange::go()
{
    if (!m_spec.key.isEmpty())
        table().insert(tableKey(), this);
    if (m_spec.wait)
        showWait();
    QPointer<QSNChange> self(this);
    const bool content = m_spec.envelope == Envelope::Content;
    // No context: the request is not ended with the page that sent it.
    const auto received = [self, content](const QByteArray &bytes) {
        if (!self)
            return;
        TRKModel::parseJSONInBackground(bytes, self, [self, content](const QVariant &reply) {
            Outcome outcome;
            outcome.reply = reply;
            const bool taken = content ? QSNReplyEnvelope::isContentSuccess(reply)
                                       : QSNReplyEnvelope::isAccountSuccess(reply);
            outcome.result = taken ? Result::Taken : Result::Refused;
            outcome.message = content ? QSNReplyEnvelope::errmsg(reply) : QSNReplyEnvelope::message(reply);
            self->answer(outcome);
        });
    };
    const auto failed = [self](const QSNNetworkError &error) {
        if (!self)
            return;
        const QString message = QSNNetworkRequest::handleError(error);
        // A failure never overtakes an earlier reply still being read.
        TRKModel::afterPendingReplies(self, [self, message, error] {
            Outcome outcome;
            outcome.result = Result::Failed;
            outcome.message = message;
            outcome.error = error;
            self->answer(outcome);
        });
    };
    QObject *request = nullptr;
    if (m_spec.transport == Transport::Plain) {
        LNRequestModel *older = LNRequestModel::requestManager();
        older->postLNRequestWithParam(m_spec.parameters, m_spec.url,
                                      [received, failed](const QByteArray &bytes, const QString &error) {
                                          if (error.isNull()) {
                                              received(bytes);
                                              return;
                                          }
                                          QSNNetworkError failure;
                                          failure.code = QSNErrorCode::Unknown;
                                          failure.localizedDescription = error;
                                          failure.outcomeUnknown = error == QSNHttp::outcomeUnknownText();
                                          failed(failure);
                                      });
        request = older->operation();
    } else {
        QSNNetworkRequest *gateway = QSNNetworkRequest::requestManager();
        const auto success = [received](QNetworkReply *, const QByteArray &bytes) { received(bytes); };
        const auto failure = [failed](QNetworkReply *, const QSNNetworkError &error) { failed(error); };
        if (content)
            gateway->POST_N(m_spec.url, m_spec.parameters, success, failure);
        else
            gateway->POST(m_spec.url, m_spec.parameters, success, failure);
        request = gateway->operation();
    }
    // Sent by the tap that showed a wait, it would be that wait's, and end
    // unanswered when the user leaves it.
    qh::ProgressHud::keepRequest(request);
}

void QSNChange::showWait()
{
    QWidget *window = m_spec.page ? m_spec.page->window() : m_window.data();
    m_window = window;
    m_left = false;
    m_waited = true;
    m_waitGone = false;
    qh::ProgressHud::show(m_spec.wait.value_or(QString()), window);
    watchWait();
    qh::ProgressHud::keepRequestsWhenLeft(window);
    QPointer<QSNChange> self(this);
    qh::ProgressHud::whenLeft(
        this,
        [self] {
            self->m_left = true;
            qCInfo(lcApp).noquote() << "the wait of a change was left; its answer is still read:" << self->m_spec.key;
            if (self->m_spec.left)
                self->m_spec.left();
        },
        window);
}

void QSNChange::watchWait()
{
    // Whatever the overlay shows next (a message, another wait) or its
    // going ends this request's wait.
    for (const QMetaObject::Connection &c : std::as_const(m_waitWatch))
        disconnect(c);
    qh::ProgressHud *hud = qh::ProgressHud::forWindow(qh::OverlayHost::window(m_window));
    const auto gone = [this] {
        m_waitGone = true;
        for (const QMetaObject::Connection &c : std::as_const(m_waitWatch))
            disconnect(c);
    };
    m_waitWatch = {connect(hud, &qh::ProgressHud::shown, this, gone), connect(hud, &qh::ProgressHud::hidden, this, gone)};
}

bool QSNChange::ownWaitShows() const
{
    return m_waited && !m_left && !m_waitGone && !m_handedOn && qh::ProgressHud::waitShows(m_window);
}

bool QSNChange::pageOpen() const
{
    return isOpen(m_spec.page);
}

QSNChange *QSNChange::sendNext(Spec next)
{
    next.page = next.page ? next.page : m_spec.page;
    auto *change = new QSNChange(std::move(next));
    change->m_window = m_window;
    change->m_session = m_session;
    const bool waiting = ownWaitShows();
    const std::optional<QString> wait = change->m_spec.wait;
    change->m_spec.wait.reset();
    m_handedOn = true;
    change->go();
    change->m_spec.wait = wait;
    change->m_waited = m_waited;
    change->m_left = m_left;
    change->m_waitGone = !waiting;
    if (waiting) {
        change->watchWait();
        // The wait that shows is this step's too.
        QPointer<QSNChange> taker(change);
        qh::ProgressHud::whenLeft(
            change,
            [taker] {
                taker->m_left = true;
                if (taker->m_spec.left)
                    taker->m_spec.left();
            },
            m_window);
    }
    return change;
}

QSNChange::Told QSNChange::defaultTold(const Outcome &outcome)
{
    switch (outcome.result) {
    case Result::Taken:
        return outcome.message.trimmed().isEmpty() ? Told::nothing() : Told::success(outcome.message);
    case Result::Refused:
        return Told::error(outcome.message.trimmed().isEmpty() ? QStringLiteral("请求失败") : outcome.message);
    case Result::Failed:
        return Told::error(outcome.message);
    }
    return Told::nothing();
}

QString QSNChange::failureText(const Outcome &outcome, const QString &pageText)
{
    // Sent and never answered: the service may have done it, and a
    // "failed" would invite the user to do it twice.
    return QSNNetworkRequest::failureText(outcome.error, pageText);
}

void QSNChange::show(const Told &told, QWidget *window)
{
    switch (told.kind) {
    case Told::Kind::Success:
        qh::ProgressHud::showSuccess(told.text, window);
        break;
    case Told::Kind::Error:
        qh::ProgressHud::showError(told.text, window);
        break;
    case Told::Kind::Info:
        qh::ProgressHud::showInfo(told.text, window);
        break;
    case Told::Kind::Nothing:
        break;
    }
}

void QSNChange::tell(const Told &told, QWidget *window)
{
    if (told.kind == Told::Kind::Nothing)
        return;
    QPointer<QWidget> target(window);
    const bool hadWindow = window != nullptr;
    qh::ProgressHud::afterWait(
        window ? static_cast<QObject *>(window) : qApp,
        [target, hadWindow, told] {
            if (!hadWindow || target)
                show(told, target);
        },
        window);
}

void QSNChange::answer(Outcome outcome)
{
    outcome.left = m_left;
    outcome.change = this;
    if (!m_spec.key.isEmpty() && table().value(tableKey()) == this)
        table().remove(tableKey());
    const QString session = sessionNow();
    const bool sameSession = session == m_session;
    // Nobody else to mislead: the user who only logged out since still
    // hears how it went.
    const bool toldHere = sameSession || session.isEmpty();

    if (m_spec.loginAgain && outcome.result == Result::Refused && !m_left
        && QSNReplyEnvelope::isSessionRefusal(outcome.reply)) {
        // Said over the wait it ends, then the login page comes.
        const Told told = m_spec.told ? m_spec.told(outcome) : defaultTold(outcome);
        if (ownWaitShows())
            show(told, m_window);
        else
            tell(told, m_window);
        sendAfterLogin();
        return;
    }

    // Judged before the answer acts: a form it closes is one the user had
    // open.
    const bool formOpen = !m_spec.form || pageOpen();
    end();
    if (sameSession) {
        if (m_spec.acted)
            m_spec.acted(outcome);
        if (outcome.taken() && m_spec.state.kind != State::Kind::None)
            QSNChangeState::instance()->publish(m_spec.state);
    } else {
        qCInfo(lcApp).noquote() << "a change answered for a session no longer in:" << m_spec.key;
        if (m_spec.orphaned)
            m_spec.orphaned(outcome);
    }

    Told told = m_spec.told ? m_spec.told(outcome) : defaultTold(outcome);
    if (outcome.result == Result::Failed && told.kind == Told::Kind::Error)
        told.text = failureText(outcome, told.text);
    if (!toldHere || (!formOpen && !outcome.taken()))
        told = Told::nothing();
    // Refused for a session the service forgot: the notice that offers the
    // login is the one word, never a "请先登录" of the request's own over it.
    if (outcome.result == Result::Refused && QSNSessionRefusal::instance()->speaksFor(outcome.reply))
        told = Told::nothing();
    if (m_handedOn) {
        // The next step's answer is told, under the wait that shows on.
    } else if (ownWaitShows()) {
        if (told.kind == Told::Kind::Nothing)
            qh::ProgressHud::dismiss(m_window);
        else
            show(told, m_window);
    } else {
        tell(told, m_window);
    }
    Q_EMIT finished(outcome);
    deleteLater();
}

namespace {
// Held by the login page's blocks: the login page keeps them until it goes,
// and runs neither when the user closes it. Gone without a login, the
// request is dropped.
class LoginWait
{
public:
    explicit LoginWait(std::function<void()> dropped) : m_dropped(std::move(dropped)) {}
    ~LoginWait()
    {
        if (m_dropped)
            QTimer::singleShot(0, qApp, std::move(m_dropped));
    }
    Q_DISABLE_COPY_MOVE(LoginWait)
    void loggedIn() { m_dropped = {}; }

private:
    std::function<void()> m_dropped;
};
} // namespace

void QSNChange::sendAfterLogin()
{
    AppUserInformation *user = AppUserInformation::shareUserInformation();
    // The service no longer knows the session the request carried: it is
    // of no more use. A login made meanwhile is left alone.
    if (AppUserInformation::isLogin() && user->GetToken() == m_session)
        AppUserInformation::logout();
    QPointer<QSNChange> self(this);
    auto wait = std::make_shared<LoginWait>([self] {
        if (!self)
            return;
        qCInfo(lcApp).noquote() << "a change refused for a forgotten session is dropped: no login" << self->m_spec.key;
        self->end();
        self->deleteLater();
    });
    user->isLoginWithloninSuccessBlock(
        [self, wait] {
            wait->loggedIn();
            if (!self)
                return;
            const QString fresh = sessionNow();
            if (self->m_spec.parameters.contains(QStringLiteral("token")))
                self->m_spec.parameters.insert(QStringLiteral("token"), fresh);
            if (self->m_spec.values.typeId() == QMetaType::QVariantMap) {
                QVariantMap values = self->m_spec.values.toMap();
                if (values.contains(QStringLiteral("token"))) {
                    values.insert(QStringLiteral("token"), fresh);
                    self->m_spec.values = values;
                }
            }
            self->m_session = fresh;
            self->m_left = false;
            self->m_waited = false;
            qCInfo(lcApp).noquote() << "a change refused for a forgotten session goes again after the login:"
                                    << self->m_spec.key;
            self->go();
        },
        [wait] {});
}

void QSNChange::end()
{
    if (m_spec.ended)
        std::exchange(m_spec.ended, {})();
}

// --- The requests several pages send --------------------------------------------

QSNChange::Spec QSNChange::followSpec(bool follow, const QString &uid)
{
    Spec spec;
    spec.url = qh::AppConfig::instance().contentUrl(follow ? QSNFollowRequest::kFollowAction
                                                           : QSNFollowRequest::kUnfollowAction);
    spec.parameters = {{QStringLiteral("uid"), uid}, {QStringLiteral("token"), sessionNow()}};
    spec.key = QStringLiteral("follow") + QSNFollowRequest::requestKey(follow, uid);
    spec.state = {State::Kind::Follow, uid, follow};
    spec.loginAgain = true;
    return spec;
}

QSNChange::Spec QSNChange::favourSpec(bool add, const QString &docid)
{
    Spec spec;
    spec.url = qh::AppConfig::instance().contentUrl(add ? QStringLiteral("Favor&a=post") : QStringLiteral("Favor&a=cancel"));
    spec.parameters = {{QStringLiteral("docid"), docid}, {QStringLiteral("token"), sessionNow()}};
    spec.key = (add ? QStringLiteral("favour+") : QStringLiteral("favour-")) + docid;
    spec.state = {State::Kind::Favour, docid, add};
    spec.loginAgain = true;
    return spec;
}

QSNChange::Spec QSNChange::blockSpec(bool block, const QString &touid)
{
    Spec spec;
    spec.url = qh::AppConfig::instance().messageUrl(QStringLiteral("block"));
    spec.parameters = {{QStringLiteral("touid"), touid}, {QStringLiteral("isblock"), block ? QStringLiteral("1") : QStringLiteral("0")}};
    spec.key = (block ? QStringLiteral("block+") : QStringLiteral("block-")) + touid;
    spec.state = {State::Kind::Block, touid, block};
    return spec;
}

// --- What changed ----------------------------------------------------------------

QSNChangeState *QSNChangeState::instance()
{
    static auto *state = new QSNChangeState;
    return state;
}

namespace {
QString stateKey(QSNChange::State::Kind kind, const QString &id)
{
    return QString::number(int(kind)) + QLatin1Char(':') + id;
}
} // namespace

std::optional<bool> QSNChangeState::known(QSNChange::State::Kind kind, const QString &id) const
{
    if (m_session != sessionNow())
        return std::nullopt;
    const auto it = m_states.constFind(stateKey(kind, id));
    return it == m_states.cend() ? std::nullopt : std::optional<bool>(*it);
}

std::optional<bool> QSNChangeState::followed(const QString &uid) const
{
    return known(QSNChange::State::Kind::Follow, uid);
}

std::optional<bool> QSNChangeState::favoured(const QString &docid) const
{
    return known(QSNChange::State::Kind::Favour, docid);
}

std::optional<bool> QSNChangeState::blocked(const QString &uid) const
{
    return known(QSNChange::State::Kind::Block, uid);
}

void QSNChangeState::publish(const QSNChange::State &state)
{
    if (state.kind == QSNChange::State::Kind::None || state.id.isEmpty())
        return;
    const QString session = sessionNow();
    if (m_session != session) {
        m_states.clear();
        m_session = session;
    }
    m_states.insert(stateKey(state.kind, state.id), state.on);
    switch (state.kind) {
    case QSNChange::State::Kind::Follow:
        Q_EMIT followChanged(state.id, state.on);
        break;
    case QSNChange::State::Kind::Favour:
        Q_EMIT favourChanged(state.id, state.on);
        break;
    case QSNChange::State::Kind::Block:
        Q_EMIT blockChanged(state.id, state.on);
        break;
    case QSNChange::State::Kind::None:
        break;
    }
}
