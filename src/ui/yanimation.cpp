/*
 * Animations on arbitrary widgets: a login loader that swells a view, clips it to a disc and spins
 * a ProgressView ring, a horizontal shake, a press zoom and a slide-in. The UIViewYAnimation
 * functions attach a YAnimation to its view as a child named "animation". They also keep an
 * "isShowAnimation" flag, so a second start is ignored until the finish block, or the loader stop,
 * clears it. Moves and radius changes keep a model value in dynamic properties, so an interrupted
 * animation puts the view back where it rests.
 */
#include "yanimation.h"

#include "progressview.h"
#include "uimetrics.h"
#include "viewlayer.h"

#include "platform/views/gestures.h"

#include "platform/widgets/animations.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDynamicPropertyChangeEvent>
#include <QMouseEvent>
#include <QVariantAnimation>

#include <cmath>

namespace {

// The corner radius a view settles on (the phone layer's model value).
const char *const kModelCornerRadius = "qhModelCornerRadius";
// Where a view rests while x animations displace it, and how many run.
const char *const kModelPos = "qhModelPos";
// Counts the x animations in flight. The rest position is dropped only when the count reaches
// zero, so overlapping shakes all return to the first rest point.
const char *const kXAnimations = "qhXAnimations";
const char *const kShowFlag = "isShowAnimation";
const QString kBoundsKey = QStringLiteral("bounds");
const QString kAnimationObjectName = QStringLiteral("animation");

// Options for frame animations: the given length, the ease-in-out curve and the "bounds" key,
// under which every resize in this file runs.
qh::Animate::Options viewAnimation(int ms)
{
    qh::Animate::Options o(ms);
    o.easing = QEasingCurve::InOutQuad; // the platform's default view curve
    o.key = kBoundsKey;
    return o;
}

void setModelCornerRadius(QWidget *view, qreal radius)
{
    // Stored as a dynamic property, so cornerRadiusOf reports the target while the drawn radius is
    // still moving.
    view->setProperty(kModelCornerRadius, radius);
}

// A linear animation of the drawn corner radius from `from` to `to`; once
// it stops for any reason the view shows its model radius again.
void animateCornerRadius(QWidget *view, qreal from, qreal to, int ms)
{
    auto *a = new QVariantAnimation;
    a->setStartValue(from);
    a->setEndValue(to);
    a->setDuration(ms);
    QPointer<QWidget> pv(view);
    QObject::connect(a, &QVariantAnimation::valueChanged, view, [pv](const QVariant &value) {
        if (pv)
            ViewLayer::of(pv)->setCornerRadius(value.toReal());
    });
    // The completion runs whether or not the animation finished, and puts the model radius back on
    // the layer.
    qh::Animate::run(view, YAnimation::LayerKey, a, [pv](bool) {
        if (pv)
            ViewLayer::of(pv)->setCornerRadius(YAnimation::cornerRadiusOf(pv));
    });
}

QPointF modelPos(const QWidget *view)
{
    const QVariant v = view->property(kModelPos);
    // Without a stored rest point, the current position is the rest point.
    return v.isValid() ? v.toPointF() : QPointF(view->pos());
}

// Moves the view's centre x along `values` (evenly spread) over `ms`, then
// puts it back where it rests, as a layer returns to its model position
// once its animation is removed.
QAbstractAnimation *animateCenterX(QWidget *view, const QString &key, const QList<qreal> &values, int ms,
                                   int loops, std::function<void(bool)> done)
{
    const QPointF rest = modelPos(view);
    // The rest point is stored only if absent, so a second animation started mid-shake reads the
    // first one's rest point rather than a displaced position.
    view->setProperty(kModelPos, rest);
    view->setProperty(kXAnimations, view->property(kXAnimations).toInt() + 1);

    auto *a = new QVariantAnimation;
    a->setDuration(ms);
    a->setLoopCount(loops);
    // A view resting at x 100 and 40 wide has a rest centre of 120.
    const qreal restCenter = rest.x() + view->width() / 2.0;
    // With no values the centre holds still at rest, and one value holds that centre. n values sit
    // at key times i/(n−1), so three values land at 0, 0.5 and 1.
    if (values.isEmpty()) {
        a->setStartValue(restCenter);
        a->setEndValue(restCenter);
    } else if (values.size() == 1) {
        a->setStartValue(values.first());
        a->setEndValue(values.first());
    } else {
        for (int i = 0; i < values.size(); ++i)
            a->setKeyValueAt(qreal(i) / qreal(values.size() - 1), values.at(i));
    }
    QPointer<QWidget> pv(view);
    QObject::connect(a, &QVariantAnimation::valueChanged, view, [pv](const QVariant &value) {
        if (pv)
            pv->move(qRound(value.toReal() - pv->width() / 2.0), pv->y());
    });
    return qh::Animate::run(view, key, a, [pv, done](bool finished) {
        if (pv) {
            // Each end, finished or not, snaps the view to the rest point. The last one to end
            // clears the count and the rest point.
            pv->move(modelPos(pv).toPoint());
            const int left = pv->property(kXAnimations).toInt() - 1;
            pv->setProperty(kXAnimations, left > 0 ? QVariant(left) : QVariant());
            if (left <= 0)
                pv->setProperty(kModelPos, QVariant());
        }
        if (done)
            done(finished);
    });
}


} // namespace

