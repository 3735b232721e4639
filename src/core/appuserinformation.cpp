/*
 * Keeps the signed-in user's record in UserDefaults under one key and maps it by field name into
 * the shared AppUserInformation. Login replies are flattened before storing: the user object plus
 * the token and uid from the token object. Every store raises the update flag and starts a reload
 * of the circle titles. Login is judged only by whether a record is stored. The login page itself
 * comes from an installed AppLoginPresenter, which this code presents and dismisses.
 */
#include "appuserinformation.h"

#include "qsncircleheadermodel.h"
#include "qsnupdatedatas.h"

#include "platform/base/logging.h"
#include "platform/base/notificationcenter.h"
#include "platform/base/userdefaults.h"

const QString AppUserInformation::kUserInformationKey = QStringLiteral("APPUserInformationKey");
const QString AppUserInformation::kLogoutNotification = QStringLiteral("QSNLogoutNotification");

namespace {

std::unique_ptr<AppLoginPresenter> &presenterSlot()
{
    // A function-local static, so the presenter lives until program exit; setLoginPresenter
    // replaces and destroys any earlier one.
    static std::unique_ptr<AppLoginPresenter> presenter;
    return presenter;
}

bool isDictionary(const QVariant &v)
{
    const int id = v.metaType().id();
    // Maps, hashes and TRKMutableDictionary values count as dictionaries; anything else is passed
    // through or ignored by the callers.
    return id == QMetaType::QVariantMap || id == QMetaType::QVariantHash
        || v.metaType() == QMetaType::fromType<TRKMutableDictionary>();
}

QVariantMap toMap(const QVariant &v)
{
    // A hash is copied entry by entry into a map; other types use QVariant's own map conversion.
    if (v.metaType().id() == QMetaType::QVariantHash) {
        QVariantMap map;
        const QVariantHash hash = v.toHash();
        for (auto it = hash.begin(); it != hash.end(); ++it)
            map.insert(it.key(), it.value());
        return map;
    }
    return v.toMap();
}

} // namespace

AppUserInformation *AppUserInformation::shareUserInformation()
{
    // Created on first use and never deleted; its constructor loads the stored record.
    static AppUserInformation *session = new AppUserInformation;
    return session;
}

AppUserInformation::AppUserInformation(QObject *parent)
    : TRKModel(parent)
{
    GetAppUserInformation();
}

AppUserInformation::~AppUserInformation() = default;

QVariantMap AppUserInformation::GetAppUserInformation()
{
    // Without a stored record the object's fields are left unchanged and an empty map is returned.
    if (!isLogin())
        return {};
    const QVariant stored = qh::UserDefaults::standard()->value(kUserInformationKey);
    mappingWithDictionary(stored);
    return toMap(stored);
}

void AppUserInformation::appStoredUserInformation(const QVariant &payload, const QString &icon)
{
    QVariant record = payload;
    if (isDictionary(payload)) {
        const QVariantMap map = toMap(payload);
        const auto user = map.constFind(QStringLiteral("user"));
        // A login reply looks like {user: {...}, token: {token, uid}}. Example: user {name: n}
        // with token {token: t, uid: 5} is stored as {name: n, token: t, uid: 5}.
        if (user != map.constEnd()) {
            const QVariantMap tokenObject = toMap(map.value(QStringLiteral("token")));
            const QVariant token = tokenObject.value(QStringLiteral("token"));
            // A session without a token would count as logged in while every
            // request went out anonymous: such a reply is not stored.
            if (isNull(token) || token.toString().isEmpty()) {
                qCWarning(lcApp) << "login reply without a token; the session is not stored";
                return;
            }
            QVariantMap built = toMap(*user);
            built.insert(QStringLiteral("token"), token);
            if (tokenObject.contains(QStringLiteral("uid")))
                built.insert(QStringLiteral("uid"), tokenObject.value(QStringLiteral("uid")));
            record = built;
        }
    }
    if (isDictionary(record)) {
        QVariantMap map = toMap(record);
        // A null avatar is filled from icon, or from fixed text when icon is null, as it is for
        // editeData.
        if (isNull(map.value(QStringLiteral("avatar"))))
            map.insert(QStringLiteral("avatar"), icon.isNull() ? QStringLiteral("as") : icon);
        record = map;
    }
    appStoreDataObject(record, kUserInformationKey);
    // Also reloads this object's fields from the record just stored.
    GetAppUserInformation();
}

