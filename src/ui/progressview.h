#pragma once

#include <QColor>
#include <QHash>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

// The pull-progress arc of both refresh rings: clockwise (y grows downwards)
// from `start` to `end` radians around `centre`, as a polyline of 48 steps.
QPainterPath pullArcPath(const QPointF &centre, qreal radius, qreal start, qreal end);

// A round view with a ring that can follow a progress value (a pull
// distance) and run an endless loading animation. The refresh header draws
// its ring with it, the view effects use it as their loading indicator.
class ProgressView : public QWidget
{
    Q_OBJECT
public:
    // The key of the view's own rotation while loading.
    static inline const QString RotationAnimationKey = QStringLiteral("KProgressRotationAnimation");

    // initWithFrame:forBackgroundColor:
    ProgressView(const QRectF &frame, const QColor &backgroundColor, QWidget *parent = nullptr);
    ~ProgressView() override;

    // Builds the resting ring: an oval in a square of side height / 1.5
    // centred on (height / 2, height / 2).
    void progressViewWithFrame(const QRectF &frame);

    // Redraws the ring as an arc for `progress` (a pull distance in points);
    // values outside 15...75 keep the path last drawn.
    void setProgress(float progress);
    [[nodiscard]] float progress() const { return m_progress; }

    // White background: grey ring; any other background: white ring.
    void setProgressColorWithColor(const QColor &color);
    [[nodiscard]] QColor getProgressColor() const { return m_progressColor; }
    [[nodiscard]] QColor backgroundColor() const { return m_backgroundColor; }

    void startAnimationWithAnmationKey(const QString &key);
    void stopProgressAnimation();

    [[nodiscard]] QPainterPath bezierPath() const { return m_bezierPath; }
    [[nodiscard]] QString progressLoaderAnimation() const { return m_progressLoaderAnimation; }
    // Keys of the animations that run now (the rotation and the stroke group).
    [[nodiscard]] QStringList animationKeys() const;
    [[nodiscard]] qreal rotation() const { return m_rotation; }
    [[nodiscard]] qreal strokeStart() const { return m_strokeStart; }
    [[nodiscard]] qreal strokeEnd() const { return m_strokeEnd; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyStrokeTime(qreal seconds);

    QColor m_backgroundColor;
    QColor m_progressColor;
    QPainterPath m_bezierPath;
    QString m_progressLoaderAnimation;
    float m_progress = 0;
    qreal m_rotation = 0;
    qreal m_strokeStart = 0;
    qreal m_strokeEnd = 1;
    QHash<QString, QPointer<QVariantAnimation>> m_animations;
};
