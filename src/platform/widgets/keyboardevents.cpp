/*
 * Simulates an on-screen keyboard by following the app's focus. install() connects
 * QApplication::focusChanged to one lazily made instance. onFocusChanged uses isTextInput to
 * decide whether an editable text field now holds the focus, and calls post() when the keyboard
 * must rise or fall. post() stores the shown state and the top-level window on the instance, then
 * sends paired will- and did- notifications whose frames come from frameIn and keyboardHeight.
 */
#include "platform/widgets/keyboardevents.h"

#include "platform/base/appconfig.h"
#include "platform/base/notificationcenter.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace qh {

KeyboardEvents *KeyboardEvents::instance()
{
    static KeyboardEvents *events = new KeyboardEvents;
    return events;
}

void KeyboardEvents::install()
{
    static bool installed = false;
    if (installed || !qApp)
        return;
    installed = true;
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    connect(app, &QApplication::focusChanged, instance(), &KeyboardEvents::onFocusChanged);
}

bool KeyboardEvents::isShown()
{
    return instance()->m_shown;
}

bool KeyboardEvents::isTextInput(const QWidget *widget)
{
    if (!widget)
        return false;
    // Read-only edits never count as input, so focusing one hides the keyboard rather than showing
    // it.
    if (auto *line = qobject_cast<const QLineEdit *>(widget))
        return !line->isReadOnly();
    if (auto *text = qobject_cast<const QTextEdit *>(widget))
        return !text->isReadOnly();
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    // The viewport of a text edit takes the focus proxy role in some paths.
    if (widget->parentWidget()) {
        if (auto *text = qobject_cast<const QTextEdit *>(widget->parentWidget()))
            return !text->isReadOnly();
        if (auto *plain = qobject_cast<const QPlainTextEdit *>(widget->parentWidget()))
            return !plain->isReadOnly();
    }
    return false;
}

int KeyboardEvents::keyboardHeight()
{
    // With the flag set the height is 216, so a 400×600 window gets a frame of (0, 384, 400, 216);
    // without it the frame is an empty strip at y 600.
    return AppConfig::instance().flag(QStringLiteral("screen/phoneKeyboard")) ? PhoneKeyboardHeight : 0;
}

QRect KeyboardEvents::frameIn(const QWidget *window)
{
    if (!window)
        return {};
    const int h = keyboardHeight();
    return QRect(0, window->height() - h, window->width(), h);
}

void KeyboardEvents::post(bool show, QWidget *window)
{
    // Normalised to the top-level window so that frames are in window coordinates and m_window can
    // be compared with now->window().
    if (window)
        window = window->window();
    KeyboardEvents *self = instance();
    self->m_shown = show;
    self->m_window = window;
    const QRect up = frameIn(window);
    // The lowered frame has the raised frame's size but starts at the window's bottom edge, so for
    // a 400×600 phone window showing animates (0,600) to (0,384) and hiding reverses it. With no
    // window both frames are empty.
    const QRect down = window ? QRect(0, window->height(), window->width(), up.height()) : QRect();
    QVariantMap info{
        {KeyboardEvent::KeyFrameBegin, show ? down : up},
        {KeyboardEvent::KeyFrameEnd, show ? up : down},
        {KeyboardEvent::KeyDuration, Duration},
        {KeyboardEvent::KeyCurve, Curve},
        {KeyboardEvent::KeyWindow, QVariant::fromValue<QObject *>(window)},
    };
    NotificationCenter *center = NotificationCenter::defaultCenter();
    // Both notifications go out at once with the same info and a null sender; only the names
    // differ.
    center->post(show ? KeyboardEvent::WillShow : KeyboardEvent::WillHide, nullptr, info);
    center->post(show ? KeyboardEvent::DidShow : KeyboardEvent::DidHide, nullptr, info);
}

void KeyboardEvents::onFocusChanged(QWidget *, QWidget *now)
{
    const bool input = isTextInput(now);
    if (input) {
        // Moving between inputs of one window keeps the keyboard up, as a
        // phone does; a new window gets a fresh show.
        if (!m_shown || m_window != now->window())
            post(true, now->window());
    } else if (m_shown) {
        // Hiding reuses the stored window; if that window is destroyed the QPointer is null and
        // both frames are empty.
        post(false, m_window);
    }
}

} // namespace qh
