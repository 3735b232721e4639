#pragma once

#include "community/messages/qsnmessagemodels.h"
#include "platform/views/tableviewcell.h"
#include "platform/widgets/actionsheet.h"
#include "ui/trklabel.h"

#include <QAbstractButton>
#include <QPointer>

#include <functional>

// The bubble behind a message's text; it paints the named bubble picture
// stretched to its frame.
class QSNChatBubbleView : public QWidget
{
    Q_OBJECT
public:
    explicit QSNChatBubbleView(QWidget *parent = nullptr);
    void setImageName(const QString &name);
    [[nodiscard]] QString imageName() const { return m_name; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
};

// A button that shows a picture (a loaded avatar or a named image) filling
// its frame, clipped to its corner radius.
class QSNPictureButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit QSNPictureButton(QWidget *parent = nullptr);
    void setPicture(const QImage &image);
    [[nodiscard]] QImage picture() const { return m_image; }
    // Shows `placeholder` until the picture of `url` arrives.
    void setPictureUrl(const QUrl &url, const QImage &placeholder);
    [[nodiscard]] QUrl pictureUrl() const { return m_url; }
    void setCornerRadius(qreal radius);
    [[nodiscard]] qreal cornerRadius() const { return m_radius; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    QUrl m_url;
    quint64 m_ticket = 0;
    qreal m_radius = 0;
};

// One message of a conversation: avatar, bubble with the text (links and
// phone numbers marked) and, for a message the service did not deliver, the
// failed mark whose tap resends it. Left and right cells place them.
class QSNChatCell : public qh::TableViewCell, public TRKLabelDelegate
{
    Q_OBJECT
public:
    using ButtonBlock = std::function<void()>;

    explicit QSNChatCell(const QString &reuseIdentifier = {}, QWidget *parent = nullptr);
    ~QSNChatCell() override;

    QSNPictureButton *avatarButton = nullptr;
    QSNChatBubbleView *chatBackgroundView = nullptr;
    ::TRKLabel *chatTextLabel = nullptr;
    QSNMyMessageResultPtr result;
    QSNPictureButton *msgStateView = nullptr;

    virtual void setCellData(const QSNMyMessageResultPtr &record) { Q_UNUSED(record) }
    void setChatCellMsgStateButtonBlock(ButtonBlock block) { m_chatCellMsgStateButtonBlock = std::move(block); }

    // Width of the text and the row's height.
    [[nodiscard]] static QSizeF cellHieght(const QSNMyMessageResult &record);
    // The size the record's text takes within (W / 1.8, W).
    [[nodiscard]] static QSizeF chatTextHieght(const QSNMyMessageResult &record);
    // The avatar's side: 30 points scaled with the screen's height.
    [[nodiscard]] static qreal avatarSide();

    void _msgResend();
    // A phone number in the text was tapped: offer to call or copy it.
    using TRKLabelDelegate::TRKLabel;
    void TRKLabel(::TRKLabel *label, const QString &number) override;
    // The sheet of the last phone tap, while it shows.
    [[nodiscard]] qh::ActionSheet *phoneSheet() const { return m_sheet; }

    // Frames in points as laid out (the widgets sit on whole pixels).
    [[nodiscard]] QRectF avatarFrame() const { return m_avatarFrame; }
    [[nodiscard]] QRectF bubbleFrame() const { return m_bubbleFrame; }
    [[nodiscard]] QRectF labelFrame() const { return m_labelFrame; }
    [[nodiscard]] QRectF stateFrame() const { return m_stateFrame; }

protected:
    virtual void setAvatarFrame() { }
    virtual void setBackgroundFrame() { }
    virtual void setChatFrame() { }
    // Shared steps of the two sides.
    void placeAvatar(qreal x);
    void placeBubble(const QString &imageName, qreal x, qreal labelX, const QColor &textColor);
    void placeStateMark(qreal x);

private:
    void _configuse();

    ButtonBlock m_chatCellMsgStateButtonBlock;
    QPointer<qh::ActionSheet> m_sheet;
    QRectF m_avatarFrame;
    QRectF m_bubbleFrame;
    QRectF m_labelFrame;
    QRectF m_stateFrame;
};

// The other party's message: avatar at the left, bubble to its right.
class QSNLeftChatCell : public QSNChatCell
{
    Q_OBJECT
public:
    using QSNChatCell::QSNChatCell;
    void setCellData(const QSNMyMessageResultPtr &record) override;

protected:
    void setAvatarFrame() override;
    void setBackgroundFrame() override;
    void setChatFrame() override;
};

// The user's own message: avatar at the right, bubble to its left.
class QSNRightChatCell : public QSNChatCell
{
    Q_OBJECT
public:
    using QSNChatCell::QSNChatCell;
    void setCellData(const QSNMyMessageResultPtr &record) override;

protected:
    void setAvatarFrame() override;
    void setBackgroundFrame() override;
    void setChatFrame() override;
};
