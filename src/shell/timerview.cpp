#include "timerview.h"

#include "platform/base/clock.h"
#include "platform/base/logging.h"
#include "platform/widgets/label.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
QPointer<timerView> &sharedRing()
{
    static QPointer<timerView> ring;
    return ring;
}
// The rim is redrawn about 30 times a second while it shrinks.
constexpr int kFrameMs = 33;
// An animation given no duration runs for the platform's default quarter second.
constexpr double kDefaultDuration = 0.25;
constexpr double kMaxInterval = 3600;
} // namespace

timerView *timerView::loadTimerView(const QRectF &frame, double timerInterval)
{
    QPointer<timerView> &ring = sharedRing();
    if (!ring)
        ring = new timerView(frame, timerInterval);
    return ring;
}

void timerView::releaseShared()
{
    sharedRing().clear();
}

timerView::timerView(const QRectF &frame, double timerInterval, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame.toRect());
    setAttribute(Qt::WA_TranslucentBackground);
    // The interval comes from a reply: keep it where the ring and its count
    // can hold it (NaN reads 0).
    const double interval = timerInterval >= 0 ? qMin(timerInterval, kMaxInterval) : 0.0;
    _timesInterval = interval;
    _labelFrame = frame;
    _num = int(interval);
    qCDebug(lcUi) << "timer ring height" << frame.height();
    loadView();
}

timerView::~timerView() = default;

void timerView::loadView()
{
    _timer = new qh::Timer(this);
    _timer->setInterval(1000);
    connect(_timer, &qh::Timer::timeout, this, &timerView::chageLabel);
    _timer->start();
    initView();
}

void timerView::initView()
{
    _label = new qh::Label(this);
    _label->setGeometry(0, 0, int(_labelFrame.width()), int(_labelFrame.height()));
    _label->setText(QStringLiteral("跳过"));
    _label->setAlignment(Qt::AlignCenter);
    QFont f = _label->font();
    f.setPixelSize(10);
    _label->setFont(f);
    _label->setStyleSheet(QStringLiteral("color: rgba(255,255,255,153); background: transparent;"));
    _label->setAttribute(Qt::WA_TransparentForMouseEvents);
    drawLineAnimation();
}

void timerView::chageLabel()
{
    --_num;
    if (_num < 0) {
        _timer->stop();
        return;
    }
    _label->setText(QStringLiteral("跳过"));
}

void timerView::drawLineAnimation()
{
    _animationDuration = _timesInterval > 0 ? _timesInterval : kDefaultDuration;
    _animationStart = qh::Clock::instance()->nowMSecs();
    _animationDone = false;
    _frameTimer = new qh::Timer(this);
    _frameTimer->setInterval(kFrameMs);
    connect(_frameTimer, &qh::Timer::timeout, this, &timerView::advanceRim);
    _frameTimer->start();
    // The end comes exactly when the duration has passed, not on the next frame.
    _endTimer = new qh::Timer(this);
    _endTimer->setSingleShot(true);
    connect(_endTimer, &qh::Timer::timeout, this, [this] {
        _frameTimer->stop();
        update();
        _animationDone = true;
        animationDidStop(true);
    });
    _endTimer->start(int(std::lround(_animationDuration * 1000.0)));
}

void timerView::advanceRim()
{
    update();
}

void timerView::animationDidStop(bool /*finished*/)
{
    hide();
}

bool timerView::isTicking() const
{
    return _timer && _timer->isActive();
}

double timerView::strokeEnd() const
{
    if (_animationStart < 0)
        return 1.0;
    const double elapsed = double(qh::Clock::instance()->nowMSecs() - _animationStart) / 1000.0;
    return std::clamp(1.0 - elapsed / _animationDuration, 0.0, 1.0);
}

void timerView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    // The ring is a circle clipped to its bounds; everything in it at alpha 0.6.
    QPainterPath circle;
    circle.addEllipse(r);
    p.setClipPath(circle);
    p.setOpacity(0.6);
    p.fillRect(r, Qt::black);
    const double end = strokeEnd();
    if (end > 0) {
        // Half the line would fall outside the clipped circle; keep it inside.
        const qreal radius = r.height() / 2.0 - 1.0;
        const QRectF arc(r.center() - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius));
        p.setPen(QPen(Qt::red, 2));
        p.setBrush(Qt::NoBrush);
        // Starts at angle 0 and runs anticlockwise, as much as is left.
        p.drawArc(arc, 0, int(std::lround(end * 360.0 * 16.0)));
    }
}
