/*
 * Draws a page indicator: a translucent black band holding a child widget of dots, one per page,
 * with the selected dot enlarged and recoloured, plus an optional title label. setPageViewCount
 * builds the dots and the label, and it must run before any selection call, since every dot update
 * returns early while no dots container exists. Selection then comes either one page at a time
 * through currntPageCount or continuously from a scroll offset through currentPageViewStyle.
 * Styles 1 and 2 of currentPageViewStyle blend dot scales between neighbouring pages through
 * growingMode and shiftingMode. All three parts share the geometry fields computed once at
 * configuration.
 */
#include "feed/discovery/qsnpagecontrolview.h"

#include "platform/views/scrollview.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/label.h"

#include <QPainter>

#include <cmath>

QSNPageControlView::QSNPageControlView(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame.toRect());
    // Mouse presses and moves pass through the band to whatever lies beneath it, such as the
    // scroll view being paged.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void QSNPageControlView::setPageViewCount(int count, const QStringList &titles, int style)
{
    // An earlier dots container is deleted and its titles dropped before rebuilding; the QPointer
    // members read null once their widgets are destroyed.
    if (m_pageView) {
        delete m_pageView;
        m_titles.clear();
    }
    // One indicator is configured once; a second configuration replaces the
    // label too, so two titles never lie over each other.
    delete m_pageTextLabel;
    // A negative count is treated as zero pages, leaving an empty dots container.
    m_totalPage = qMax(0, count);
    m_titles = titles;
    m_pageViewH = height();
    m_pageViewW = width();
    // Each dot takes kDotStep (6) points, so five pages make a 30-point row; centred in a 320-wide
    // band, that row starts at 160 - 15 = 145.
    m_pointWidth = m_totalPage * kDotStep;
    m_pageViewYCentr = m_pageViewH / 2 - 1;
    m_pointXCentr = m_pageViewW / 2 - m_pointWidth / 2;

    const double screenW = qh::ScreenMetrics::width();
    double x = 0;
    double y = 0;
    if (style == 0) {
        x = m_pointXCentr;
        // With a title, centred dots sit near the top at y 3 so that the label below, starting at
        // y 5, holds the text; without one they sit at the band's vertical middle.
        y = m_isTextLabel ? 3 : m_pageViewYCentr;
    } else if (style == 1) {
        x = 5;
        y = m_pageViewYCentr;
    } else {
        // The same 5-point margin as the left placement: flush with the
        // edge, the enlarged current dot was cut by it.
        x = screenW - m_pointWidth - 5;
        y = m_pageViewYCentr;
    }
    auto *dots = new QSNPageDotsView(this);
    // The container is 5 points high: a 3-point dot at y 1, enlarged by kSelectedScale to 4.5,
    // spans 0.25 to 4.75 and still fits.
    dots->setGeometry(QRectF(x, y, m_pointWidth, 5).toRect());
    for (int i = 0; i < m_totalPage; ++i) {
        QSNPageDotsView::Dot dot;
        // Page i occupies x 6i to 6i+3; page 0 starts out selected, with the selected colour and
        // the 1.5 scale.
        dot.frame = QRectF(kDotStep * i, 1, kDotSide, kDotSide);
        dot.color = i == 0 ? pageSelectColor() : pageUnselectedColor();
        dot.scale = i == 0 ? kSelectedScale : 1;
        dots->dots.append(dot);
    }
    dots->show();
    m_pageView = dots;

    if (!m_isTextLabel)
        return;
    auto *label = new qh::Label(this);
    // value(0) gives an empty string when no titles were passed.
    label->setText(m_titles.value(0));
    QFont font = label->font();
    font.setPixelSize(14);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, pageTextLabelColor());
    label->setPalette(pal);
    if (style == 0) {
        label->setGeometry(QRectF(0, 5, screenW, m_pageViewH - 5).toRect());
        label->setAlignment(Qt::AlignCenter);
    } else if (style == 1) {
        // With the dots at the left, the label takes the width after them, ending 5 points before
        // the screen edge, and is right-aligned.
        label->setGeometry(QRectF(m_pointWidth + 5, 0, screenW - m_pointWidth - 10, m_pageViewH).toRect());
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    } else {
        // With the dots at the right, the label runs from x 5 up to 5 points before the dots,
        // left-aligned.
        label->setGeometry(QRectF(5, 0, screenW - m_pointWidth - 10, m_pageViewH).toRect());
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    label->show();
    m_pageTextLabel = label;
}

