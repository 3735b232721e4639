#pragma once

#include "core/qsnhttp.h"
#include "core/qsnchange.h"

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace qh {
class Page;
} // namespace qh

// Small helpers every account form shares: reading replies, the device
// identifier, fields with the phone keyboards they ask for, the drawn
// pictures, the brand colours and leaving a page.
namespace QSAccount {

// The account forms' red (lines and main buttons) and their background.
inline QColor formRed() { return QColor(251, 78, 69); }
inline QColor formBackground() { return QColor(249, 249, 249); }
inline QColor brandRed() { return QColor(238, 85, 88); }

// A form POST to the account service (`path` as the service names it,
// "/api/home/login"). `reply` gets the body as the app's reply reader reads
// it (the object or list; invalid when the body is not JSON), `failure` the
// transport's failure; both are skipped once `context` is gone.
using ReplyBlock = std::function<void(const QVariant &reply)>;
using FailureBlock = std::function<void(const QSNNetworkError &error)>;
void post(const QString &path, const QVariantMap &parameters, QObject *context, ReplyBlock reply,
          FailureBlock failure);
// A reply that holds nothing to read: not a dictionary, or an empty one.
[[nodiscard]] bool isEmptyReply(const QVariant &reply);

// The device identifier sent as "deviceid": the keychain's, made once
// (random) and kept there when the device has none yet.
[[nodiscard]] QString deviceId();

// The keyboard a field asks for. On a desktop it is a hint only; the kind
// is kept on the field (property "keyboardType") so tests can read it.
enum class Keyboard { Default, NumberPad, Email, AsciiCapable };
void setKeyboard(QLineEdit *field, Keyboard keyboard);
[[nodiscard]] Keyboard keyboard(const QLineEdit *field);

// A white single-line field with a placeholder in `placeholderColor` at
// `placeholderSize` and the clear button while editing.
QLineEdit *makeField(QWidget *parent, const QString &placeholder, Keyboard keyboard,
                     const QColor &placeholderColor = QColor(74, 74, 74), int placeholderSize = 15);
// Secure entry on or off (the text shows as dots when on).
void setSecureTextEntry(QLineEdit *field, bool secure);
[[nodiscard]] bool isSecureTextEntry(const QLineEdit *field);

void setBackground(QWidget *view, const QColor &color);
// A filled button: white title on `background`, rounded corners.
QPushButton *makeFilledButton(QWidget *parent, const QString &title, const QColor &background, int radius = 5);
// An outlined button: title and border in `color`.
QPushButton *makeOutlinedButton(QWidget *parent, const QString &title, const QColor &color, qreal borderWidth,
                                int radius, int fontSize);

// Shows a named picture ("phone-on@2x", "line_zc", ...) on an image label
// at the label's size and remembers its name (property "imageName").
void setPicture(QLabel *imageView, const QString &name);

// The page's navigation stack pops the page when it is on top and not the
// stack's root (a root page, shown by the login gate, stays).
void popSelf(qh::Page *page, bool animated = true);
void popToRoot(qh::Page *page, bool animated = true);
// Pushes a page made by class name on the page's stack; null when unknown.
qh::Page *pushByName(qh::Page *from, const QString &className, bool animated = true);

// The error notice of the forms: moves `label` 2 points to the left, shakes
// it to the right and back twice over 0.07 s a swing, then returns it to its
// place over 0.05 s.
void shake(QLabel *label);

// The item of a widget tree with the dynamic property "tag" == `tag`.
[[nodiscard]] QWidget *viewWithTag(QWidget *root, int tag);

} // namespace QSAccount

namespace QSAccount {
// The text of an account reply's "message" for an error; a reply without
// one (or that is not JSON) reads "请求失败".
[[nodiscard]] QString errorText(const QVariant &reply);
// Tells a form's refused account reply over `hudWindow`: errorText(), or,
// for a session the service no longer knows, nothing of the form's own
// over the notice that says so (the form's wait ends).
void tellRefusal(const QVariant &reply, QWidget *hudWindow);
// data.token of an account reply as text (empty when missing).
[[nodiscard]] QString dataToken(const QVariant &reply);
// An eye button: "icon60_eye_close" normally, "icon60_eye_open" selected.
QPushButton *makeEyeButton(QWidget *parent);
} // namespace QSAccount

namespace QSAccount {
// The account service address of a path as the service names it
// ("/api/home/login").
[[nodiscard]] QString serviceUrl(const QString &path);
// An account form's request on the path of requests that change data:
// the form POST of `path` with `parameters`, one out at a time (the same
// values tapped again wait for it, others are refused), its wait `status`
// over `page`, its refusal told only while the form is open.
[[nodiscard]] QSNChange::Order formOrder(qh::Page *page, const QString &path, const QVariantMap &parameters,
                                       const QString &status);
// What an account form's answer tells: `taken` (the reply's "message" when
// empty), the refusal's "message" ("请求失败" without one), or `failed`.
[[nodiscard]] QSNChange::Told formTold(const QSNChange::Outcome &outcome, const QString &taken,
                                       const QString &failed);
// The page is still open on its stack (not gone back from).
[[nodiscard]] bool isOpen(const qh::Page *page);
// Stores the session a registration's reply brings (its "data", nulls
// read as the stored dictionary keeps them).
void storeSession(const QVariant &reply);
// A registration ("/api/user/register") from `page`, on the path as
// formOrder() makes it: an account made is logged in whether or not the
// user waited, and the page, still open, goes back to the first page.
[[nodiscard]] QSNChange::Order registrationOrder(qh::Page *page, const QVariantMap &parameters);
} // namespace QSAccount
