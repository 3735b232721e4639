/*
 * Helpers shared by the account pages: posts to the account service, reply checks, the device id,
 * field and button construction, navigation, and a shake for error labels. Requests go out through
 * post or through QSNChange orders built by formOrder. errorText and formTold turn replies into
 * user messages, and storeSession saves a successful reply's data. Several helpers keep state on
 * the widgets as dynamic properties ("keyboardType", "restPos", "tag", "imageName") so that later
 * calls can read it back.
 */
#include "accountsupport.h"

#include "core/appuserinformation.h"
#include "core/qscommon.h"
#include "core/qsnnetworkrequest.h"
#include "core/qsnreplyenvelope.h"
#include "core/qsnsessionrefusal.h"
#include "core/trkmodel.h"
#include "core/qsnuserdocid.h"
#include "platform/base/logging.h"
#include "platform/widgets/progresshud.h"
#include "platform/views/navigationstack.h"
#include "platform/views/page.h"
#include "platform/views/pageregistry.h"
#include "platform/views/pictures.h"

#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSequentialAnimationGroup>
#include <QUuid>

#include <algorithm>

namespace QSAccount {

// The body is parsed as JSON before reply sees it. Either callback may be empty and is then
// skipped. context is handed to the request manager with the request.
void post(const QString &path, const QVariantMap &parameters, QObject *context, ReplyBlock reply,
          FailureBlock failure)
{
    QSNNetworkRequest::requestManager()->POST(
        serviceUrl(path), parameters,
        [reply = std::move(reply)](QNetworkReply *, const QByteArray &body) {
            if (reply)
                reply(TRKModel::parseJSON(body));
        },
        [failure = std::move(failure)](QNetworkReply *, const QSNNetworkError &error) {
            if (failure)
                failure(error);
        },
        context);
}

bool isEmptyReply(const QVariant &reply)
{
    // Anything that is not a dictionary, or is an empty one, counts as empty.
    return !QSNReplyEnvelope::isDictionary(reply) || reply.toMap().isEmpty();
}

QString deviceId()
{
    // The id is created once and stored through the UDID manager, so later calls return the same
    // uppercase UUID without braces.
    TRKUDID *udid = TRKUDID::UDIDManager();
    QString id = udid->UDID();
    if (id.isEmpty()) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        udid->setUDID(id);
    }
    return id;
}

void setKeyboard(QLineEdit *field, Keyboard keyboard)
{
    Qt::InputMethodHints hints = Qt::ImhNone;
    switch (keyboard) {
    case Keyboard::Default: break;
    case Keyboard::NumberPad: hints = Qt::ImhDigitsOnly; break;
    case Keyboard::Email: hints = Qt::ImhEmailCharactersOnly; break;
    case Keyboard::AsciiCapable: hints = Qt::ImhLatinOnly | Qt::ImhNoPredictiveText; break;
    }
    // Hidden-text fields get the sensitive-data hints on top of the keyboard's own, so hints must
    // be recomputed whenever the echo mode changes.
    if (field->echoMode() != QLineEdit::Normal)
        hints |= Qt::ImhSensitiveData | Qt::ImhNoPredictiveText;
    field->setInputMethodHints(hints);
    // Stored so that keyboard() can read the choice back; a field never passed through here reads
    // as Keyboard(0).
    field->setProperty("keyboardType", int(keyboard));
}

Keyboard keyboard(const QLineEdit *field)
{
    return Keyboard(field->property("keyboardType").toInt());
}

QLineEdit *makeField(QWidget *parent, const QString &placeholder, Keyboard kb, const QColor &placeholderColor,
                     int placeholderSize)
{
    auto *field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setClearButtonEnabled(true);
    field->setFrame(false);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, QColor(34, 34, 34));
    palette.setColor(QPalette::PlaceholderText, placeholderColor);
    field->setPalette(palette);
    QFont font = field->font();
    // placeholderSize sets the pixel size of the whole field's font, not only of the placeholder.
    font.setPixelSize(placeholderSize);
    field->setFont(font);
    setKeyboard(field, kb);
    return field;
}

void setSecureTextEntry(QLineEdit *field, bool secure)
{
    field->setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
    // Reapplies the stored keyboard so that the sensitive-data hints follow the echo mode in both
    // directions.
    setKeyboard(field, keyboard(field));
}

bool isSecureTextEntry(const QLineEdit *field)
{
    return field->echoMode() == QLineEdit::Password;
}

void setBackground(QWidget *view, const QColor &color)
{
    // Without auto-fill, the Window colour set in the palette would not be painted.
    view->setAutoFillBackground(true);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, color);
    view->setPalette(palette);
}