QWidget *QSNPageControlView::pageView() const
{
    return m_pageView;
}

void QSNPageControlView::currntPageCount(int n)
{
    // Because of these guards, style 0 scrolling repaints only when the rounded page actually
    // changes.
    if (n < 0 || n >= m_totalPage || n == m_selected)
        return;
    setDot(m_selected, pageUnselectedColor(), 1);
    setDot(n, pageSelectColor(), kSelectedScale);
    m_selected = n;
    showTitle(n);
}

void QSNPageControlView::showTitle(int page)
{
    // A page past the titles list, or a missing label, leaves the current text.
    if (m_isTextLabel && m_pageTextLabel && page >= 0 && page < m_titles.size())
        m_pageTextLabel->setText(m_titles.at(page));
}

void QSNPageControlView::currentPageViewStyle(int style, qh::ScrollView *scrollView)
{
    // A null scroll view does nothing; otherwise its horizontal offset and width feed the numeric
    // overload.
    if (scrollView)
        currentPageViewStyle(style, scrollView->contentOffset().x(), scrollView->width());
}

void QSNPageControlView::currentPageViewStyle(int style, qreal x, qreal w)
{
    // A zero or negative width would divide by zero below.
    if (w <= 0)
        return;
    if (style == 0) {
        // Rounds to the nearest page: at width 320, offset 150 gives (150-160)/320+1 = 0.97, which
        // truncates to page 0, and offset 170 gives 1.03, page 1.
        currntPageCount(int(std::trunc((x - w / 2) / w + 1)));
    } else if (style == 1) {
        // e is the position in pages, a its whole page, and h that position in thousandths.
        // Comparing h with the previous call tells forward from back, e.g. offset 480 at width 320
        // gives e 1.5, a 1, h 1500; an unchanged h only refreshes the title.
        const double e = std::abs(x) / w;
        const int a = int(std::trunc(e));
        const qint64 h = qint64(std::trunc(e * 1000));
        // Positions at or past the last page leave the dots, the title and m_lastGrow untouched.
        if (a < m_totalPage) {
            if (h > m_lastGrow)
                growingMode(e, a, true);
            else if (h < m_lastGrow)
                growingMode(e, a, false);
            showTitle(a);
            m_lastGrow = h;
        }
    } else if (style == 2) {
        // b is the position shifted by half a page, so c is the nearest page, as in style 0. d is
        // b in hundredths and is compared with the last call to tell the direction; out-of-range c
        // is absorbed by the dot setters.
        const double b = (x - w / 2) / w + 1;
        const int c = int(std::trunc(b));
        const double d = b * 100;
        if (d > m_lastShift)
            shiftingMode(b, c, true);
        else if (d < m_lastShift)
            shiftingMode(b, c, false);
        showTitle(c);
        m_lastShift = d;
    }
}

void QSNPageControlView::growingMode(double e, int a, bool forward)
{
    // u is the way from page a to a+1, in hundredths. Going forward with u 0.3, the next dot grows
    // to 1.3 and the current one shrinks to 1.2; past the middle the next dot takes 1.5 and the
    // current one returns to 1, though the colours stay with a. A u of exactly 0.5 changes no
    // scale.
    const double u = pageScaleSx(e);
    const QColor sel = pageSelectColor();
    const QColor unsel = pageUnselectedColor();
    if (forward) {
        setDot(a - 1, unsel, 1);
        if (u < 0.5) {
            setDot(a + 1, unsel, 1 + u);
            setDot(a, sel, kSelectedScale - u);
        } else if (u > 0.5) {
            setDot(a + 1, unsel, kSelectedScale);
            setDot(a, sel, 1);
        }
    } else {
        // Going back, the colours settle on a first. With u 0.7, the next dot scales to 1.2 and a
        // to 1.3; below the middle a takes the full 1.5 again.
        setDotColor(a - 1, unsel);
        setDotColor(a, sel);
        setDot(a + 1, unsel, 1);
        if (u > 0.5) {
            setDotScale(a + 1, kSelectedScale - (1 - u));
            setDotScale(a, 1 + (1 - u));
        } else if (u < 0.5) {
            setDotScale(a - 1, 1);
            setDotScale(a, kSelectedScale);
        }
    }
}

