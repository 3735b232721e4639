/*
 * Runs Qt animations on objects under string keys, so a new animation on the same target and key
 * stops the one before it, and reports each end once to a completion as finished or cut short. The
 * registry maps each target to its keys and holds the animations weakly; run() is the one path
 * every helper goes through. Scale and rotation are not widget properties, so they go through a
 * ViewTransform child that resizes the widget about its centre or records an angle for painting.
 * sequence() chains steps, starting each one only after the one before has run to its end.
 */
#include "platform/widgets/animations.h"

#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>
#include <QVariantAnimation>
#include <QWidget>

#include <memory>

namespace qh {

// ---- ViewTransform ----

ViewTransform::ViewTransform(QWidget *widget)
    : QObject(widget)
    , m_widget(widget)
{
    setObjectName(QStringLiteral("qhViewTransform"));
}

// Finds the widget's transform among its direct children by object name, or creates one; at most
// one is made for each widget this way.
ViewTransform *ViewTransform::of(QWidget *widget)
{
    if (!widget)
        return nullptr;
    if (auto *t = widget->findChild<ViewTransform *>(QStringLiteral("qhViewTransform"), Qt::FindDirectChildrenOnly))
        return t;
    return new ViewTransform(widget);
}

// Reads the scale without creating a transform; a widget that has none counts as unscaled (1.0).
qreal ViewTransform::scaleOf(const QWidget *widget)
{
    auto *t = widget ? widget->findChild<ViewTransform *>(QStringLiteral("qhViewTransform"), Qt::FindDirectChildrenOnly)
                     : nullptr;
    return t ? t->m_scale : 1.0;
}

qreal ViewTransform::rotationOf(const QWidget *widget)
{
    auto *t = widget ? widget->findChild<ViewTransform *>(QStringLiteral("qhViewTransform"), Qt::FindDirectChildrenOnly)
                     : nullptr;
    return t ? t->m_rotation : 0.0;
}

void ViewTransform::setScale(qreal scale)
{
    // The negated comparison also catches NaN, which becomes 0 along with negative scales.
    if (!(scale >= 0))
        scale = 0;
    if (qFuzzyCompare(scale, m_scale))
        return;
    // The unscaled geometry is taken once, on the first step away from 1.0, so every later scale
    // works from the same base rather than compounding on the previous scaled rect.
    if (m_identityGeometry.isNull())
        m_identityGeometry = m_widget->geometry();
    m_scale = scale;
    const QRectF base(m_identityGeometry);
    const QSizeF size = base.size() * scale;
    // Scales about the centre: a base of (0,0,100,50) at 0.5 becomes 50x25 with its top left at
    // (25,12.5) before rounding to whole pixels.
    const QPointF topLeft = base.center() - QPointF(size.width() / 2, size.height() / 2);
    m_widget->setGeometry(QRectF(topLeft, size).toRect());
    // Back at 1.0 the exact saved rect is restored, undoing any rounding, and the base is cleared
    // so the next scale takes a fresh one.
    if (qFuzzyCompare(scale, 1.0)) {
        m_widget->setGeometry(m_identityGeometry);
        m_identityGeometry = QRect();
    }
}

void ViewTransform::setRotation(qreal degrees)
{
    // Only records the angle and repaints; whatever paints the widget reads the "qhRotation"
    // property.
    m_rotation = degrees;
    m_widget->setProperty("qhRotation", degrees);
    m_widget->update();
}

void ViewTransform::reset()
{
    setScale(1.0);
    setRotation(0.0);
}

// ---- Animate ----

namespace {

using Registry = QHash<QObject *, QHash<QString, QPointer<QAbstractAnimation>>>;
Registry &registry()
{
    static Registry r;
    return r;
}

// Connects to a target's destroyed signal only once; when the target goes, its entry is dropped
// and every animation still alive under it is stopped.
void watchTarget(QObject *target)
{
    if (registry().contains(target))
        return;
    registry()[target];
    QObject::connect(target, &QObject::destroyed, [target] {
        const auto entries = registry().take(target);
        for (const auto &a : entries)
            if (a)
                a->stop();
    });
}

QPropertyAnimation *makeProperty(QObject *target, const QByteArray &name, const Animate::Options &o)
{
    auto *a = new QPropertyAnimation(target, name);
    a->setDuration(qMax(0, o.durationMs));
    a->setEasingCurve(o.easing);
    // A loop count of 0 would run nothing, so it becomes 1; -1 stays and loops forever.
    a->setLoopCount(o.loopCount == 0 ? 1 : o.loopCount);
    return a;
}

QString keyOf(const Animate::Options &o, const QByteArray &name)
{
    // With no key given, the property name is the key, so two animations of one property replace
    // each other.
    return o.key.isEmpty() ? QString::fromLatin1(name) : o.key;
}

} // namespace

QAbstractAnimation *Animate::run(QObject *target, const QString &key, QAbstractAnimation *animation,
                                 Completion done, int delayMs)
{
    if (!animation)
        return nullptr;
    QAbstractAnimation *outer = animation;
    // With a delay the caller receives the group, and the group is what is registered, stopped and
    // checked for running to its end.
    if (delayMs > 0) {
        auto *group = new QSequentialAnimationGroup;
        // A wait that animates nothing rather than a pause: Qt times pauses
        // on the wall clock, outside the animation driver.
        auto *wait = new QVariantAnimation;
        wait->setStartValue(0);
        wait->setEndValue(1);
        wait->setDuration(delayMs);
        group->addAnimation(wait);
        group->addAnimation(animation);
        outer = group;
    }
    if (target) {
        // Stopping the previous animation under this key first lets its completion run with false
        // before the new one is registered.
        stop(target, key);
        watchTarget(target);
        registry()[target][key] = outer;
        // Parenting to the target makes an unparented animation die with it.
        if (!outer->parent())
            outer->setParent(target);
    }
    // The shared flag keeps the completion to a single call, whether it comes from the stop or
    // from the deletion that DeleteWhenStopped brings right after.
    auto called = std::make_shared<bool>(false);
    auto finish = [called, done](bool ok) {
        if (*called)
            return;
        *called = true;
        if (done)
            done(ok);
    };
    QObject::connect(outer, &QAbstractAnimation::stateChanged, outer,
                     [outer, finish, target, key](QAbstractAnimation::State now, QAbstractAnimation::State) {
                         if (now != QAbstractAnimation::Stopped)
                             return;
                         // Only a finite animation whose clock reached its total duration counts
                         // as finished; a stop() midway or an endless loop reports false.
                         const bool ranToEnd = outer->loopCount() >= 0
                             && outer->currentTime() >= outer->totalDuration();
                         if (target && registry().contains(target)) {
                             auto &slots = registry()[target];
                             // The entry is removed only if it still names this animation, since a
                             // newer one may already hold the key.
                             if (slots.value(key) == outer)
                                 slots.remove(key);
                         }
                         finish(ranToEnd);
                     });
    // An animation deleted without ever stopping, for instance with its parent target, still
    // reports false.
    QObject::connect(outer, &QObject::destroyed, [finish] { finish(false); });
    outer->start(QAbstractAnimation::DeleteWhenStopped);
    return outer;
}

QAbstractAnimation *Animate::property(QObject *target, const QByteArray &name, const QVariant &to,
                                      const Options &options, Completion done, const QVariant &from)
{
    if (!target)
        return nullptr;
    QPropertyAnimation *a = makeProperty(target, name, options);
    // With no start value Qt starts from the property's value at the moment the animation starts.
    if (from.isValid())
        a->setStartValue(from);
    a->setEndValue(to);
    return run(target, keyOf(options, name), a, std::move(done), options.delayMs);
}

QAbstractAnimation *Animate::keyframes(QObject *target, const QByteArray &name, const QVariantList &values,
                                       const QList<qreal> &keyTimes, const Options &options, Completion done)
{
    if (!target)
        return nullptr;
    QPropertyAnimation *a = makeProperty(target, name, options);
    const qsizetype n = values.size();
    // No values still gives an animation that takes its duration and completes, holding the
    // current value.
    if (n == 0) {
        // Nothing to move: the animation still runs its time and completes.
        const QVariant now = target->property(name.constData());
        a->setStartValue(now);
        a->setEndValue(now);
    }
    for (qsizetype i = 0; i < n; ++i) {
        // Without key times the values are spread evenly: three values land at 0, 0.5 and 1, and a
        // single value lands at 1.
        qreal t = i < keyTimes.size() ? keyTimes.at(i) : (n == 1 ? 1.0 : qreal(i) / qreal(n - 1));
        a->setKeyValueAt(qBound<qreal>(0, t, 1), values.at(i));
    }
    // A single value is the end point, moved to from the property's current value.
    if (n == 1)
        a->setStartValue(target->property(name.constData()));
    return run(target, keyOf(options, name), a, std::move(done), options.delayMs);
}

QAbstractAnimation *Animate::geometry(QWidget *widget, const QRect &to, const Options &options, Completion done)
{
    return property(widget, "geometry", to, options, std::move(done));
}

QAbstractAnimation *Animate::opacity(QWidget *widget, qreal to, const Options &options, Completion done)
{
    if (!widget)
        return nullptr;
    // An existing opacity effect is reused; otherwise one is installed at full opacity so the
    // animation starts from 1.
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        effect->setOpacity(1.0);
        widget->setGraphicsEffect(effect);
    }
    Options o = options;
    if (o.key.isEmpty())
        o.key = QStringLiteral("opacity");
    // Keyed on the widget, so a newer opacity animation replaces this one.
    QPropertyAnimation *a = makeProperty(effect, "opacity", o);
    a->setEndValue(to);
    return run(widget, o.key, a, std::move(done), o.delayMs);
}

