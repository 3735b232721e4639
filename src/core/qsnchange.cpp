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

// The account logged in now (empty: none). A session token changes with
// every login; the account stays.
QString accountNow()
{
    return AppUserInformation::isLogin() ? AppUserInformation::shareUserInformation()->uid() : QString();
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
const QString QSNChange::kSetEarlier = QStringLiteral("生效的是上一次提交的内容，之后的改动没有提交");
const QString QSNChange::kNotTaken = QStringLiteral("没有提交成功，请重试");

QSNChange::QSNChange(Order order)
    : m_order(std::move(order))
    , m_session(sessionNow())
    , m_uid(accountNow())
{
    if (!m_order.values.isValid())
        m_order.values = m_order.parameters;
    if (m_order.page)
        m_window = m_order.page->window();
}

QSNChange *QSNChange::send(Order order)
{
    if (!order.key.isEmpty()) {
        if (QSNChange *out = table().value(keyFor(order.key, sessionNow()))) {
            const QVariant values = order.values.isValid() ? order.values : QVariant(order.parameters);
            if (values != out->m_order.values) {
                // Its answer would be told for values the user has since
                // replaced: nothing goes, the form keeps the new ones for a
                // tap once that answer is in.
                qCInfo(lcApp).noquote() << "a change confirmed again with other values while one is out:" << order.key;
                qh::ProgressHud::showError(kBusy, order.page ? order.page->window() : nullptr);
                return nullptr;
            }
            out->join(std::move(order));
            return out;
        }
    }
    auto *change = new QSNChange(std::move(order));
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
    return keyFor(m_order.key, m_session);
}

void QSNChange::join(Order order)
{
    // The same confirmation from the page now asking (the form opened
    // again, the sheet sent again): its answer goes there.
    if (order.page) {
        m_order.page = order.page;
        m_window = order.page->window();
    }
    m_order.form = order.form;
    // What to do with the answer belongs to the step out: a tap that
    // starts a chain again while its next step is out waits for that
    // step's answer as it is.
    if (order.url == m_order.url) {
        if (order.acted)
            m_order.acted = std::move(order.acted);
        if (order.told)
            m_order.told = std::move(order.told);
    }
    if (order.left)
        m_order.left = std::move(order.left);
    if (order.shown)
        m_order.shown = std::move(order.shown);
    // Both askers hear that it is out no more.
    if (order.ended) {
        if (m_order.ended) {
            m_order.ended = [first = std::move(m_order.ended), second = std::move(order.ended)] {
                first();
                second();
            };
        } else {
            m_order.ended = std::move(order.ended);
        }
    }
    if (order.wait) {
        m_order.wait = order.wait;
        showWait();
    }
}

void QSNChange::go()
{
    if (!m_order.key.isEmpty())
        table().insert(tableKey(), this);
    if (m_order.wait)
        showWait();
    QPointer<QSNChange> self(this);
    const bool content = m_order.envelope == Envelope::Content;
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
    if (m_order.file) {
        // Built whole here, so that the request layer sends it once: a
        // multipart body of Qt's own would go again by itself.
        const auto [body, type] = QSNHttp::multipartForm(m_order.parameters, *m_order.file);
        request = QSNHttp::send(
            QSNHttp::Method::Post, QUrl(m_order.url), body, type, nullptr,
            QSNSessionRefusal::watched(m_order.parameters.value(QStringLiteral("token")).toString(),
                                       [received, failed](QNetworkReply *, const QByteArray &bytes,
                                                          const QSNNetworkError &error) {
                                           if (error.isError())
                                               failed(error);
                                           else
                                               received(bytes);
                                       }));
    } else if (m_order.transport == Transport::Plain) {
        LNRequestModel *older = LNRequestModel::requestManager();
        older->postLNRequestWithParam(m_order.parameters, m_order.url,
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
            gateway->POST_N(m_order.url, m_order.parameters, success, failure);
        else
            gateway->POST(m_order.url, m_order.parameters, success, failure);
        request = gateway->operation();
    }
    // Sent by the tap that showed a wait, it would be that wait's, and end
    // unanswered when the user leaves it.
    qh::ProgressHud::keepRequest(request);
}

void QSNChange::showWait()
{
    QWidget *window = m_order.page ? m_order.page->window() : m_window.data();
    m_window = window;
    m_left = false;
    m_waited = true;
    m_waitGone = false;
    // The wait shown again for the same request (a join) is still its own.
    for (const QMetaObject::Connection &c : std::as_const(m_waitWatch))
        disconnect(c);
    qh::ProgressHud::show(m_order.wait.value_or(QString()), window);
    watchWait();
    qh::ProgressHud::keepRequestsWhenLeft(window);
    QPointer<QSNChange> self(this);
    qh::ProgressHud::whenLeft(
        this,
        [self] {
            self->m_left = true;
            qCInfo(lcApp).noquote() << "the wait of a change was left; its answer is still read:" << self->m_order.key;
            if (self->m_order.left)
                self->m_order.left();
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
    return isOpen(m_order.page);
}

QSNChange *QSNChange::sendNext(Order next)
{
    next.page = next.page ? next.page : m_order.page;
    auto *change = new QSNChange(std::move(next));
    change->m_window = m_window;
    change->m_session = m_session;
    const bool waiting = ownWaitShows();
    const std::optional<QString> wait = change->m_order.wait;
    change->m_order.wait.reset();
    m_handedOn = true;
    change->go();
    change->m_order.wait = wait;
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
                if (taker->m_order.left)
                    taker->m_order.left();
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
    // Sent, and no answer came: what the service holds now says how it
    // went. Still out meanwhile, so a second confirmation waits for it.
    if (outcome.result == Result::Failed && outcome.error.outcomeUnknown && m_order.readBack && !m_readingBack
        && sessionNow() == m_session) {
        readBack(std::move(outcome));
        return;
    }
    if (!m_order.key.isEmpty() && table().value(tableKey()) == this)
        table().remove(tableKey());
    const QString session = sessionNow();
    const bool sameSession = session == m_session;
    // Nobody else to mislead: the user who only logged out since still
    // hears how it went.
    const bool toldHere = sameSession || session.isEmpty();
    const bool sessionRefused = outcome.result == Result::Refused && QSNReplyEnvelope::isSessionRefusal(outcome.reply);

    // The login it leads to is for the session that sent it, while the
    // user is still with it: a login made meanwhile (another account, or
    // nobody in any more) asked for nothing.
    if (m_order.loginAgain && sessionRefused && sameSession && !m_left) {
        // Said over the wait it ends, then the login page comes.
        const Told told = m_order.told ? m_order.told(outcome) : defaultTold(outcome);
        if (ownWaitShows())
            show(told, m_window);
        else
            tell(told, m_window);
        sendAfterLogin(outcome);
        return;
    }

    // Judged before the answer acts: a form it closes is one the user had
    // open, and shows what the user typed since.
    const bool formOpen = !m_order.form || pageOpen();
    const QVariant shownNow = outcome.taken() && m_order.shown && pageOpen() ? m_order.shown() : QVariant();
    const bool otherValuesShown = shownNow.isValid() && shownNow != m_order.values;
    end();
    if (sameSession) {
        if (m_order.acted)
            m_order.acted(outcome);
        if (outcome.taken() && m_order.state.kind != State::Kind::None)
            QSNChangeState::instance()->publish(m_order.state);
    } else {
        qCInfo(lcApp).noquote() << "a change answered for a session no longer in:" << m_order.key;
        if (m_order.orphaned)
            m_order.orphaned(outcome);
    }

    Told told = m_order.told ? m_order.told(outcome) : defaultTold(outcome);
    if (outcome.result == Result::Failed && told.kind == Told::Kind::Error)
        told.text = failureText(outcome, told.text);
    if (!toldHere || (!formOpen && !outcome.taken()))
        told = Told::nothing();
    // Refused for a session the service forgot: the notice that offers the
    // login is the one word, never a "请先登录" of the request's own over it;
    // a session gone since is nobody's to hear of.
    if (sessionRefused && (!sameSession || QSNSessionRefusal::instance()->speaksFor(outcome.reply)))
        told = Told::nothing();
    // The form still shows the values the user changed after this
    // confirmation: its success says they are not what was set.
    if (otherValuesShown && told.kind != Told::Kind::Error) {
        told = told.kind == Told::Kind::Nothing ? Told{Told::Kind::Info, kSetEarlier}
                                                : Told{told.kind, told.text + QLatin1Char('\n') + kSetEarlier};
    }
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

void QSNChange::readBack(Outcome outcome)
{
    m_readingBack = true;
    qCInfo(lcApp).noquote() << "a change answered by nobody is read back:" << m_order.key;
    QPointer<QSNChange> self(this);
    const auto settle = [self, unknown = std::move(outcome)](std::optional<bool> took) {
        if (!self)
            return;
        Outcome outcome = unknown;
        if (took) {
            outcome.readBack = true;
            if (*took) {
                outcome.result = Result::Taken;
                outcome.message.clear();
                outcome.error = {};
            } else {
                // It never reached the service: a failure like any other.
                outcome.error.outcomeUnknown = false;
                outcome.message = kNotTaken;
            }
        }
        self->answer(std::move(outcome));
    };
    const ReadBack &how = *m_order.readBack;
    QSNNetworkRequest::requestManager()->POST_N(
        how.url, how.parameters,
        [self, settle](QNetworkReply *, const QByteArray &bytes) {
            if (!self)
                return;
            TRKModel::parseJSONInBackground(bytes, self, [self, settle](const QVariant &reply) {
                if (!self)
                    return;
                const ReadBack &how = *self->m_order.readBack;
                settle(reply.isValid() && how.took ? how.took(reply) : std::nullopt);
            });
        },
        [self, settle](QNetworkReply *, const QSNNetworkError &) {
            if (!self)
                return;
            TRKModel::afterPendingReplies(self, [settle] { settle(std::nullopt); });
        },
        this);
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

void QSNChange::sendAfterLogin(const Outcome &refusal)
{
    // The service no longer knows the session the request carried (the
    // one in now): it is of no more use.
    if (AppUserInformation::isLogin() && sessionNow() == m_session)
        AppUserInformation::logout();
    QPointer<QSNChange> self(this);
    auto wait = std::make_shared<LoginWait>([self] {
        if (!self)
            return;
        qCInfo(lcApp).noquote() << "a change refused for a forgotten session is dropped: no login" << self->m_order.key;
        self->end();
        self->deleteLater();
    });
    AppUserInformation::shareUserInformation()->isLoginWithloninSuccessBlock(
        [self, wait, refusal] {
            wait->loggedIn();
            if (!self)
                return;
            // Another account: it never asked for this. (Sent by nobody,
            // it was asked by whoever logs in now.)
            if (!self->m_uid.isEmpty() && accountNow() != self->m_uid) {
                self->orphan(refusal);
                return;
            }
            const QString fresh = sessionNow();
            if (self->m_order.parameters.contains(QStringLiteral("token")))
                self->m_order.parameters.insert(QStringLiteral("token"), fresh);
            if (self->m_order.values.typeId() == QMetaType::QVariantMap) {
                QVariantMap values = self->m_order.values.toMap();
                if (values.contains(QStringLiteral("token"))) {
                    values.insert(QStringLiteral("token"), fresh);
                    self->m_order.values = values;
                }
            }
            self->m_session = fresh;
            self->m_left = false;
            self->m_waited = false;
            qCInfo(lcApp).noquote() << "a change refused for a forgotten session goes again after the login:"
                                    << self->m_order.key;
            self->go();
        },
        [wait] {});
}

void QSNChange::orphan(const Outcome &outcome)
{
    qCInfo(lcApp).noquote() << "a change refused for a forgotten session is not sent for another account:"
                            << m_order.key;
    end();
    if (m_order.orphaned)
        m_order.orphaned(outcome);
    Q_EMIT finished(outcome);
    deleteLater();
}

void QSNChange::end()
{
    if (m_order.ended)
        std::exchange(m_order.ended, {})();
}

// --- The requests several pages send --------------------------------------------

QSNChange::Order QSNChange::followOrder(bool follow, const QString &uid)
{
    Order order;
    order.url = qh::AppConfig::instance().contentUrl(follow ? QSNFollowRequest::kFollowAction
                                                           : QSNFollowRequest::kUnfollowAction);
    order.parameters = {{QStringLiteral("uid"), uid}, {QStringLiteral("token"), sessionNow()}};
    order.key = QStringLiteral("follow") + QSNFollowRequest::requestKey(follow, uid);
    order.state = {State::Kind::Follow, uid, follow};
    order.loginAgain = true;
    return order;
}

QSNChange::Order QSNChange::favourOrder(bool add, const QString &docid)
{
    Order order;
    order.url = qh::AppConfig::instance().contentUrl(add ? QStringLiteral("Favor&a=post") : QStringLiteral("Favor&a=cancel"));
    order.parameters = {{QStringLiteral("docid"), docid}, {QStringLiteral("token"), sessionNow()}};
    order.key = (add ? QStringLiteral("favour+") : QStringLiteral("favour-")) + docid;
    order.state = {State::Kind::Favour, docid, add};
    order.loginAgain = true;
    return order;
}

QSNChange::Order QSNChange::blockOrder(bool block, const QString &touid)
{
    Order order;
    order.url = qh::AppConfig::instance().messageUrl(QStringLiteral("block"));
    order.parameters = {{QStringLiteral("touid"), touid}, {QStringLiteral("isblock"), block ? QStringLiteral("1") : QStringLiteral("0")}};
    order.key = (block ? QStringLiteral("block+") : QStringLiteral("block-")) + touid;
    order.state = {State::Kind::Block, touid, block};
    return order;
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

std::optional<bool> QSNChangeState::known(QSNChange::State::Kind kind, const QString &id, quint64 after) const
{
    if (m_session != sessionNow())
        return std::nullopt;
    const auto it = m_states.constFind(stateKey(kind, id));
    return it == m_states.cend() || it->mark <= after ? std::nullopt : std::optional<bool>(it->on);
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

std::optional<bool> QSNChangeState::followedAfter(const QString &uid, quint64 mark) const
{
    return known(QSNChange::State::Kind::Follow, uid, mark);
}

std::optional<bool> QSNChangeState::favouredAfter(const QString &docid, quint64 mark) const
{
    return known(QSNChange::State::Kind::Favour, docid, mark);
}

std::optional<bool> QSNChangeState::blockedAfter(const QString &uid, quint64 mark) const
{
    return known(QSNChange::State::Kind::Block, uid, mark);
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
    m_states.insert(stateKey(state.kind, state.id), Taken{state.on, ++m_mark});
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