QPushButton *makeFilledButton(QWidget *parent, const QString &title, const QColor &background, int radius)
{
    auto *button = new QPushButton(title, parent);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:%2px;font-size:16px;}"
                                         "QPushButton:pressed{background:%3;}")
                              .arg(background.name())
                              .arg(radius)
                              .arg(background.darker(115).name()));
    return button;
}

QPushButton *makeOutlinedButton(QWidget *parent, const QString &title, const QColor &color, qreal borderWidth,
                                int radius, int fontSize)
{
    auto *button = new QPushButton(title, parent);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton{background:transparent;color:%1;border:%2px solid %1;"
                                         "border-radius:%3px;font-size:%4px;}"
                                         "QPushButton:pressed{background:%5;}")
                              .arg(color.name())
                              .arg(std::max<qreal>(1, borderWidth))
                              .arg(radius)
                              .arg(fontSize)
                              .arg(QColor(color.red(), color.green(), color.blue(), 30).name(QColor::HexArgb)));
    return button;
}

void setPicture(QLabel *imageView, const QString &name)
{
    imageView->setProperty("imageName", name);
    imageView->setScaledContents(true);
    // A label with no size yet gets a 20×20 picture, which setScaledContents then stretches to
    // whatever size the label later takes.
    imageView->setPixmap(qh::Pictures::pixmap(name, imageView->size().isEmpty() ? QSize(20, 20) : imageView->size()));
}

void popSelf(qh::Page *page, bool animated)
{
    if (!page)
        return;
    qh::NavigationStack *stack = page->navigationStack();
    // Pops only when the page is the visible top and not the root, so a call from a hidden page or
    // the root page does nothing.
    if (stack && stack->topPage() == page && stack->rootPage() != page)
        stack->popPage(animated);
}

void popToRoot(qh::Page *page, bool animated)
{
    if (page && page->navigationStack())
        page->navigationStack()->popToRoot(animated);
}

qh::Page *pushByName(qh::Page *from, const QString &className, bool animated)
{
    if (!from || !from->navigationStack())
        return nullptr;
    // Returns null without pushing when the class name is not registered.
    qh::Page *page = qh::PageRegistry::instance().create(className);
    if (page)
        from->navigationStack()->pushPage(page, animated);
    return page;
}

void shake(QLabel *label)
{
    if (!label)
        return;
    // A shake started while another runs restarts from the resting place.
    if (auto *running = label->findChild<QSequentialAnimationGroup *>(QStringLiteral("QSErrorShake"))) {
        running->stop();
        delete running;
    }
    // The first shake records the label's position and later shakes reuse it, so a label moved
    // after its first shake snaps back to the old place.
    if (!label->property("restPos").isValid())
        label->setProperty("restPos", label->pos());
    const QPoint rest = label->property("restPos").toPoint();
    label->move(rest + QPoint(-2, 0));

    auto *group = new QSequentialAnimationGroup(label);
    group->setObjectName(QStringLiteral("QSErrorShake"));
    auto *swing = new QPropertyAnimation(label, "pos");
    // 280 ms in total: four quarter steps of 70 ms, each between -2 and +2 px.
    swing->setDuration(70 * 2 * 2); // 0.07 s each way, auto-reversed, twice
    swing->setStartValue(rest + QPoint(-2, 0));
    swing->setKeyValueAt(0.25, rest + QPoint(2, 0));
    swing->setKeyValueAt(0.5, rest + QPoint(-2, 0));
    swing->setKeyValueAt(0.75, rest + QPoint(2, 0));
    swing->setEndValue(rest + QPoint(-2, 0));
    auto *settle = new QPropertyAnimation(label, "pos");
    settle->setDuration(50);
    // The settle has no start value, so it starts where the swing left the label (rest minus 2 px)
    // and returns to rest in 50 ms.
    settle->setEndValue(rest);
    group->addAnimation(swing);
    group->addAnimation(settle);
    // DeleteWhenStopped frees the group once it finishes, so a later shake finds no stale group.
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

QWidget *viewWithTag(QWidget *root, int tag)
{
    if (!root)
        return nullptr;
    // Searches every descendant, in findChildren order, and returns the first whose "tag" matches.
    // The root's own tag is never checked.
    const QList<QWidget *> all = root->findChildren<QWidget *>();
    for (QWidget *w : all) {
        const QVariant t = w->property("tag");
        if (t.isValid() && t.toInt() == tag)
            return w;
    }
    return nullptr;
}

} // namespace QSAccount

