/*
 * Builds a circle page's title strip: a row of rounded title chips that scrolls sideways, a menu
 * button at its right end, and a drop-down menu that repeats every title in a grid of four
 * columns. setTitles() builds the strip and the menu. Every chip carries a "tag" of kTagBase plus
 * its title's index, and clicks, taps and page offsets find their chip through it. previousPage
 * holds the marked index that the strip, the menu and clickBtn() share. configButtonWithOffsetx()
 * turns a page offset into that index and recolours the chips. QSNButton paints its own white
 * rounded body and reports a touch area larger than its frame.
 */
#include "qsncircleheaderview.h"

#include "platform/views/pictures.h"

#include "core/qscommon.h"
#include "platform/base/theme.h"
#include "platform/views/barbutton.h"
#include "platform/views/desktopkeys.h"
#include "platform/views/gestures.h"
#include "platform/views/scrollview.h"
#include "ui/rowkit.h"
#include "ui/uimetrics.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

const QColor kStripColour(239, 239, 244);
const QColor kTitleColour(102, 102, 102);
const QColor kMarkedColour(255, 0, 0);
const QColor kPlainTitleColour = qh::grey(128);
const QColor kPlainBorderColour = qh::grey(170);
const QColor kMenuBorderColour(221, 221, 221); // a chip's own border
constexpr qreal kTitleFont = 12.5;

// Fills the background through the palette; the caller still places and shows the widget.
QWidget *filled(QWidget *parent, const QColor &colour)
{
    auto *w = new QWidget(parent);
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colour);
    w->setPalette(pal);
    return w;
}

} // namespace

// --- QSNButton ----------------------------------------------------------------

QSNButton::QSNButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFont(RowText::font(kTitleFont));
}

bool QSNButton::pointInside(const QPointF &point) const
{
    const qreal w = width();
    const qreal h = height();
    // The touch area grows to at least 44 wide and 88 high, centred on the button: a 30×32 chip
    // gets dx=7 and dy=28, so its area is (-7, -28, 44, 88) in its own coordinates.
    const qreal dx = qMax<qreal>(44 - w, 0) / 2;
    const qreal dy = qMax<qreal>(88 - h, 0) / 2;
    return QRectF(-dx, -dy, w + 2 * dx, h + 2 * dy).contains(point);
}

void QSNButton::setTitleColor(const QColor &color)
{
    m_titleColor = color;
    update();
}

void QSNButton::setBorderColor(const QColor &color)
{
    m_borderColor = color;
    update();
}

void QSNButton::setCornerRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void QSNButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The quarter-point inset keeps the half-point border inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    p.setPen(QPen(m_borderColor, 0.5));
    p.setBrush(Qt::white);
    // The radius is capped at half the shorter side: a 36-high menu chip asked for 18 paints with
    // 17.75.
    const qreal radius = qMin(m_radius, qMin(r.width(), r.height()) / 2);
    p.drawRoundedRect(r, radius, radius);
    p.setPen(m_titleColor);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

// --- QSNCircleHeaderView ------------------------------------------------------

QSNCircleHeaderView::QSNCircleHeaderView(QWidget *parent)
    : QWidget(parent)
{
}

QSNCircleHeaderView::QSNCircleHeaderView(std::function<void(qint64)> buttonClickBlock, QWidget *parent)
    : QWidget(parent)
    , circleTitlesButtonClickBlock(std::move(buttonClickBlock))
{
}

QSNCircleHeaderView::~QSNCircleHeaderView()
{
    // The menu lies over the window, outside this view's tree.
    delete m_showMenuView;
}

void QSNCircleHeaderView::setTitles(const QStringList &titles)
{
    // The strip comes first, then the menu; both tag their chips in title order, so one tag names
    // the same title in each.
    loadNavView(titles);
    loadCoverView(titles);
}