YAnimation::YAnimation(QObject *parent)
    : QObject(parent)
{
}

YAnimation::~YAnimation()
{
    delete m_progressView;
}

double YAnimation::cornerRadiusOf(const QWidget *view)
{
    if (!view)
        return 0;
    // The model value takes precedence, so during a radius animation this returns the target.
    // Without one it returns the layer's radius, else 0.
    const QVariant model = view->property(kModelCornerRadius);
    if (model.isValid())
        return model.toDouble();
    const ViewLayer *layer = ViewLayer::find(view);
    return layer ? layer->cornerRadius() : 0;
}

void YAnimation::resizeAboutCentre(const QSizeF &size, int durationMs, std::function<void(bool)> done)
{
    QWidget *v = m_showAnimationView;
    if (!v)
        return;
    // Keeps the centre: geometry (0,0,100,40) resized to 120×48 becomes (−10,−4,120,48).
    const QPointF centre = QRectF(v->geometry()).center();
    const QRect target = QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size).toRect();
    qh::Animate::geometry(v, target, viewAnimation(durationMs), std::move(done));
}

void YAnimation::growTo(double factorW, double factorH, int durationMs, std::function<void(bool)> done)
{
    // The factors apply to the size recorded when the loader began, not to the current size.
    resizeAboutCentre(QSizeF(m_originalW * factorW, m_originalH * factorH), durationMs, std::move(done));
}

// ---- Login loader ----

void YAnimation::showLoginLoaderAnimationWithView(QWidget *view, const QColor &color)
{
    setLoaderAnimationView(view, color);
}

void YAnimation::setLoaderAnimationView(QWidget *view, const QColor &color)
{
    // A null view, or a loader already running on this object, makes the call do nothing. Only the
    // stop clears m_isLoadAnimation.
    if (m_isLoadAnimation || !view)
        return;
    m_originalW = view->width();
    m_originalH = view->height();
    m_scale = 5.0;
    m_showAnimationView = view;
    m_originalCornerRadius = cornerRadiusOf(view);
    m_backgroundColor = color;
    m_isLoadAnimation = true;
    startLoginLoaderAnimation();
}

