/*
 * Provides one shared input sheet for the process. The sheet is a full-screen widget over the
 * front-most normal window, holding a blurred screenshot backdrop and a panel with a prompt, a
 * text edit, and cancel and send buttons. The panel and its controls are built lazily and kept
 * between openings, while the backdrop is built on each opening and deleted on each close.
 * Keyboard notifications move the panel above the keyboard or off the bottom of the screen.
 * Cancel, Esc and a press on the backdrop call dimss. Send calls dimss and then the stored
 * callback with the text.
 */
#include "trkinputview.h"

#include "platform/base/logging.h"
#include "platform/base/notificationcenter.h"
#include "platform/views/desktopkeys.h"
#include "platform/base/theme.h"
#include "platform/views/page.h"
#include "platform/views/appwindow.h"
#include "platform/widgets/imageeffects.h"
#include "platform/widgets/imageview.h"
#include "platform/widgets/keyboardevents.h"
#include "platform/widgets/snapshot.h"
#include "uimetrics.h"
#include "platform/widgets/label.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>

namespace {

QString buttonStyle(const QColor &color, const char *align)
{
    // The colour goes in as its #rrggbb name and the alignment as given, for example "left" or
    // "right".
    return QStringLiteral("QPushButton { border: none; background: transparent; color: %1; text-align: %2; }")
        .arg(color.name(), QLatin1String(align));
}

// The front-most window that can show the sheet: normal level, on the main
// screen, shown and not fully transparent.
QWidget *hostWindow()
{
    const auto windows = qh::AppWindow::windows();
    // Walks from the last window of the list back to the first, returning the first one that
    // qualifies.
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        qh::AppWindow *w = *it;
        if (!w || w->level() != qh::AppWindow::Normal || w->isHidden() || w->windowOpacity() <= 0)
            continue;
        // A window with no screen is still accepted.
        if (w->screen() && w->screen() != QGuiApplication::primaryScreen())
            continue;
        return w;
    }
    return nullptr;
}

} // namespace

TRKInputView *TRKInputView::shareView()
{
    // One sheet per process. Its host window can take it down with itself
    // at the end of a run; a later call then builds it again.
    static QPointer<TRKInputView> sheet;
    // The static QPointer goes null when the sheet is destroyed, and the next call builds a new
    // one.
    if (!sheet) {
        const QSizeF screen = UIMetrics::screenSize();
        sheet = new TRKInputView(QRectF(0, 0, screen.width(), screen.height()));
    }
    return sheet;
}

TRKInputView::TRKInputView(const QRectF &frame)
    : QWidget(nullptr)
{
    setGeometry(frame.toRect());
    setAttribute(Qt::WA_TranslucentBackground);
    auto *center = qh::NotificationCenter::defaultCenter();
    // Keyboard show and hide notifications drive the panel's place for the sheet's whole life.
    center->addObserver(this, qh::KeyboardEvent::WillShow, [this](const qh::Notification &n) { showOpenKeyboard(n); });
    center->addObserver(this, qh::KeyboardEvent::WillHide, [this](const qh::Notification &n) { showCloseKeyboard(n); });
    // Esc is the "取消" of the sheet.
    qh::DesktopKeys::addLayer(this, [this] { cancelButtonResposeEvent(); });
}

QWidget *TRKInputView::inputBackgroundView()
{
    if (!m_inputBackgroundView) {
        const QSizeF screen = UIMetrics::screenSize();
        m_inputBackgroundView = new QWidget;
        // The panel starts just below the bottom of the screen. That frame also becomes the first
        // m_panelTarget.
        m_inputBackgroundView->setGeometry(QRectF(0, screen.height(), screen.width(), kPanelHeight).toRect());
        m_inputBackgroundView->setAutoFillBackground(true);
        QPalette pal = m_inputBackgroundView->palette();
        pal.setColor(QPalette::Window, qh::grey(240));
        m_inputBackgroundView->setPalette(pal);
        // A touch on the panel outside its controls must not reach the
        // backdrop below, which would close the sheet.
        m_inputBackgroundView->setAttribute(Qt::WA_NoMousePropagation);
        m_panelTarget = m_inputBackgroundView->geometry();
    }
    return m_inputBackgroundView;
}

