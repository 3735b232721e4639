#pragma once

#include "platform/views/tableviewcell.h"
#include "platform/widgets/label.h"

#include <QSharedPointer>

class QPushButton;
class QSNCommentListResult;

namespace qh {
class ImageView;
}

// One comment: round avatar, name, time, text, and a like button with its
// count. A like counts once per cell and is sent at once; a second tap only
// says "已经点过赞了".
class QSNComemntListCell : public qh::TableViewCell
{
    Q_OBJECT
public:
    explicit QSNComemntListCell(const QString &reuseIdentifier = QStringLiteral("cell"), QWidget *parent = nullptr);

    void setCell(const QSharedPointer<QSNCommentListResult> &result);
    void clicklikeButton();
    void sendRequsetChangeNum();

    // The row height that shows the whole comment at `width`.
    [[nodiscard]] static qreal heightForComment(const QString &comment, qreal width);

    [[nodiscard]] QSharedPointer<QSNCommentListResult> result() const { return _result; }
    [[nodiscard]] int num() const { return m_num; }
    [[nodiscard]] qh::ImageView *avatarView() const { return m_avatarView; }
    [[nodiscard]] QLabel *nicknameLabel() const { return m_nicknameLabel; }
    [[nodiscard]] QLabel *timeLabel() const { return m_timeLabel; }
    [[nodiscard]] QLabel *contentLabel() const { return m_contentLabel; }
    [[nodiscard]] QPushButton *likeBtn() const { return m_likeBtn; }
    [[nodiscard]] QLabel *likeLabel() const { return m_likeLabel; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void awakeFromNib();
    void undoLike(const QString &previousCount);

    QSharedPointer<QSNCommentListResult> _result;
    int m_num = 0;
    // Which like of this cell a reply belongs to (a reused cell drops old ones).
    quint64 m_likeSerial = 0;
    qh::ImageView *m_avatarView = nullptr;
    // Labels of the kit: what a reply sends is cut to what a row shows.
    qh::Label *m_nicknameLabel = nullptr;
    qh::Label *m_timeLabel = nullptr;
    qh::Label *m_contentLabel = nullptr;
    QWidget *m_commentView = nullptr;
    QPushButton *m_likeBtn = nullptr;
    qh::Label *m_likeLabel = nullptr;
};
