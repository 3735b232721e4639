#pragma once

#include <QColor>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>

namespace qh {
class ImageView;
}

// Factory of a title label and a corner button.
class QSTile
{
public:
    // (0, 0, 100, 44), system 17, centred, tag 102921 ("tag" property).
    [[nodiscard]] static QLabel *title(const QString &text, const QColor &textColor);
    // Plain button at (screen width - 50, 3, 40, 40), title system 16 in RGB(48, 50, 51).
    [[nodiscard]] static QPushButton *button(const QString &title);

    static constexpr int kTitleTag = 102921;
};

// A title label above a description label; their frames are the owner's.
class QSNCardTextView : public QWidget
{
    Q_OBJECT
public:
    explicit QSNCardTextView(const QRectF &frame = {}, QWidget *parent = nullptr);

    [[nodiscard]] QLabel *titleLabel() const { return m_titleLabel; }
    void setTitleLabel(QLabel *label) { m_titleLabel = label; }
    [[nodiscard]] QLabel *descLabel() const { return m_descLabel; }
    void setDescLabel(QLabel *label) { m_descLabel = label; }

    // Kept for callers that ask; they measure nothing.
    static void textViewHeightWithTitle(const QString &title, const QString &desc);
    static void textHieghtWithText(const QString &text, const QSizeF &size, qreal fontSize);

private:
    void _configuseView();
    QPointer<QLabel> m_titleLabel;
    QPointer<QLabel> m_descLabel;
};

// A control made of an image view that reports a tap on the picture as an
// app-defined control event, besides touch-up-inside.
class TRKImageControl : public QWidget
{
    Q_OBJECT
public:
    enum ControlEvent : quint32 {
        TouchDown = 1u << 0,
        TouchUpInside = 1u << 6,
        // The first of the values kept for the app's own events.
        ApplicationReserved = 0x1000000u,
    };
    using Action = std::function<void()>;

    explicit TRKImageControl(const QRectF &frame = {}, QWidget *parent = nullptr);

    [[nodiscard]] qh::ImageView *imageView() const { return m_imageView; }

    // Registers `action` on `target` (held weakly) for `events`, and the
    // control itself for touch-up-inside so the tap is also sent as the
    // app-defined event.
    void addTarget(QObject *target, Action action, quint32 TRKImageViewEvents);
    // A plain registration, as any control offers.
    void addTargetForEvents(QObject *target, Action action, quint32 events);
    void sendActionsForControlEvents(quint32 events);
    void TRKImageViewTouchUpInside();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct Registration
    {
        QPointer<QObject> target;
        bool targetGiven = false;
        Action action;
        quint32 events = 0;
    };
    QList<Registration> m_registrations;
    bool m_selfRegistered = false;
    bool m_pressed = false;
    qh::ImageView *m_imageView = nullptr;
};