namespace QSAccount {

QString errorText(const QVariant &reply)
{
    const QString message = QSNReplyEnvelope::message(reply);
    // A blank or whitespace-only message falls back to a generic failure text.
    return message.trimmed().isEmpty() ? QStringLiteral("请求失败") : message;
}

void tellRefusal(const QVariant &reply, QWidget *hudWindow)
{
    // When the session-refusal handler speaks for the reply, its own notice takes over and only a
    // running spinner is dismissed. Any other reply shows its error in the HUD.
    if (!QSNSessionRefusal::instance()->speaksFor(reply)) {
        qh::ProgressHud::showError(errorText(reply), hudWindow);
        return;
    }
    if (qh::ProgressHud::currentKind(hudWindow) == qh::ProgressHud::Kind::Spinner)
        qh::ProgressHud::dismiss(hudWindow);
}

QString dataToken(const QVariant &reply)
{
    // A reply without a data map or a token key yields whatever textValue returns for an invalid
    // value.
    return QSNReplyEnvelope::textValue(QSNReplyEnvelope::data(reply).toMap().value(QStringLiteral("token")));
}

QPushButton *makeEyeButton(QWidget *parent)
{
    auto *button = new QPushButton(parent);
    // Checked shows the open-eye icon and unchecked the closed one. The button alone does not
    // change any field's echo mode.
    button->setCheckable(true);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;}"));
    QIcon icon;
    icon.addPixmap(qh::Pictures::pixmap(QStringLiteral("icon60_eye_close"), QSize(24, 24)), QIcon::Normal, QIcon::Off);
    icon.addPixmap(qh::Pictures::pixmap(QStringLiteral("icon60_eye_open"), QSize(24, 24)), QIcon::Normal, QIcon::On);
    button->setIcon(icon);
    button->setIconSize(QSize(24, 24));
    return button;
}

} // namespace QSAccount

#include "platform/base/appconfig.h"

QString QSAccount::serviceUrl(const QString &path)
{
    // Plain concatenation joins the two, so the slash must come from one side, as in
    // "/api/user/register".
    return qh::AppConfig::instance().accountBase() + path;
}

namespace QSAccount {
QSNChange::Order formOrder(qh::Page *page, const QString &path, const QVariantMap &parameters, const QString &status)
{
    QSNChange::Order order;
    order.url = serviceUrl(path);
    order.parameters = parameters;
    order.envelope = QSNChange::Envelope::Account;
    // The path also serves as the order's key.
    order.key = path;
    order.page = page;
    order.form = true;
    order.wait = status;
    return order;
}

QSNChange::Order registrationOrder(qh::Page *page, const QVariantMap &parameters)
{
    QSNChange::Order order = formOrder(page, QStringLiteral("/api/user/register"), parameters, QStringLiteral("正在注册…"));
    QPointer<qh::Page> self(page);
    // QPointer lets the callback see whether the page still exists. A taken reply stores the
    // session even when the wait was left or the page is gone; popping needs the page still open.
    order.acted = [self](const QSNChange::Outcome &outcome) {
        if (!outcome.taken())
            return;
        if (outcome.left)
            qCInfo(lcApp) << "a registration whose wait was left made the account";
        storeSession(outcome.reply);
        if (isOpen(self))
            popToRoot(self);
    };
    order.told = [](const QSNChange::Outcome &outcome) {
        // An empty success text means the reply's own message is shown.
        return formTold(outcome, {}, QStringLiteral("请检测网络连接！"));
    };
    return order;
}

QSNChange::Told formTold(const QSNChange::Outcome &outcome, const QString &taken, const QString &failed)
{
    switch (outcome.result) {
    case QSNChange::Result::Taken:
        return QSNChange::Told::success(taken.isEmpty() ? QSNReplyEnvelope::message(outcome.reply) : taken);
    case QSNChange::Result::Refused:
        // A forgotten session: the notice says so and offers the login.
        if (QSNSessionRefusal::instance()->speaksFor(outcome.reply))
            return QSNChange::Told::nothing();
        return QSNChange::Told::error(errorText(outcome.reply));
    case QSNChange::Result::Failed:
        break;
    }
    // Failed results, and any result outside the listed ones, show the given failure text.
    return QSNChange::Told::error(failed);
}

void storeSession(const QVariant &decoded)
{
    QVariantMap reply = decoded.toMap();
    QSCommon::null(reply);
    AppUserInformation::shareUserInformation()->appStoredUserInformation(QSNReplyEnvelope::data(reply));
}

bool isOpen(const qh::Page *page)
{
    qh::NavigationStack *stack = page ? page->navigationStack() : nullptr;
    // A page counts as open while its stack still lists it anywhere, not only on top.
    return stack && stack->pages().contains(const_cast<qh::Page *>(page));
}
} // namespace QSAccount
