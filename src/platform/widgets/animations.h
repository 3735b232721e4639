#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QVariant>
#include <QVariantList>

#include <functional>

class QAbstractAnimation;
class QPropertyAnimation;
class QWidget;

namespace qh {

// Scale and rotation of a widget, the way a phone view has a transform.
// Widgets cannot rotate, so: scale resizes the widget about the centre of
// the geometry it had at scale 1; rotation (degrees) is stored and
// repainted, and views that draw themselves (spinners, rings) read it.
class ViewTransform : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qreal scale READ scale WRITE setScale)
    Q_PROPERTY(qreal rotation READ rotation WRITE setRotation)
public:
    // The widget's transform, made on first use and owned by the widget.
    static ViewTransform *of(QWidget *widget);
    [[nodiscard]] static qreal scaleOf(const QWidget *widget);
    [[nodiscard]] static qreal rotationOf(const QWidget *widget);

    [[nodiscard]] qreal scale() const { return m_scale; }
    void setScale(qreal scale);
    [[nodiscard]] qreal rotation() const { return m_rotation; }
    void setRotation(qreal degrees);
    // Sets scale 1 and rotation 0.
    void reset();

private:
    explicit ViewTransform(QWidget *widget);
    QWidget *m_widget;
    qreal m_scale = 1.0;
    qreal m_rotation = 0.0;
    QRect m_identityGeometry;
};

// Animations on Qt's animation framework with a completion called exactly
// once: `finished` true when the animation ran to its end, false when it
// was stopped, replaced by a newer one under the same key on the same
// target, or its target went away. Animations run from the moment they are
// made and delete themselves.
namespace Animate {
using Completion = std::function<void(bool finished)>;

struct Options
{
    Options() = default;
    Options(int duration) // NOLINT: {300} reads as "300 ms"
        : durationMs(duration)
    {
    }
    int durationMs = 250;
    int delayMs = 0;
    QEasingCurve easing = QEasingCurve::InOutQuad;
    int loopCount = 1;       // -1: endless
    QString key;             // empty: the property name
};

// Any property of `target` from its present value (or `from`) to `to`.
QAbstractAnimation *property(QObject *target, const QByteArray &name, const QVariant &to,
                             const Options &options = {}, Completion done = {},
                             const QVariant &from = {});
// Key frames: `values` at `keyTimes` (0..1; evenly spread when empty).
QAbstractAnimation *keyframes(QObject *target, const QByteArray &name, const QVariantList &values,
                              const QList<qreal> &keyTimes, const Options &options = {},
                              Completion done = {});
QAbstractAnimation *geometry(QWidget *widget, const QRect &to, const Options &options = {},
                             Completion done = {});
// Opacity through a QGraphicsOpacityEffect on the widget.
QAbstractAnimation *opacity(QWidget *widget, qreal to, const Options &options = {},
                            Completion done = {});
QAbstractAnimation *scale(QWidget *widget, qreal to, const Options &options = {},
                          Completion done = {}, qreal from = -1);
QAbstractAnimation *rotation(QWidget *widget, qreal toDegrees, const Options &options = {},
                             Completion done = {}, qreal fromDegrees = qQNaN());
// Runs `steps` one after the other (each made by a function so its start
// values are read when it begins); `done` gets whether all ran to the end.
// A step that returns null is skipped. Stops early when `owner` goes away.
void sequence(QObject *owner, const QList<std::function<QAbstractAnimation *()>> &steps,
                             Completion done = {});
// Attaches `animation` (already configured, not started) to `target` under
// `key`, replacing and stopping one there, starts it and calls `done` once.
QAbstractAnimation *run(QObject *target, const QString &key, QAbstractAnimation *animation,
                        Completion done = {}, int delayMs = 0);

// The running animation of `target` under `key`, or null.
[[nodiscard]] QAbstractAnimation *running(QObject *target, const QString &key);
// Stops it (its completion gets false); returns whether one ran.
bool stop(QObject *target, const QString &key);
void stopAll(QObject *target);
} // namespace Animate

} // namespace qh
