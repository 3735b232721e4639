#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QPushButton;

// The two-tab header of the live list ("视频", "图文") with its red
// underline. A tap runs the block with the tab's index before the
// selection moves, also when the tab shown is tapped again.
class QSNFollewHeaderView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTagBase = 28272;
    using ClickBlock = std::function<void(qint64 index)>;

    QSNFollewHeaderView(const QRect &frame, const QStringList &titles, const QStringList &imageNames,
                        QWidget *parent = nullptr);

    void setSlideTitleViewClickButtonBlock(ClickBlock block) { m_block = std::move(block); }
    // Selects the button of (offset / screen width).
    void configButtonWithOffsetx(qreal x);

    [[nodiscard]] quint64 previousPage() const { return m_previousPage; }
    [[nodiscard]] QPushButton *buttonWithTag(int tag) const;
    [[nodiscard]] QWidget *lineView() const { return m_lineView; }
    // What a tap on a button does.
    void buttonEvents(QPushButton *button);

private:
    void select(quint64 index, bool selected);
    QStringList m_titles;
    QStringList m_imageNames;
    quint64 m_previousPage = 0;
    QList<QPushButton *> m_buttons;
    QWidget *m_lineView = nullptr;
    ClickBlock m_block;
};