void YAnimation::startLoginLoaderAnimation()
{
    QWidget *v = m_showAnimationView;
    if (!v)
        return;
    const double r0 = m_originalCornerRadius;
    // The grown radius is six times the original, so 5 becomes 30. It is stored as the model
    // first, so the radius animation's end keeps it.
    const double grown = (r0 * 1.2) * m_scale;
    setModelCornerRadius(v, grown);
    // Both ends of the radius animation are truncated to whole points.
    animateCornerRadius(v, std::trunc(r0), std::trunc(grown), 500);

    // Each run gets a number. The stop bumps it, so completions from an older run can be told
    // apart.
    const quint64 run = ++m_loaderRun;
    QPointer<YAnimation> self(this);
    // Grows to 1.2× and then 1.3× the original size in 300 ms steps. The second step starts only
    // if the first one finished.
    growTo(1.2, 1.2, 300, [self, run](bool finished) {
        if (!self || !finished)
            return;
        self->growTo(1.3, 1.3, 300, [self, run](bool) {
            // A stop while the view was still growing ends this run: no
            // mask or ring may appear behind a loader that was stopped.
            if (!self || self->m_loaderRun != run || !self->m_isLoadAnimation)
                return;
            self->maskLayer();
            if (ProgressView *ring = self->progressView())
                ring->startAnimationWithAnmationKey(LoginLoaderKey);
        });
    });
}

void YAnimation::maskLayer()
{
    QWidget *v = m_showAnimationView;
    if (!v)
        return;
    const qreal w = v->width();
    const qreal h = v->height();
    // The white disc widget has no parent and is owned here. Its frame feeds the ring's frame in
    // progressView().
    m_maskView = std::make_unique<QWidget>();
    m_maskView->setGeometry(QRectF(w / 2 - h / 2, 0, h, h).toRect());
    m_maskView->setAutoFillBackground(true);
    QPalette pal = m_maskView->palette();
    pal.setColor(QPalette::Window, Qt::white);
    m_maskView->setPalette(pal);
    ViewLayer::of(m_maskView.get())->setCornerRadius(h / 2);

    QPainterPath disc;
    // The view is clipped to a circle as tall as the view and centred horizontally, so a 300×50
    // view keeps x 125 to 175.
    disc.addEllipse(QRectF(w / 2 - h / 2, 0, h, h));
    ViewLayer::of(v)->setMaskPath(disc);

    if (ProgressView *ring = progressView()) {
        ring->show();
        ring->raise();
    }
}

ProgressView *YAnimation::progressView()
{
    if (!m_progressView && m_showAnimationView) {
        // The ring is made once per loader: inside the disc when one exists, else over the whole
        // view, and parented to the view.
        const QRectF frame = m_maskView ? QRectF(m_maskView->geometry()) : QRectF(m_showAnimationView->rect());
        m_progressView = new ProgressView(frame, m_backgroundColor, m_showAnimationView);
        m_progressView->show();
    }
    return m_progressView;
}

void YAnimation::stopYAnimationLoginLoaderAnimaiton()
{
    if (!m_isLoadAnimation)
        return;
    QWidget *v = m_showAnimationView;
    // Ended before anything else happens: the growth steps that the return
    // animation cuts short must see that this run is over.
    m_isLoadAnimation = false;
    ++m_loaderRun;
    if (m_progressView) {
        m_progressView->stopProgressAnimation();
        m_progressView->hide();
        m_progressView->setParent(nullptr);
    }
    if (v) {
        // An empty mask path removes the disc clip and hands the shape back to the radius
        // settings, which the radius animation below drives.
        ViewLayer::of(v)->setMaskPath({});
        m_maskView.reset();

        // Animates from the current model radius, normally the grown one, back to the original
        // over 1 s. Both values pass through float.
        const double from = float(cornerRadiusOf(v));
        const double to = float(m_originalCornerRadius);
        setModelCornerRadius(v, m_originalCornerRadius);
        animateCornerRadius(v, from, to, 1000);

        QPointer<YAnimation> self(this);
        // The view bounces: 1.1× its current size, then divided by 1.4, then back to the original,
        // 200 ms each. Each step starts only after the previous one finished, so a view 130 wide
        // goes to 143, then about 102, then 100.
        resizeAboutCentre(QSizeF(v->width() * 1.1, v->height() * 1.1), 200, [self](bool finished) {
            if (!self || !finished || !self->m_showAnimationView)
                return;
            QWidget *view = self->m_showAnimationView;
            self->resizeAboutCentre(QSizeF(view->width() / 1.4, view->height() / 1.4), 200, [self](bool finished) {
                if (!self || !finished)
                    return;
                self->resizeAboutCentre(QSizeF(self->m_originalW, self->m_originalH), 200, {});
            });
        });
    }
    // The ring is deleted even if it was never shown; progressView() makes a new one for the next
    // run.
    delete m_progressView;
    m_progressView = nullptr;
}

