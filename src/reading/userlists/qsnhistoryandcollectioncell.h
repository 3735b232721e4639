#pragma once

#include "core/qsndefaultresult.h"
#include "platform/views/tableviewcell.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <functional>

namespace qh {
class ImageView;
class PanGesture;
} // namespace qh

// A row of the reader's own lists: round avatar, nickname, relative time
// and title. Where the list allows it, a sideways swipe uncovers a red
// "删除" button behind the row.
class QSNHistoryAndCollectionCell : public qh::TableViewCell
{
    Q_OBJECT
public:
    static constexpr qreal kHeight = 80;
    static constexpr qreal kDeleteWidth = 74;

    explicit QSNHistoryAndCollectionCell(const QString &reuseIdentifier = QStringLiteral("cell"),
                                         QWidget *parent = nullptr);

    void setResult(const QSNDefaultResultPtr &result);
    [[nodiscard]] QSNDefaultResultPtr result() const { return m_result; }

    // Whether the swipe may uncover the delete button; `block` runs when it
    // is tapped.
    void setDeletable(bool deletable, std::function<void()> block = {});
    [[nodiscard]] bool isDeletable() const { return m_deletable; }
    // Uncovers or covers the delete button (what the swipe ends in).
    void setEditing(bool editing, bool animated = false);
    [[nodiscard]] bool isEditing() const { return m_editing; }
    [[nodiscard]] QPushButton *deleteButton() const { return m_deleteButton; }

    [[nodiscard]] qh::ImageView *headerImageView() const { return m_headerImageView; }
    [[nodiscard]] QLabel *niceNameLabel() const { return m_niceNameLabel; }
    [[nodiscard]] QLabel *timeLabel() const { return m_timeLabel; }
    [[nodiscard]] QLabel *titleLabel() const { return m_titleLabel; }

    void prepareForReuse() override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutRow();
    void setShift(qreal shift);

    QSNDefaultResultPtr m_result;
    QWidget *m_rowView = nullptr;
    QPointer<qh::ImageView> m_headerImageView;
    QPointer<QLabel> m_niceNameLabel;
    QPointer<QLabel> m_timeLabel;
    QPointer<QLabel> m_titleLabel;
    QPointer<QPushButton> m_deleteButton;
    qh::PanGesture *m_pan = nullptr;
    std::function<void()> m_deleteBlock;
    bool m_deletable = false;
    bool m_editing = false;
    qreal m_shift = 0;
    qreal m_panStartShift = 0;
};
