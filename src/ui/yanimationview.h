#pragma once

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QVariantAnimation;

// The animated mark of the status overlay's panel: three pulsing dots, a
// spinning ring, or a cross or check mark that draws itself, all in grey
// RGB(180, 180, 180). It also scales the panel in and out and reports the
// end of that through `animationFinish`.
class YAnimationView : public QWidget
{
    Q_OBJECT
public:
    using Finish = std::function<void()>;

    // One stroked shape, drawn from strokeStart to strokeEnd of its length.
    struct Stroke
    {
        QPainterPath path;
        qreal lineWidth = 1;
        qreal strokeStart = 0;
        qreal strokeEnd = 0;
    };

    static QColor markColor() { return QColor(180, 180, 180); }

    // A new mark view at every call (80 x 30); the caller owns it.
    static YAnimationView *shareView();
    explicit YAnimationView(const QRect &frame, QWidget *parent = nullptr);
    ~YAnimationView() override;

    // 0 dots, 1 cross, 2 check mark, 3 ring; anything else: nothing.
    void setYProgressHUDAnimationType(int mode);
    void showDefaultAnimation();
    void animation(QWidget *dot, float delay);
    void showLoadCircleAnimation();
    void showErrorAnimationWithIsError(bool isError);

    // Scales `view` in (0 -> 1) or out (1 -> 0) over 0.2 s under `key`; the
    // block runs when that animation stops, finished or not.
    void showYProgressView(QWidget *view, const QString &key, bool isDismiss, Finish animationFinish);
    static void dismissYProgressView(QWidget *view, const QString &key);
    void animationDidStop(bool finished);

    [[nodiscard]] Finish animationFinish() const { return m_animationFinish; }
    void setAnimationFinish(Finish finish) { m_animationFinish = std::move(finish); }

    // What is drawn now (for inspection).
    [[nodiscard]] QList<QWidget *> dots() const;
    [[nodiscard]] QList<Stroke> strokes() const { return m_strokes; }
    // Rotation of the ring view, in radians.
    [[nodiscard]] qreal rotation() const { return m_rotation; }

    // The part of `path` between the fractions `from` and `to` of its length
    // (straight segments and flattened curves).
    [[nodiscard]] static QPainterPath partialPath(const QPainterPath &path, qreal from, qreal to);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyRingTime(int index, qreal seconds);

    QList<Stroke> m_strokes;
    qreal m_rotation = 0;
    Finish m_animationFinish;
};