QLabel *TRKInputView::inputNoticeLable()
{
    if (!m_inputNoticeLabel) {
        m_inputNoticeLabel = new qh::Label(QStringLiteral("请输入内容"));
        // Placed at the top of the panel across the full screen width.
        m_inputNoticeLabel->setGeometry(QRectF(0, 10, UIMetrics::screenWidth(), 20).toRect());
        m_inputNoticeLabel->setAlignment(Qt::AlignCenter);
        QPalette pal = m_inputNoticeLabel->palette();
        pal.setColor(QPalette::WindowText, qh::grey(51));
        m_inputNoticeLabel->setPalette(pal);
        QFont f = m_inputNoticeLabel->font();
        f.setPixelSize(15);
        m_inputNoticeLabel->setFont(f);
    }
    return m_inputNoticeLabel;
}

QPlainTextEdit *TRKInputView::inputTextView()
{
    if (!m_inputTextView) {
        m_inputTextView = new QPlainTextEdit;
        // Sits below the prompt, inset by 15 on each side.
        m_inputTextView->setGeometry(QRectF(15, 40, UIMetrics::screenWidth() - 30, 80).toRect());
        m_inputTextView->setStyleSheet(QStringLiteral("QPlainTextEdit { background: white; border: 1px solid %1; }")
                                           .arg(qh::grey(51).name()));
        // Each edit re-checks whether send may be enabled.
        connect(m_inputTextView, &QPlainTextEdit::textChanged, this, &TRKInputView::textViewDidChange);
    }
    return m_inputTextView;
}

QPushButton *TRKInputView::cancleButton()
{
    if (!m_cancelButton) {
        m_cancelButton = new QPushButton(QStringLiteral("取消"));
        m_cancelButton->setGeometry(15, 10, 50, 20);
        QFont f = m_cancelButton->font();
        f.setPixelSize(14);
        m_cancelButton->setFont(f);
        m_cancelButton->setStyleSheet(buttonStyle(qh::grey(51), "left"));
        // A click must not take the focus from the text (the panel would go
        // down with the keyboard under the mouse before the release).
        m_cancelButton->setFocusPolicy(Qt::NoFocus);
        connect(m_cancelButton, &QPushButton::clicked, this, &TRKInputView::cancelButtonResposeEvent);
    }
    return m_cancelButton;
}

QPushButton *TRKInputView::compeleteButton()
{
    if (!m_compeleteButton) {
        m_compeleteButton = new QPushButton(QStringLiteral("发送"));
        // Sits 15 in from the right edge, level with the cancel button.
        m_compeleteButton->setGeometry(QRectF(UIMetrics::screenWidth() - 80, 5, 65, 30).toRect());
        QFont f = m_compeleteButton->font();
        f.setPixelSize(14);
        m_compeleteButton->setFont(f);
        m_compeleteButton->setStyleSheet(buttonStyle(qh::grey(221), "right"));
        // Send starts off and is enabled only once the text is non-empty.
        m_compeleteButton->setEnabled(false);
        m_compeleteButton->setFocusPolicy(Qt::NoFocus);
        connect(m_compeleteButton, &QPushButton::clicked, this, &TRKInputView::compeleteButtonResposeEvent);
    }
    return m_compeleteButton;
}

qh::ImageView *TRKInputView::backgroundViewBuilding()
{
    if (!m_backgroundView) {
        const QSizeF screen = UIMetrics::screenSize();
        m_backgroundView = new qh::ImageView(this);
        m_backgroundView->setGeometry(QRectF(0, 0, screen.width(), screen.height()).toRect());
        m_backgroundView->setBackgroundColor(Qt::white);
        // The backdrop shows the key window as it looks when the sheet opens, blurred with a dark
        // tint. A fresh capture happens on every opening, since dimss deletes the backdrop.
        m_backgroundView->setImage(qh::ImageEffects::blur(fullScreenshots(), 5, QColor(0, 0, 0, 153), 1.0));
        // The filter turns a press on the backdrop into a close; see eventFilter.
        m_backgroundView->installEventFilter(this);
        m_backgroundView->show();
    }
    return m_backgroundView;
}

