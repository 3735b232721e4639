#pragma once

#include "platform/views/scrollview.h"

#include <QAbstractButton>
#include <QColor>
#include <QStringList>

#include <functional>

// A strip of title buttons over a paged content view: one title per page,
// the page in view red and the rest grey. A tap reports the title's index;
// the owner feeds the strip the content's scrolling through its two blocks.
class VQOrderListTitleView : public qh::ScrollView
{
    Q_OBJECT
public:
    static constexpr int TagBase = 28271;

    using ClickBlock = std::function<void(int index)>;
    using OffsetBlock = std::function<void(qreal offsetX)>;

    VQOrderListTitleView(const QRectF &frame, const QStringList &titles, QWidget *parent = nullptr);

    void configView();
    // Highlights the title of the page the content shows at `offsetx`.
    void configButtonWithOffsetx(qreal offsetx);
    void buttonEvents(QAbstractButton *button);
    // The first two decimals of the offset, times 3.
    // Nothing in the app calls it.
    [[nodiscard]] static double titleSizeSpacingWithOffsetx(qreal offsetx);

    [[nodiscard]] bool isClickTitleButton() const { return m_isClickTitleButton; }
    void setIsClickTitleButton(bool click) { m_isClickTitleButton = click; }

    ClickBlock slideTitleViewClickButtonBlock;
    OffsetBlock slideTitleViewScrollBlock;
    OffsetBlock slideViewWillScrollEndBlock;

    [[nodiscard]] QStringList titles() const { return m_titles; }
    [[nodiscard]] uint previousPage() const { return m_previousPage; }
    // The title button with `tag` (TagBase + index), or null.
    [[nodiscard]] QAbstractButton *viewWithTag(int tag) const;
    [[nodiscard]] QColor titleColor(int index) const;
    [[nodiscard]] QList<QWidget *> separators() const { return m_separators; }

    static QColor normalColor() { return QColor(128, 128, 128); } // the platform's grey
    static QColor selectedColor() { return QColor(255, 0, 0); }   // the platform's red

private:
    void setTitleColor(int index, const QColor &color);

    QStringList m_titles;
    uint m_previousPage = 0;
    bool m_isClickTitleButton = false;
    QList<QAbstractButton *> m_buttons;
    QList<QWidget *> m_separators;
};