void AppUserInformation::appStoreDataObject(const QVariant &object, const QString &key)
{
    // Non-dictionary objects are dropped without storing or notifying.
    if (!isDictionary(object))
        return;
    const QVariantMap source = toMap(object);
    QVariantMap stored;
    for (auto it = source.begin(); it != source.end(); ++it)
        stored.insert(it.key(), isNull(it.value()) ? QVariant(QStringLiteral(" ")) : it.value());

    // The update flag is raised before the write, so pages that check it will ask again.
    QSNUpdateDatas::updateManager()->setIsUpdateDatas(true);
    auto *defaults = qh::UserDefaults::standard();
    defaults->setValue(key, stored);
    defaults->synchronize();
    // The shared session takes the new record before anything is sent, so
    // the reload below already carries the new user's token.
    if (key == kUserInformationKey)
        shareUserInformation()->GetAppUserInformation();
    // Circles depend on the user; the reload only has to be started.
    QSNCircleHeaderModel::headTitlesManager()->GetTitlesWithSuccess([](const QVariant &) {});
}

void AppUserInformation::editeData(const QVariant &value, const QString &key)
{
    QVariantMap changed = toMap(qh::UserDefaults::standard()->value(kUserInformationKey));
    // A null value removes the field; the edited record then goes through the normal store path,
    // including the avatar fallback.
    if (isNull(value))
        changed.remove(key);
    else
        changed.insert(key, value);
    // The record holds the token: name the fields, never their values.
    qCDebug(lcApp) << "oldDict" << changed.keys();
    appStoredUserInformation(changed, QString());
}

QString AppUserInformation::GetToken() const
{
    if (m_token.isEmpty())
        return QStringLiteral("");
    return m_token;
}

bool AppUserInformation::isLogin()
{
    // True for any stored record, whether or not it holds a token.
    return !isNull(qh::UserDefaults::standard()->value(kUserInformationKey));
}

void AppUserInformation::logout()
{
    AppUserInformation *session = shareUserInformation();
    // Read before clearing, so the logout notification is posted only when a session was actually
    // held.
    const bool held = isLogin() || !session->token().isEmpty();
    auto *defaults = qh::UserDefaults::standard();
    defaults->remove(kUserInformationKey);
    session->setToken(QString());
    defaults->synchronize();
    if (held)
        qh::NotificationCenter::defaultCenter()->post(kLogoutNotification);
}

// Clears the stored record and this object's token without posting the logout notification.
void AppUserInformation::deleteUserInformation()
{
    auto *defaults = qh::UserDefaults::standard();
    defaults->remove(kUserInformationKey);
    m_token.clear();
    defaults->synchronize();
}

// --- login gate ---

void AppUserInformation::setLoginPresenter(std::unique_ptr<AppLoginPresenter> presenter)
{
    presenterSlot() = std::move(presenter);
}

AppLoginPresenter *AppUserInformation::loginPresenter()
{
    return presenterSlot().get();
}

QObject *AppUserInformation::presentLoginPage(QObject *fromPage, std::function<void()> loginBlock,
                                              std::function<void()> cancelBlock)
{
    AppLoginPresenter *presenter = loginPresenter();
    // Without a presenter the login cannot be shown: the stored login page is cleared and null is
    // returned.
    if (!presenter) {
        qCWarning(lcApp) << "no login page is available";
        m_loginViewController = nullptr;
        return nullptr;
    }
    m_loginViewController = presenter->presentLogin(fromPage, std::move(loginBlock), std::move(cancelBlock));
    return m_loginViewController;
}

bool AppUserInformation::isLoginWithloninSuccessBlock(std::function<void()> success, std::function<void()> cancel)
{
    if (isLogin()) {
        if (success)
            success();
        return true;
    }
    QPointer<AppUserInformation> self(this);
    // After a successful login the presented login page is dismissed first, then success runs.
    auto loginBlock = [self, success] {
        if (self)
            self->__cancelLogin();
        if (success)
            success();
    };
    auto cancelBlock = [cancel] {
        if (cancel)
            cancel();
    };
    // Presented with no originating page; false means the caller's action waits for the login.
    presentLoginPage(nullptr, loginBlock, cancelBlock);
    return false;
}

bool AppUserInformation::isLoginWithViewController(QObject *viewController)
{
    if (isLogin())
        return true;
    QPointer<AppUserInformation> self(this);
    auto loginBlock = [self] {
        qCDebug(lcApp) << "QSLoginaViewControllerQSLoginaViewControllerQSLoginaViewController";
        if (self)
            self->__cancelLogin();
    };
    // Cancelling does nothing here; only a successful login dismisses the page.
    presentLoginPage(viewController, loginBlock, [] {});
    return false;
}

void AppUserInformation::__cancelLogin()
{
    AppLoginPresenter *presenter = loginPresenter();
    // Dismisses only when both a presenter and a presented login page are known.
    if (presenter && m_loginViewController)
        presenter->dismissLogin(m_loginViewController);
}
