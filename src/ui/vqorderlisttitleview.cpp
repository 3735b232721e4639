/*
 * A horizontal strip of title buttons, built once from the titles. Each button is half the screen
 * wide and has a grey separator on its right edge. The title colours follow the scroll offset fed
 * in through slideTitleViewScrollBlock, and taps go out through slideTitleViewClickButtonBlock.
 * m_previousPage records which title is red, so the next change can turn it grey again.
 */
#include "vqorderlisttitleview.h"

#include "uimetrics.h"

#include <QPainter>

#include <cmath>

namespace {

// A title that wraps onto as many lines as it needs, in its own colour.
class TitleButton : public QAbstractButton
{
public:
    using QAbstractButton::QAbstractButton;
    // Starts grey; setTitleColor changes it and repaints.
    QColor color = VQOrderListTitleView::normalColor();

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(color);
        p.setFont(font());
        // Text is centred and word-wrapped in the button's rect, so long titles wrap rather than
        // run off sideways.
        p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, text());
    }
};

class Separator : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(221, 221, 221));
    }
};

} // namespace

VQOrderListTitleView::VQOrderListTitleView(const QRectF &frame, const QStringList &titles, QWidget *parent)
    : qh::ScrollView(parent)
    , m_titles(titles)
{
    setFrame(frame);
    setBackgroundColor(QColor(250, 250, 250));
    setShowsScrollIndicators(false);
    configView();
}

void VQOrderListTitleView::configView()
{
    const qreal W = UIMetrics::screenWidth();
    qreal total = 0;
    for (int i = 0; i < m_titles.size(); ++i) {
        auto *button = new TitleButton;
        QFont f = button->font();
        f.setPixelSize(14);
        button->setFont(f);
        button->setText(m_titles.at(i));
        button->setProperty("tag", TagBase + i);
        // Button i sits at x = i·W/2, so with W = 375 the second title spans 187.5 to 375. The
        // content width is the sum of these widths, and the content is 44 high.
        const QRectF frame(i * W / 2, 0, W / 2, 40);
        addContentWidget(button, frame);
        connect(button, &QAbstractButton::clicked, this, [this, button] { buttonEvents(button); });
        m_buttons.append(button);
        total += frame.width();

        auto *line = new Separator;
        // The separator stands on the button's right edge: 0.6 wide, inset 10 from top and bottom,
        // and raised above the buttons.
        addContentWidget(line, QRectF(frame.right(), 10, 0.6, frame.height() - 20));
        line->raise();
        m_separators.append(line);

        // This runs once per button, so title 0 stays red and each newly added title is grey.
        configButtonWithOffsetx(0);
    }
    setContentSize(QSizeF(total, 44));

    // The blocks hold a QPointer, so calls made after the strip is destroyed do nothing.
    QPointer<VQOrderListTitleView> self(this);
    slideTitleViewScrollBlock = [self](qreal x) {
        if (self)
            self->configButtonWithOffsetx(x);
    };
    slideViewWillScrollEndBlock = [self](qreal x) {
        if (!self)
            return;
        const qreal w = self->frame().width();
        if (w <= 0)
            return;
        // A content offset x maps to x·60/w − 60. With w = 375 and x = 750, the strip scrolls,
        // animated, until x = 60 is visible.
        self->scrollRectToVisible(QRectF(x * 60 / w - 60, 0, self->width(), self->height()), true);
    };
}

QAbstractButton *VQOrderListTitleView::viewWithTag(int tag) const
{
    const int index = tag - TagBase;
    // Tags outside the button range give null, which setTitleColor and titleColor treat as no
    // title.
    return index >= 0 && index < m_buttons.size() ? m_buttons.at(index) : nullptr;
}

QColor VQOrderListTitleView::titleColor(int index) const
{
    auto *b = static_cast<TitleButton *>(viewWithTag(TagBase + index));
    return b ? b->color : QColor();
}

void VQOrderListTitleView::setTitleColor(int index, const QColor &color)
{
    if (auto *b = static_cast<TitleButton *>(viewWithTag(TagBase + index))) {
        b->color = color;
        b->update();
    }
}

void VQOrderListTitleView::configButtonWithOffsetx(qreal offsetx)
{
    const qreal W = UIMetrics::screenWidth();
    // Offsets left of the first page (a rubber band) count as page 0.
    const qreal ratio = W > 0 ? offsetx / W : 0;
    // The ratio is truncated to a page index: W = 375 and offset 400 give a ratio of about 1.07,
    // so page 1. NaN, infinity and negatives give 0, and huge ratios are capped before the cast.
    const uint page = ratio > 0 && std::isfinite(ratio) ? uint(std::min<qreal>(ratio, 1e9)) : 0;
    if (page != m_previousPage)
        setTitleColor(int(m_previousPage), normalColor());
    setTitleColor(int(page), selectedColor());
    // The title after the page turns grey, which clears it when scrolling back. Out-of-range
    // indexes are ignored.
    setTitleColor(int(page) + 1, normalColor());
    m_previousPage = page;
}

void VQOrderListTitleView::buttonEvents(QAbstractButton *button)
{
    if (!button)
        return;
    const int index = button->property("tag").toInt() - TagBase;
    // Set before the click block runs, so the block can tell that the change came from a tap.
    m_isClickTitleButton = true;
    if (slideTitleViewClickButtonBlock)
        slideTitleViewClickButtonBlock(index);
    setTitleColor(int(m_previousPage), normalColor());
    setTitleColor(index, selectedColor());
    m_previousPage = uint(index);
}

double VQOrderListTitleView::titleSizeSpacingWithOffsetx(qreal offsetx)
{
    // The cast truncates toward zero. For 12.345 that gives 1234 hundredths, remainder 34, result
    // 1.02; negative offsets give a negative result.
    const long long hundredths = static_cast<long long>(offsetx * 100);
    return double(hundredths % 100) * 0.01 * 3;
}