void QSNCircleHeaderView::loadNavView(const QStringList &titles)
{
    const qreal W = UIMetrics::screenWidth();
    m_stripBackground = filled(this, kStripColour);
    m_stripBackground->setGeometry(QRectF(0, 0, W, kStripHeight).toRect());
    m_stripBackground->show();

    m_headerScrollView = new qh::ScrollView(this);
    // The scroll view stops 56 points short of the right edge, and the menu button begins 77
    // points before it.
    m_headerScrollView->setGeometry(QRectF(0, 0, W - 56, kStripHeight).toRect());
    m_headerScrollView->setBackgroundColor(kStripColour);
    m_headerScrollView->setBounces(false);
    m_headerScrollView->setShowsScrollIndicators(false);
    // Taps in the strip that miss every chip go to stripTapped(), which widens the chips' hit
    // areas.
    connect(m_headerScrollView, &qh::ScrollView::tapped, this, &QSNCircleHeaderView::stripTapped);
    m_headerScrollView->show();

    auto *menu = new qh::BarButton(QPixmap::fromImage(qh::Pictures::image(QStringLiteral("btn_arrow_open"))), this);
    menu->setObjectName(QStringLiteral("QSNCircleMenuButton"));
    menu->setGeometry(QRectF(W - 77, 0, 77, kStripHeight).toRect());
    connect(menu, &QAbstractButton::clicked, this, &QSNCircleHeaderView::__showMenuView);
    menu->show();
    m_menuButton = menu;

    qreal x = 0;
    for (int i = 0; i < titles.size(); ++i) {
        const QString &name = titles.at(i);
        // A chip is its text's width plus 25, rounded up. Text 40.3 wide gives a 66-wide chip at
        // x+10, and x then advances by 74.
        const qreal t = QSCommon::boudingRectWithSize(QSizeF(W - 20, 100), name, kTitleFont).width();
        auto *button = new QSNButton;
        button->setText(name);
        button->setTitleColor(kTitleColour);
        button->setProperty("tag", kTagBase + i);
        button->resize(qCeil(t + 25), 32);
        connect(button, &QAbstractButton::clicked, this, [this, button] { clickBtn(button); });
        m_headerScrollView->addContentWidget(button, QRectF(x + 10, 12, button->width(), 32));
        x += button->width() + 8;
        m_bntArray.append(button);
        // Run once per chip, this marks page 0 again each time, so the first chip ends up marked
        // once it exists.
        configButtonWithOffsetx(0);
    }
    // The menu button reaches 21 points into the strip: the last chip
    // scrolls out from under it.
    m_headerScrollView->setContentSize(QSizeF(x + 10 + (77 - 56), kStripHeight));
    // Installs the scroll callbacks through which the pages move and mark the strip.
    __setScrolleTitleButton();
}

QSNButton *QSNCircleHeaderView::titleButtonWithTag(int tag) const
{
    // A linear search by tag; a page past the last chip gets null, and the colouring calls skip
    // it.
    for (QSNButton *b : m_bntArray) {
        if (b->property("tag").toInt() == tag)
            return b;
    }
    return nullptr;
}

void QSNCircleHeaderView::configButtonWithOffsetx(qreal x)
{
    const qreal W = UIMetrics::screenWidth();
    // The page is the offset divided by the screen width, truncated: x = 2.7·W gives page 2. A
    // zero width or a negative offset gives page 0.
    const quint64 p = W > 0 && x > 0 ? quint64(x / W) : 0;
    // The old chip goes plain only when the page changes; the chip to the right of the new one is
    // also set plain on every call.
    if (p != previousPage) {
        if (QSNButton *b = titleButtonWithTag(int(kTagBase + previousPage))) {
            b->setTitleColor(kPlainTitleColour);
            b->setBorderColor(kPlainBorderColour);
        }
    }
    if (QSNButton *b = titleButtonWithTag(int(kTagBase + p))) {
        b->setTitleColor(kMarkedColour);
        b->setBorderColor(kMarkedColour);
    }
    if (QSNButton *b = titleButtonWithTag(int(kTagBase + p + 1))) {
        b->setTitleColor(kPlainTitleColour);
        b->setBorderColor(kPlainBorderColour);
    }
    previousPage = p;
}