// ---- Shake, click zoom, entry ----

void YAnimation::showWarningAnimationWithView(QWidget *view, Finished finished)
{
    // The block and view are replaced before the null check, so a null view still drops the
    // previous block.
    m_animationFinished = std::move(finished);
    m_showAnimationView = view;
    m_scale = 4;
    if (!view)
        return;
    const qreal cx = modelPos(view).x() + view->width() / 2.0;
    // The shake names the same key time twice, which spreads its two values
    // evenly over each 0.1 s round.
    QPointer<YAnimation> self(this);
    // Three 0.1 s rounds between the centre minus 4 and the centre plus 4, then back to rest.
    animateCenterX(view, WarningKey, {cx - m_scale, cx + m_scale}, 100, 3, [self](bool finished) {
        if (self)
            self->animationDidStop(finished);
    });
}

void YAnimation::startButtonScaleAnimationTouchUpInsideWithView(QWidget *view, Finished finished)
{
    m_showAnimationView = view;
    m_animationFinished = std::move(finished);
    if (!view)
        return;
    if (auto *button = qobject_cast<QAbstractButton *>(view))
        connect(button, &QAbstractButton::clicked, this, &YAnimation::clickZoomAnimation, Qt::UniqueConnection);
    else {
        QPointer<YAnimation> self(this);
        qh::TapGesture::attach(view, [self] {
            if (self)
                self->clickZoomAnimation();
        });
    }
}

void YAnimation::clickZoomAnimation()
{
    QPointer<QWidget> v = m_showAnimationView;
    if (!v)
        return;
    QPointer<YAnimation> self(this);
    qh::Animate::Options o(50);
    o.easing = QEasingCurve::InOutQuad;
    // Shrinks to 0.9 and back to 1.0 in 50 ms steps. The finish block runs only if both steps
    // finished.
    qh::Animate::scale(v, 0.9, o, [self, v, o](bool finished) {
        if (!finished || !v)
            return;
        qh::Animate::scale(v, 1.0, o, [self](bool finished) {
            if (finished && self && self->m_animationFinished)
                self->m_animationFinished();
        });
    });
}

void YAnimation::YAnimationShowTranslationAnimationWithView(QWidget *view, int direction, Finished finished)
{
    m_showAnimationView = view;
    m_animationFinished = std::move(finished);
    if (!view)
        return;
    const QRectF frame(QPointF(modelPos(view)), QSizeF(view->size()));
    const qreal cx = frame.center().x();
    QList<qreal> values;
    // Directions 1 and 2 pass 10 points beyond the rest centre before settling on it. Any other
    // direction leaves the values empty, so the view holds still for 0.3 s.
    if (direction == 1) {
        values = {frame.width() - frame.center().x(), cx + 10, cx};
    } else if (direction == 2) {
        const qreal screenW = UIMetrics::screenWidth();
        values = {(screenW - frame.right()) + frame.right(), cx - 10, cx};
    }
    QPointer<YAnimation> self(this);
    animateCenterX(view, LayerKey, values, 300, 1, [self](bool finished) {
        if (self)
            self->animationDidStop(finished);
    });
}

