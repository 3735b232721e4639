#pragma once

#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace qh {
class ScrollView;
}

class QSNPageDotsView;

// The page indicator of the headline slides: a translucent black band with
// one small dot per page, the current one larger and in the selected
// colour, and optionally the current page's title. Rect style 0 centres the
// dots, 1 puts them at the left, 2 (and any other value) at the right.
class QSNPageControlView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDotTagBase = 100000;
    static constexpr qreal kDotStep = 6;
    static constexpr qreal kDotSide = 3;
    static constexpr qreal kSelectedScale = 1.5;

    explicit QSNPageControlView(const QRectF &frame, QWidget *parent = nullptr);

    void setPageViewCount(int count, const QStringList &titles, int style);
    // Selects page n; out of range or the page already selected: nothing.
    void currntPageCount(int n);
    // Selection following a scroll view's offset (styles 0, 1 and 2).
    void currentPageViewStyle(int style, qh::ScrollView *scrollView);
    void currentPageViewStyle(int style, qreal offsetX, qreal width);

    [[nodiscard]] static double pageScaleSx(double x);
    [[nodiscard]] static double pageSx(double x);

    [[nodiscard]] bool isTextLabel() const { return m_isTextLabel; }
    void setIsTextLabel(bool on) { m_isTextLabel = on; }
    [[nodiscard]] QColor pageSelectColor() const { return m_select.isValid() ? m_select : QColor(Qt::black); }
    void setPageSelectColor(const QColor &c) { m_select = c; }
    [[nodiscard]] QColor pageUnselectedColor() const { return m_unselect.isValid() ? m_unselect : QColor(Qt::white); }
    void setPageUnselectedColor(const QColor &c) { m_unselect = c; }
    [[nodiscard]] QColor pageTextLabelColor() const { return m_labelColor.isValid() ? m_labelColor : QColor(Qt::black); }
    void setPageTextLabelColor(const QColor &c) { m_labelColor = c; }

    [[nodiscard]] QLabel *pageTextLabel() const { return m_pageTextLabel; }
    [[nodiscard]] QStringList pageNumTitleArr() const { return m_titles; }
    // The dots' container (null before the first configuration).
    [[nodiscard]] QWidget *pageView() const;
    [[nodiscard]] int totalPage() const { return m_totalPage; }
    [[nodiscard]] int selectedPage() const { return m_selected; }

    // A dot by tag (kDotTagBase + page): its frame inside the container,
    // colour and scale. An unknown tag reads an empty frame and scale 0.
    [[nodiscard]] QRectF dotFrame(int tag) const;
    [[nodiscard]] QColor dotColor(int tag) const;
    [[nodiscard]] qreal dotScale(int tag) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setDot(int page, const QColor &color, qreal scale);
    void setDotColor(int page, const QColor &color);
    void setDotScale(int page, qreal scale);
    void showTitle(int page);
    void growingMode(double e, int a, bool forward);
    void shiftingMode(double b, int c, bool forward);

    int m_totalPage = 0;
    double m_pageViewH = 0;
    double m_pageViewW = 0;
    double m_pointWidth = 0;
    double m_pageViewYCentr = 0;
    double m_pointXCentr = 0;
    bool m_isTextLabel = true;
    QColor m_select;
    QColor m_unselect;
    QColor m_labelColor;
    QStringList m_titles;
    QPointer<QLabel> m_pageTextLabel;
    QPointer<QSNPageDotsView> m_pageView;
    // Remembered across calls: the discrete selection and the last
    // positions of the two continuous modes.
    int m_selected = 0;
    qint64 m_lastGrow = 0;
    double m_lastShift = 0;
};

// The dots' container: paints each dot as a circle of its frame's size
// times its scale, centred on the frame.
class QSNPageDotsView : public QWidget
{
    Q_OBJECT
public:
    struct Dot
    {
        QRectF frame;
        QColor color;
        qreal scale = 1;
    };
    using QWidget::QWidget;
    QList<Dot> dots;

protected:
    void paintEvent(QPaintEvent *event) override;
};