void QSNCircleHeaderView::__setScrolleTitleButton()
{
    QPointer<QSNCircleHeaderView> self(this);
    // The callbacks capture a QPointer, so a callback kept after this view is gone does nothing.
    slideTitleViewScrollBlock = [self](qreal x) {
        if (self)
            self->configButtonWithOffsetx(x);
    };
    slideViewWillScrollEndBlock = [self](qreal x) {
        if (!self || !self->m_headerScrollView)
            return;
        const qreal v = self->width();
        const qreal h = self->height();
        const qreal W = UIMetrics::screenWidth();
        // A fixed 61 points of strip per page, whatever the buttons' widths.
        const qreal left = W > 0 ? x * 61 / W - 61 : 0;
        self->m_headerScrollView->scrollRectToVisible(QRectF(left, 0, v, h), true);
    };
}

void QSNCircleHeaderView::clickBtn(QAbstractButton *button)
{
    if (!button)
        return;
    // Tag minus kTagBase gives the title index, the same for a strip chip and a menu chip.
    const qint64 index = button->property("tag").toInt() - kTagBase;
    const qreal W = UIMetrics::screenWidth();
    // Marks the chip as if the pages had scrolled to page index, at an offset of index × W.
    configButtonWithOffsetx(qreal(index) * W);
    // 50 points an index, but never past the strip's end: a blank stretch
    // would follow the last chip.
    if (m_headerScrollView)
        m_headerScrollView->setContentOffset(m_headerScrollView->clampedOffset(QPointF(qreal(index) * 50, 0)), true);
    // Set before slideTitleViewClickButtonBlock runs, so the callback already sees it.
    isClickTitleButton = true;
    if (slideTitleViewClickButtonBlock)
        slideTitleViewClickButtonBlock(index);
    // A click on a menu chip also closes the menu.
    __hiddenMenuView();
    // The callback may scroll the pages and move previousPage through slideTitleViewScrollBlock;
    // this pins it to the clicked index.
    previousPage = quint64(qMax<qint64>(index, 0));
}

void QSNCircleHeaderView::__titlesButtonClickEvents(QAbstractButton *button)
{
    // Reports the title index of the button to circleTitlesButtonClickBlock, when both are set.
    if (circleTitlesButtonClickBlock && button)
        circleTitlesButtonClickBlock(button->property("tag").toInt() - kTagBase);
}

void QSNCircleHeaderView::stripTapped(const QPointF &viewPoint)
{
    // A tap next to a button (above, below or beside a narrow one) still
    // counts for the button whose touch area holds it.
    const QPointF content = m_headerScrollView->mapToContent(viewPoint);
    // When a chip's own frame holds the tap, the chip's clicked signal already handled it, and a
    // second click here would run clickBtn() twice.
    for (QSNButton *b : std::as_const(m_bntArray)) {
        const QRectF frame = m_headerScrollView->contentFrame(b);
        if (frame.contains(content))
            return; // the button itself answered
    }
    // Second pass: the point, in the chip's coordinates, is tested against its widened touch area.
    // Where neighbours' areas overlap across the 8-point gaps, the earlier chip wins.
    for (QSNButton *b : std::as_const(m_bntArray)) {
        const QRectF frame = m_headerScrollView->contentFrame(b);
        if (b->pointInside(content - frame.topLeft())) {
            clickBtn(b);
            return;
        }
    }
}

