#pragma once

#include "platform/widgets/imageview.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPropertyAnimation;
class QPushButton;
namespace qh {
class ImageView;
struct Notification;
}

// The shared full-screen text sheet for writing comments: a blurred,
// darkened picture of the page beneath and a 150-point panel that rests on
// the keyboard. The text comes back in a block when the user taps "发送".
class TRKInputView : public QWidget
{
    Q_OBJECT
public:
    using InputCompeleteBlock = std::function<void(const QString &text)>;

    static constexpr qreal kPanelHeight = 150;

    // The one sheet, made on first use.
    static TRKInputView *shareView();

    void showInputViewInputCompelete(InputCompeleteBlock block);
    // Opens the sheet again for the same receiver, holding the text it
    // sent last: a send the user took back before it was answered.
    void reopenWithSentText();
    // Opens the sheet holding `text` for `block`: words sent that never
    // reached their receiver, back where they were typed.
    void reopenWith(const QString &text, InputCompeleteBlock block);
    void dimss();
    void cancelButtonResposeEvent();
    void compeleteButtonResposeEvent();
    void textViewDidChange();
    void showOpenKeyboard(const qh::Notification &notification);
    void showCloseKeyboard(const qh::Notification &notification);
    // A picture of the key window at one pixel per point.
    [[nodiscard]] QImage fullScreenshots() const;

    [[nodiscard]] InputCompeleteBlock inputCompeleteBlock() const { return m_inputCompeleteBlock; }
    void setInputCompeleteBlock(InputCompeleteBlock block) { m_inputCompeleteBlock = std::move(block); }

    // Null while closed (the backdrop is dropped at every close).
    [[nodiscard]] qh::ImageView *backgroundView() const { return m_backgroundView; }
    [[nodiscard]] QWidget *inputBackgroundView();
    [[nodiscard]] QLabel *inputNoticeLable();
    [[nodiscard]] QPlainTextEdit *inputTextView();
    [[nodiscard]] QPushButton *cancleButton();
    [[nodiscard]] QPushButton *compeleteButton();
    [[nodiscard]] bool isOpen() const { return m_backgroundView != nullptr; }
    // Where the panel is headed (its frame once the keyboard moved it).
    [[nodiscard]] QRect panelTargetFrame() const { return m_panelTarget; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Over the keyboard (at the bottom on a desktop).
    [[nodiscard]] QRect risenPanelFrame() const;
    explicit TRKInputView(const QRectF &frame);
    qh::ImageView *backgroundViewBuilding();
    void setSendEnabled(bool enabled);
    void movePanel(const QRect &frame, double durationSeconds, bool layoutFirst);

    QPointer<qh::ImageView> m_backgroundView;
    QPointer<QWidget> m_inputBackgroundView;
    QPointer<QLabel> m_inputNoticeLabel;
    QPointer<QPlainTextEdit> m_inputTextView;
    QPointer<QPushButton> m_cancelButton;
    QPointer<QPushButton> m_compeleteButton;
    QPointer<QPropertyAnimation> m_panelAnimation;
    QRect m_panelTarget;
    InputCompeleteBlock m_inputCompeleteBlock;
    QString m_sentText;
};
