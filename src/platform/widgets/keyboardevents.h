#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

class QWidget;

namespace qh {

// Keyboard show and hide events on the default notification centre. A
// desktop has no on-screen keyboard, so one is simulated: when a text input
// in a window takes the focus the "keyboard" rises as a frame along the
// bottom of that window, over 0.25 s; when the focus leaves the text inputs
// it goes down again. The frame is 0 points high (the desktop's keyboard
// takes no room on the screen) unless the setting screen/phoneKeyboard asks
// for a phone's 216-point keyboard. Tests may post() the events directly.
//
// userInfo: KeyFrameEnd (QRect, window coordinates), KeyFrameBegin (QRect),
// KeyDuration (double, seconds), KeyCurve (int, 7 as the phone reports),
// KeyWindow (QObject*, the window).
namespace KeyboardEvent {
inline const QString WillShow = QStringLiteral("qh.keyboard.willShow");
inline const QString DidShow = QStringLiteral("qh.keyboard.didShow");
inline const QString WillHide = QStringLiteral("qh.keyboard.willHide");
inline const QString DidHide = QStringLiteral("qh.keyboard.didHide");

inline const QString KeyFrameEnd = QStringLiteral("frameEnd");
inline const QString KeyFrameBegin = QStringLiteral("frameBegin");
inline const QString KeyDuration = QStringLiteral("duration");
inline const QString KeyCurve = QStringLiteral("curve");
inline const QString KeyWindow = QStringLiteral("window");
} // namespace KeyboardEvent

class KeyboardEvents : public QObject
{
    Q_OBJECT
public:
    static constexpr int PhoneKeyboardHeight = 216;
    // 0 on a desktop, PhoneKeyboardHeight with screen/phoneKeyboard=true.
    [[nodiscard]] static int keyboardHeight();
    static constexpr double Duration = 0.25;
    static constexpr int Curve = 7;

    // Starts following the focus (idempotent; needs a QApplication).
    static void install();
    [[nodiscard]] static bool isShown();
    // The keyboard's frame in `window`'s coordinates when it is up there.
    [[nodiscard]] static QRect frameIn(const QWidget *window);

    // Posts the will- and did- events of showing or hiding for `window`.
    static void post(bool show, QWidget *window = nullptr);

    [[nodiscard]] static bool isTextInput(const QWidget *widget);

private:
    KeyboardEvents() = default;
    static KeyboardEvents *instance();
    void onFocusChanged(QWidget *old, QWidget *now);

    bool m_shown = false;
    QPointer<QWidget> m_window;
};

} // namespace qh