void QSNCircleHeaderView::loadCoverView(const QStringList &titles)
{
    const qreal W = UIMetrics::screenWidth();
    const int n = int(titles.size());
    // Rows of four, rounded up: 9 titles give 3 rows.
    const int r = (n + 3) / 4;

    // Parented to this view at first; hostMenu() moves it over the window when the menu opens.
    m_showMenuView = new QWidget(this);
    m_showMenuView->setObjectName(QStringLiteral("QSNCircleMenuCatcher"));
    m_showMenuView->hide();
    // A tap on the catcher outside the panel closes the menu.
    qh::TapGesture::attach(m_showMenuView, [this] { __hiddenMenuView(); });
    // Esc closes the open menu before it goes back.
    qh::DesktopKeys::addLayer(m_showMenuView, [this] { __hiddenMenuView(); });

    m_coverView = filled(m_showMenuView, kStripColour);
    m_coverView->setObjectName(QStringLiteral("QSNCircleMenuPanel"));
    // The panel starts 65 points down. Its height is r·44 + 56, for the chip rows and the white
    // close strip: with 3 rows it is 188 high, and the strip sits at y=147.
    m_coverView->setGeometry(QRectF(0, 65, W, r * 44 + 56).toRect());
    // Taps on the panel itself keep the menu open.
    qh::TapGesture::attach(m_coverView, [] {});
    m_coverView->hide();

    QWidget *strip = filled(m_coverView, Qt::white);
    strip->setGeometry(QRectF(0, r * 44 + 15, W, 40).toRect());
    auto *close = new qh::BarButton(QPixmap::fromImage(qh::Pictures::image(QStringLiteral("btn_arrow_close"))), strip);
    close->setObjectName(QStringLiteral("QSNCircleMenuClose"));
    close->setGeometry(QRectF(W / 2 - 15, 2, 36, 36).toRect());
    connect(close, &QAbstractButton::clicked, this, &QSNCircleHeaderView::__hiddenMenuView);
    m_closeButton = close;

    // Four columns with 10-point gutters and margins: 4·bw + 50 = W, so with W = 375 each chip is
    // 81.25 wide and the last ends 10 short of the edge.
    const qreal bw = (W - 50) / 4;
    for (int k = 0; k < n; ++k) {
        const int i = k / 4;
        const int j = k % 4;
        auto *button = new QSNButton(m_coverView);
        button->setText(titles.at(k));
        button->setCornerRadius(18);
        button->setTitleColor(kTitleColour);
        button->setProperty("tag", kTagBase + k);
        button->setGeometry(QRectF((bw + 10) * j + 10, i * 44 + 10, bw, 36).toRect());
        connect(button, &QAbstractButton::clicked, this, [this, button] { clickBtn(button); });
        m_coverBntArray.append(button);
    }
}

void QSNCircleHeaderView::hostMenu()
{
    // Laid over the whole window, so the panel starts just below the bar.
    QWidget *host = window();
    if (!m_showMenuView || !host || host == this)
        return;
    // Reparented only once; later openings only resize and raise it.
    if (m_showMenuView->parentWidget() != host)
        m_showMenuView->setParent(host);
    // Resized on each opening, so a window resized between openings is still covered.
    m_showMenuView->setGeometry(host->rect());
    m_showMenuView->raise();
}

void QSNCircleHeaderView::__showMenuView()
{
    if (!m_showMenuView)
        return;
    hostMenu();
    // The open menu marks the chip the strip marks.
    for (QSNButton *b : std::as_const(m_coverBntArray)) {
        // Only the menu chip whose index equals previousPage is drawn red; the rest get the plain
        // title colour and the menu border.
        const bool current = b->property("tag").toInt() == int(kTagBase + previousPage);
        b->setTitleColor(current ? kMarkedColour : kTitleColour);
        b->setBorderColor(current ? kMarkedColour : kMenuBorderColour);
    }
    m_showMenuView->show();
    m_coverView->show();
    m_showMenuView->raise();
}

void QSNCircleHeaderView::__hiddenMenuView()
{
    if (m_showMenuView)
        m_showMenuView->hide();
    if (m_coverView)
        m_coverView->hide();
}

bool QSNCircleHeaderView::isMenuShown() const
{
    // The menu counts as shown only when both the catcher and the panel are visible.
    return m_showMenuView && m_showMenuView->isVisible() && m_coverView->isVisible();
}