void QSNPageControlView::shiftingMode(double b, int c, bool forward)
{
    // v runs from about -0.5 to 0.49 around page c's centre. Going forward past the centre, e.g. v
    // 0.2, c+1 grows to 1.2 and c shrinks to 1.3; going back before it, c-1 grows by |v| while c
    // shrinks by the same amount.
    const double v = pageSx(b);
    const QColor sel = pageSelectColor();
    const QColor unsel = pageUnselectedColor();
    if (forward) {
        setDot(c + 1, unsel, 1);
        setDot(c, sel, kSelectedScale);
        setDot(c - 1, unsel, 1);
        if (v > 0 && v < 0.5) {
            setDotScale(c + 1, 1 + v);
            setDotScale(c, kSelectedScale - v);
        }
    } else {
        setDot(c - 1, unsel, 1);
        setDot(c, sel, kSelectedScale);
        setDot(c + 1, unsel, 1);
        if (v < 0) {
            setDotScale(c - 1, 1 + std::abs(v));
            setDotScale(c, kSelectedScale - std::abs(v));
        }
    }
}

double QSNPageControlView::pageScaleSx(double x)
{
    // Keeps the hundredths of the fractional part: 1.537 truncates to 153, 153 % 100 is 53, giving
    // 0.53. For negative x the remainder keeps the sign, so the fraction is negative.
    const float r = float(qint64(std::trunc(x * 100)) % 100) * 0.01f;
    return double(r);
}

double QSNPageControlView::pageSx(double x)
{
    // Centres the fraction on zero: 0.53 becomes about 0.03 and 0.2 about -0.3.
    return double(float(pageScaleSx(x)) - 0.5f);
}

void QSNPageControlView::setDot(int page, const QColor &color, qreal scale)
{
    setDotColor(page, color);
    setDotScale(page, scale);
}

void QSNPageControlView::setDotColor(int page, const QColor &color)
{
    // Out-of-range pages are dropped here rather than by the callers, including a-1 on the first
    // page and a+1 on the last one.
    if (!m_pageView || page < 0 || page >= m_pageView->dots.size())
        return;
    m_pageView->dots[page].color = color;
    m_pageView->update();
}

void QSNPageControlView::setDotScale(int page, qreal scale)
{
    if (!m_pageView || page < 0 || page >= m_pageView->dots.size())
        return;
    m_pageView->dots[page].scale = scale;
    m_pageView->update();
}

QRectF QSNPageControlView::dotFrame(int tag) const
{
    // Tags are kDotTagBase plus the page index, so tag 100002 reads page 2.
    const int i = tag - kDotTagBase;
    if (!m_pageView || i < 0 || i >= m_pageView->dots.size())
        return {};
    return m_pageView->dots.at(i).frame;
}

QColor QSNPageControlView::dotColor(int tag) const
{
    const int i = tag - kDotTagBase;
    if (!m_pageView || i < 0 || i >= m_pageView->dots.size())
        return {};
    return m_pageView->dots.at(i).color;
}

qreal QSNPageControlView::dotScale(int tag) const
{
    const int i = tag - kDotTagBase;
    if (!m_pageView || i < 0 || i >= m_pageView->dots.size())
        return 0;
    return m_pageView->dots.at(i).scale;
}

void QSNPageControlView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // 0.7 of 255 is 178.5, and adding 0.5 before truncation gives alpha 179.
    p.fillRect(rect(), QColor(0, 0, 0, int(0.7 * 255 + 0.5)));
}

void QSNPageDotsView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (const Dot &dot : std::as_const(dots)) {
        // The diameter is the frame width times the scale, so a 3-point dot at 1.5 is drawn 4.5
        // wide, still centred on its frame.
        const qreal d = dot.frame.width() * dot.scale;
        p.setBrush(dot.color);
        p.drawEllipse(QRectF(dot.frame.center().x() - d / 2, dot.frame.center().y() - d / 2, d, d));
    }
}
