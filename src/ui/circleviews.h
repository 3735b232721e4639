#pragma once

#include <QColor>
#include <QWidget>

// A red open arc for a progress value 0...1: it starts at one o'clock and
// runs clockwise by progress x 330 degrees, its radius taken from the
// view's width alone. Setting the progress does not redraw; the owner
// asks for that (update()).
class CircleView : public QWidget
{
    Q_OBJECT
public:
    explicit CircleView(const QRect &frame = {}, QWidget *parent = nullptr);

    [[nodiscard]] float progress() const { return m_progress; }
    void setProgress(float progress) { m_progress = progress; }

    // Draws into `painter` as the view's own drawing pass does.
    void drawRect(QPainter *painter, const QRectF &rect) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    float m_progress = 0;
};

// A pie-shaped progress ring: a track disc in trackTintColor with a slice
// in progressTintColor from twelve o'clock clockwise by progress x 359.9
// degrees, its middle punched out so a ring 2 points wide is left.
class CircleProgressView : public QWidget
{
    Q_OBJECT
public:
    explicit CircleProgressView(const QRect &frame = {}, QWidget *parent = nullptr);

    [[nodiscard]] float progress() const { return m_progress; }
    void setProgress(float progress);

    // Unset colours read as black at alpha 0.7 and white.
    QColor trackTintColor();
    void setTrackTintColor(const QColor &color) { m_trackTintColor = color; }
    QColor progressTintColor();
    void setProgressTintColor(const QColor &color) { m_progressTintColor = color; }

    // Geometry of the ring for a drawing rectangle.
    [[nodiscard]] static qreal outerRadius(const QRectF &rect);
    [[nodiscard]] static qreal innerRadius(const QRectF &rect) { return outerRadius(rect) - 2; }

    void drawRect(QPainter *painter, const QRectF &rect);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    float m_progress = 0;
    QColor m_trackTintColor;
    QColor m_progressTintColor;
};