QAbstractAnimation *Animate::scale(QWidget *widget, qreal to, const Options &options, Completion done, qreal from)
{
    if (!widget)
        return nullptr;
    ViewTransform *t = ViewTransform::of(widget);
    Options o = options;
    if (o.key.isEmpty())
        o.key = QStringLiteral("scale");
    QPropertyAnimation *a = makeProperty(t, "scale", o);
    // A negative start means the current scale.
    if (from >= 0)
        a->setStartValue(from);
    a->setEndValue(to);
    return run(widget, o.key, a, std::move(done), o.delayMs);
}

QAbstractAnimation *Animate::rotation(QWidget *widget, qreal toDegrees, const Options &options, Completion done,
                                      qreal fromDegrees)
{
    if (!widget)
        return nullptr;
    ViewTransform *t = ViewTransform::of(widget);
    Options o = options;
    if (o.key.isEmpty())
        o.key = QStringLiteral("rotation");
    QPropertyAnimation *a = makeProperty(t, "rotation", o);
    // NaN as the start means the current angle.
    if (!qIsNaN(fromDegrees))
        a->setStartValue(fromDegrees);
    a->setEndValue(toDegrees);
    return run(widget, o.key, a, std::move(done), o.delayMs);
}

namespace {
// Each step is a maker that starts its own animation and returns it, or returns null to be
// skipped.
void runStep(QPointer<QObject> owner, std::shared_ptr<QList<std::function<QAbstractAnimation *()>>> steps, int index,
             Animate::Completion done)
{
    // With the owner gone the chain ends and the completion hears false.
    if (!owner) {
        if (done)
            done(false);
        return;
    }
    while (index < steps->size()) {
        QAbstractAnimation *a = (*steps)[index]();
        if (!a) {
            ++index;
            continue;
        }
        // The step was started by its maker through Animate::run, whose own
        // completion is already attached; follow its end here. A step of no
        // duration may have ended inside its start already.
        if (a->state() == QAbstractAnimation::Stopped) {
            // A step of zero duration may already have finished when it is returned; it counts as
            // done and the next step starts at once.
            if (a->loopCount() >= 0 && a->currentTime() >= a->totalDuration()) {
                ++index;
                continue;
            }
            if (done)
                done(false);
            return;
        }
        // The owner is the connection's context, so once the owner is destroyed this handler no
        // longer runs.
        QObject::connect(a, &QAbstractAnimation::stateChanged, owner.data(),
                         [a, owner, steps, index, done](QAbstractAnimation::State now, QAbstractAnimation::State) {
                             if (now != QAbstractAnimation::Stopped)
                                 return;
                             const bool ok = a->loopCount() >= 0 && a->currentTime() >= a->totalDuration();
                             if (!ok) {
                                 if (done)
                                     done(false);
                                 return;
                             }
                             // Only a step that ran to its end starts the next one; any other stop
                             // ends the chain with false.
                             runStep(owner, steps, index + 1, done);
                         });
        return;
    }
    // Reached when every step has ended or was skipped, including when the list is empty.
    if (done)
        done(true);
}
} // namespace

void Animate::sequence(QObject *owner, const QList<std::function<QAbstractAnimation *()>> &steps, Completion done)
{
    auto list = std::make_shared<QList<std::function<QAbstractAnimation *()>>>(steps);
    runStep(QPointer<QObject>(owner), list, 0, std::move(done));
}

QAbstractAnimation *Animate::running(QObject *target, const QString &key)
{
    if (!target || !registry().contains(target))
        return nullptr;
    // Null when nothing is registered under the key or when the animation has been deleted.
    return registry().value(target).value(key).data();
}

bool Animate::stop(QObject *target, const QString &key)
{
    QAbstractAnimation *a = running(target, key);
    if (!a)
        return false;
    // The entry is removed before stopping, so the stop handler finds the key already gone.
    registry()[target].remove(key);
    a->stop();
    return true;
}

void Animate::stopAll(QObject *target)
{
    if (!target || !registry().contains(target))
        return;
    // The entries are copied and the map cleared before stopping, so completions that run during
    // the stops and start new animations on this target keep their new entries.
    const auto entries = registry().value(target);
    registry()[target].clear();
    for (const auto &a : entries)
        if (a)
            a->stop();
}

} // namespace qh
