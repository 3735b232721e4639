#pragma once

#include "community/messages/qsnmessagemodels.h"
#include "platform/views/tableviewcell.h"
#include "platform/widgets/label.h"

#include <functional>

class QPushButton;

namespace qh {
class ImageView;
} // namespace qh

// A conversation row: the other user's avatar and name, the last message,
// its relative time and a mark while the conversation has new messages.
class QSNMessageListCell : public qh::TableViewCell
{
    Q_OBJECT
public:
    explicit QSNMessageListCell(const QString &reuseIdentifier = {}, QWidget *parent = nullptr);

    qh::ImageView *avatarView = nullptr;
    // Labels of the kit, which cut what a reply sends to what a row shows.
    qh::Label *nicknameLabel = nullptr;
    qh::Label *descLabel = nullptr;
    qh::Label *timeLabel = nullptr;
    qh::Label *badgeNumberLabel = nullptr;

    void setCellResult(const QSMessagerListResultPtr &result);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void awakeFromNib();
    void elideDesc();

    QString m_desc;
};

// A blocked user's row with the button that unblocks them.
class QSNShieldindListCell : public qh::TableViewCell
{
    Q_OBJECT
public:
    using ButtonBlock = std::function<void(const qh::IndexPath &indexPath)>;

    explicit QSNShieldindListCell(const QString &reuseIdentifier = {}, QWidget *parent = nullptr);

    qh::ImageView *avatarView = nullptr;
    qh::Label *nicknameLabel = nullptr;
    QPushButton *removePBButton = nullptr;
    qh::IndexPath indexPaht;
    QString touid;

    void setShieldindListButtonBlock(ButtonBlock block) { m_shieldindListButtonBlock = std::move(block); }
    void _removesh();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void awakeFromNib();

    ButtonBlock m_shieldindListButtonBlock;
};