void YAnimation::animationDidStop(bool finished)
{
    Q_UNUSED(finished)
    // Whatever block is current runs: a shake replaced by a newer one
    // reports through the newer one's block.
    if (m_animationFinished) {
        // The block is copied before the call, so it runs to the end even if it assigns a new
        // block.
        const Finished block = m_animationFinished;
        block();
    }
}

// ---- Category ----

namespace UIViewYAnimation {

YAnimation *animation(const QWidget *view)
{
    return view ? view->findChild<YAnimation *>(kAnimationObjectName, Qt::FindDirectChildrenOnly) : nullptr;
}

void setAnimation(QWidget *view, YAnimation *value)
{
    if (!view)
        return;
    YAnimation *old = animation(view);
    if (old == value)
        return;
    if (old) {
        // Renamed first, so animation() stops finding it while its deletion is pending.
        old->setObjectName(QString());
        old->deleteLater();
    }
    if (value) {
        value->setParent(view);
        value->setObjectName(kAnimationObjectName);
    }
    // A dynamic-property change event named "animation" tells the view that its animation changed.
    QDynamicPropertyChangeEvent notice("animation");
    QCoreApplication::sendEvent(view, &notice);
}

bool isShowAnimation(const QWidget *view)
{
    return view && view->property(kShowFlag).toBool();
}

void setIsShowAnimation(QWidget *view, bool showing)
{
    if (view)
        view->setProperty(kShowFlag, showing);
}

void YAnimationShowLoginLoaderAnimationWithBackgroundColor(QWidget *view, const QColor &color)
{
    // Kind 0 is the loader. It passes no finish block, so the flag stays set until
    // YAnimationStopLoginLoaderAnimation.
    initYAnimationWithColor(view, color, 0, 0);
}

void YAnimationStopLoginLoaderAnimation(QWidget *view)
{
    // Stops only a view whose flag is set. The flag is cleared even if no YAnimation is attached.
    if (!isShowAnimation(view))
        return;
    if (YAnimation *a = animation(view))
        a->stopYAnimationLoginLoaderAnimaiton();
    setIsShowAnimation(view, false);
}

void YAnimationShowWarningAnimation(QWidget *view)
{
    initYAnimationWithColor(view, QColor(), 1, 0);
}

void YAnimationShowClickZoomAnimation(QWidget *view)
{
    initYAnimationWithColor(view, QColor(), 2, 0);
}

void YAnimationShowTranslationAnimationWithDirection(QWidget *view, int direction)
{
    initYAnimationWithColor(view, QColor(), 3, direction);
}

void initYAnimationWithColor(QWidget *view, const QColor &color, int kind, int direction)
{
    // A view that is already animating ignores new starts. The flag is set after the start, and
    // the release block clears it when that animation ends.
    if (!view || isShowAnimation(view))
        return;
    if (!animation(view))
        setAnimation(view, new YAnimation);
    startYAnimationWithAnimationType(view, kind, color, direction);
    setIsShowAnimation(view, true);
}

void startYAnimationWithAnimationType(QWidget *view, int kind, const QColor &color, int direction)
{
    YAnimation *a = animation(view);
    if (!a)
        return;
    QPointer<QWidget> pv(view);
    // release clears the flag when the animation reports its end; for the click zoom, that happens
    // after every zoom.
    auto release = [pv] {
        if (pv)
            setIsShowAnimation(pv, false);
    };
    switch (kind) {
    case 0:
        a->showLoginLoaderAnimationWithView(view, color);
        break;
    case 1:
        a->showWarningAnimationWithView(view, release);
        break;
    case 2:
        a->startButtonScaleAnimationTouchUpInsideWithView(view, release);
        break;
    case 3:
        a->YAnimationShowTranslationAnimationWithView(view, direction, release);
        break;
    default:
        break;
    }
}

} // namespace UIViewYAnimation