QImage TRKInputView::fullScreenshots() const
{
    QWidget *window = qh::AppWindow::keyWindow();
    // Falls back to the window of the sheet's parent. With neither, the backdrop gets an empty
    // image and shows only its white colour.
    if (!window)
        window = parentWidget() ? parentWidget()->window() : nullptr;
    if (!window)
        return {};
    return qh::Snapshot::ofWindow(window, 1.0);
}

void TRKInputView::showInputViewInputCompelete(InputCompeleteBlock block)
{
    // The callback is kept after sending, so reopenWithSentText can use it again.
    m_inputCompeleteBlock = std::move(block);
    // With no host window, the sheet is neither reparented nor shown, but the backdrop and panel
    // are still built below.
    if (QWidget *window = hostWindow()) {
        if (parentWidget() != window) {
            setParent(window);
            setGeometry(QRectF(QPointF(0, 0), UIMetrics::screenSize()).toRect());
        }
        raise();
        show();
    }
    qh::ImageView *backdrop = backgroundViewBuilding();
    QWidget *panel = inputBackgroundView();
    // The panel lives inside the backdrop and returns to its last target frame. An opening that
    // follows a keyboard move keeps that place.
    panel->setParent(backdrop);
    panel->setGeometry(m_panelTarget);
    panel->show();
    // The controls are parented lazily on the first opening and shown again on each later one.
    for (QWidget *control : {static_cast<QWidget *>(inputNoticeLable()), static_cast<QWidget *>(inputTextView()),
                             static_cast<QWidget *>(cancleButton()), static_cast<QWidget *>(compeleteButton())}) {
        if (control->parentWidget() != panel)
            control->setParent(panel);
        control->show();
        control->raise();
    }
    inputTextView()->setFocus(Qt::OtherFocusReason);
    // Clearing also fires textChanged; setSendEnabled(false) then sets the button's off state
    // directly.
    inputTextView()->clear();
    setSendEnabled(false);
    // The panel shows whenever the sheet opens. The keyboard event that
    // would raise it never comes when another input already had the focus
    // (the keyboard stays up), so it is placed over the keyboard here.
    if (m_panelTarget != risenPanelFrame())
        movePanel(risenPanelFrame(), 0, false);
}

QRect TRKInputView::risenPanelFrame() const
{
    const QSizeF screen = UIMetrics::screenSize();
    // The panel sits just above the keyboard. With a keyboard height of 0, it rests on the bottom
    // of the screen at y = screen height - kPanelHeight.
    return QRectF(0, screen.height() - kPanelHeight - qh::KeyboardEvents::keyboardHeight(), screen.width(), kPanelHeight)
        .toRect();
}

void TRKInputView::setSendEnabled(bool enabled)
{
    QPushButton *send = compeleteButton();
    send->setEnabled(enabled);
    // The style sheet fixes the text colour, so it is reset along with the enabled state.
    send->setStyleSheet(buttonStyle(enabled ? qh::grey(51) : qh::grey(221), "right"));
}

void TRKInputView::textViewDidChange()
{
    // White space counts as text.
    setSendEnabled(!inputTextView()->toPlainText().isEmpty());
}

void TRKInputView::dimss()
{
    if (m_inputBackgroundView) {
        // The panel and its controls stay for the next opening.
        m_inputBackgroundView->hide();
        // The panel is detached before the backdrop is deleted below, since it is the backdrop's
        // child and would be deleted with it.
        m_inputBackgroundView->setParent(nullptr);
    }
    if (m_inputTextView)
        m_inputTextView->clearFocus();
    hide();
    // Detaches the sheet from the host window; the next opening parents it again.
    setParent(nullptr);
    if (QWidget *backdrop = m_backgroundView.data()) {
        // A touch on the backdrop closes the sheet from inside the
        // backdrop's own event, so it goes once that event is done.
        m_backgroundView = nullptr;
        backdrop->removeEventFilter(this);
        backdrop->hide();
        backdrop->deleteLater();
    }
    // Without a window the keyboard is gone with the text view.
    movePanel(QRectF(0, UIMetrics::screenHeight(), UIMetrics::screenWidth(), kPanelHeight).toRect(), 0, false);
}

