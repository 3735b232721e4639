/*
 * Builds small widgets: a factory of a title label and a corner button, and a card of two
 * word-wrapping labels. It also holds TRKImageControl, a tappable picture control with its own
 * target/action list. That control turns a left press into TouchDown and a release inside into
 * TouchUpInside. When added through addTarget, it re-sends each TouchUpInside as the app-defined
 * ApplicationReserved event to every registration for that event.
 */
#include "smallviews.h"

#include "platform/base/theme.h"
#include "platform/widgets/imageview.h"
#include "platform/widgets/label.h"
#include "uimetrics.h"

#include <QMouseEvent>

QLabel *QSTile::title(const QString &text, const QColor &textColor)
{
    // The label has no parent; the caller places it and owns it.
    auto *label = new qh::Label;
    label->setGeometry(0, 0, 100, 44);
    QFont f = label->font();
    f.setPixelSize(17);
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, textColor);
    label->setPalette(pal);
    label->setAlignment(Qt::AlignCenter);
    label->setText(text);
    label->setProperty("tag", kTitleTag);
    return label;
}

QPushButton *QSTile::button(const QString &title)
{
    auto *button = new QPushButton;
    button->setFlat(true);
    QFont f = button->font();
    f.setPixelSize(16);
    button->setFont(f);
    button->setText(title);
    // Placed from the screen width, not the parent's, so the button sits 10 points in from the
    // right screen edge.
    button->setGeometry(QRectF(UIMetrics::screenWidth() - 50, 3, 40, 40).toRect());
    QPalette pal = button->palette();
    pal.setColor(QPalette::ButtonText, qh::rgb(48, 50, 51));
    button->setPalette(pal);
    return button;
}

QSNCardTextView::QSNCardTextView(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame.toRect());
    _configuseView();
}

void QSNCardTextView::_configuseView()
{
    auto make = [this](qreal size, int grey) {
        auto *label = new qh::Label(this);
        // Created with a zero frame; the owner sets both frames.
        label->setGeometry(0, 0, 0, 0);
        label->setWordWrap(true); // unlimited lines
        QFont f = label->font();
        f.setPixelSize(qRound(size));
        label->setFont(f);
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, qh::grey(grey));
        label->setPalette(pal);
        return label;
    };
    m_titleLabel = make(17.5, 51);
    m_descLabel = make(13, 153);
}

void QSNCardTextView::textViewHeightWithTitle(const QString &, const QString &) { }

void QSNCardTextView::textHieghtWithText(const QString &, const QSizeF &, qreal) { }

TRKImageControl::TRKImageControl(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame.toRect());
    setAttribute(Qt::WA_TranslucentBackground);
    m_imageView = new qh::ImageView(this);
    m_imageView->setGeometry(0, 0, width(), height());
    // Touches go to the control, not to the picture.
    m_imageView->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TRKImageControl::addTargetForEvents(QObject *target, Action action, quint32 events)
{
    if (!action)
        return;
    // targetGiven records whether a target was passed. A null target runs on every matching event,
    // while a target that has since been destroyed is skipped.
    m_registrations.append({target, target != nullptr, std::move(action), events});
}

void TRKImageControl::addTarget(QObject *target, Action action, quint32 TRKImageViewEvents)
{
    addTargetForEvents(target, std::move(action), TRKImageViewEvents);
    // A control holds one registration per target, action and event.
    if (!m_selfRegistered) {
        m_selfRegistered = true;
        // The self-registration is added once, however many targets call addTarget. Without it, a
        // tap would never reach actions registered for ApplicationReserved.
        addTargetForEvents(this, [this] { TRKImageViewTouchUpInside(); }, TouchUpInside);
    }
}

void TRKImageControl::sendActionsForControlEvents(quint32 events)
{
    // Dispatch runs over a copy, so actions that add registrations while it runs do not change the
    // loop.
    const auto registrations = m_registrations;
    for (const Registration &r : registrations) {
        // Events are bit flags, so one call can match registrations for several events.
        if (!(r.events & events))
            continue;
        if (r.targetGiven && !r.target)
            continue;
        r.action();
    }
}

void TRKImageControl::TRKImageViewTouchUpInside()
{
    // Forwards a tap as the app-defined event. For example, addTarget(obj, f, ApplicationReserved)
    // makes f run on every tap.
    sendActionsForControlEvents(ApplicationReserved);
}

void TRKImageControl::mousePressEvent(QMouseEvent *event)
{
    // Only the left button arms the control; other buttons are accepted but send nothing.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
    if (m_pressed)
        sendActionsForControlEvents(TouchDown);
}

void TRKImageControl::mouseReleaseEvent(QMouseEvent *event)
{
    // A release counts only after a left press and only inside the control's own rect.
    const bool inside = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (inside)
        sendActionsForControlEvents(TouchUpInside);
}