void TRKInputView::cancelButtonResposeEvent()
{
    // Closes without calling the callback; the text is dropped when the sheet next opens.
    dimss();
}

void TRKInputView::reopenWithSentText()
{
    // Reopens with the last sent text and the last callback.
    reopenWith(m_sentText, m_inputCompeleteBlock);
}

void TRKInputView::reopenWith(const QString &text, InputCompeleteBlock block)
{
    showInputViewInputCompelete(std::move(block));
    // Set after the opening, since showInputViewInputCompelete clears the edit.
    inputTextView()->setPlainText(text);
    inputTextView()->moveCursor(QTextCursor::End);
    // Send is enabled for any non-empty text, as textViewDidChange does.
    setSendEnabled(!text.isEmpty());
}

void TRKInputView::compeleteButtonResposeEvent()
{
    const QString text = inputTextView()->toPlainText();
    // The text is read and kept before dimss, and the callback runs after it. A callback that
    // reopens the sheet therefore finds it closed.
    m_sentText = text;
    dimss();
    if (m_inputCompeleteBlock)
        m_inputCompeleteBlock(text);
}

void TRKInputView::movePanel(const QRect &frame, double durationSeconds, bool layoutFirst)
{
    if (layoutFirst)
        updateGeometry();
    // The target is stored before any animation starts. An opening during a move then places the
    // panel where it is heading, not where it is.
    m_panelTarget = frame;
    if (m_panelAnimation) {
        m_panelAnimation->stop();
        m_panelAnimation->deleteLater();
    }
    QWidget *panel = inputBackgroundView();
    // A duration of 0 or less moves the panel at once. Otherwise seconds become milliseconds, for
    // example 0.25 becomes 250.
    if (durationSeconds <= 0) {
        panel->setGeometry(frame);
        return;
    }
    m_panelAnimation = new QPropertyAnimation(panel, "geometry", this);
    m_panelAnimation->setDuration(int(durationSeconds * 1000));
    m_panelAnimation->setEndValue(frame);
    m_panelAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    m_panelAnimation->start(QAbstractAnimation::DeleteWhenStopped);
}

void TRKInputView::showOpenKeyboard(const qh::Notification &notification)
{
    const QRect end = notification.userInfo.value(qh::KeyboardEvent::KeyFrameEnd).toRect();
    const double duration = notification.userInfo.value(qh::KeyboardEvent::KeyDuration).toDouble();
    qCDebug(lcUi).noquote() << QStringLiteral("keyboardFrame {{%1, %2}, {%3, %4}}")
                                   .arg(end.x()).arg(end.y()).arg(end.width()).arg(end.height());
    const QSizeF screen = UIMetrics::screenSize();
    // For example, with a screen 800 high and a keyboard 300 high, the panel's bottom edge lands
    // at y 500.
    movePanel(QRectF(0, screen.height() - kPanelHeight - end.height(), screen.width(), kPanelHeight).toRect(), duration, true);
}

void TRKInputView::showCloseKeyboard(const qh::Notification &notification)
{
    const double duration = notification.userInfo.value(qh::KeyboardEvent::KeyDuration).toDouble();
    const QSizeF screen = UIMetrics::screenSize();
    // Without an on-screen keyboard the panel stays at the bottom while the
    // sheet is open: the focus may leave the text for the panel's buttons
    // or another window and come back.
    if (qh::KeyboardEvents::keyboardHeight() == 0 && isVisible()) {
        movePanel(risenPanelFrame(), 0, false);
        return;
    }
    // Otherwise the panel slides below the screen over the keyboard's own duration.
    movePanel(QRectF(0, screen.height(), screen.width(), kPanelHeight).toRect(), duration, false);
}

bool TRKInputView::eventFilter(QObject *watched, QEvent *event)
{
    // Only presses on the backdrop close the sheet. Presses on the panel stop there, since it does
    // not propagate mouse events.
    if (watched == m_backgroundView && event->type() == QEvent::MouseButtonPress) {
        dimss();
        // The press is consumed; the backdrop is deleted only later, once this event is done.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
