/*
 * Draws an image turned about its centre and can drive the angle with an endless animation held
 * under a string key. startRotation replaces any running animation and takes the key. stopRotation
 * and isRotating act only for that same key. Each animation step goes through setRotation, which
 * stores the angle and schedules a repaint.
 */
#include "rotatingimageview.h"

#include <QPainter>
#include <QVariantAnimation>
#include <QtMath>

RotatingImageView::RotatingImageView(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

RotatingImageView::~RotatingImageView()
{
    if (m_animation)
        m_animation->stop();
}

void RotatingImageView::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void RotatingImageView::startRotation(const QString &key, int periodMs)
{
    if (m_animation) {
        // Stopped first so the old animation sends no more steps before deleteLater removes it.
        m_animation->stop();
        m_animation->deleteLater();
    }
    m_key = key;
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    // Single precision 2 pi, as the turning has always been computed.
    m_animation->setEndValue(qreal(float(2 * M_PI)));
    m_animation->setDuration(periodMs);
    // A loop count of -1 repeats without end, so the angle jumps back to 0 after each period.
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setRotation(v.toReal()); });
    m_animation->start();
}

void RotatingImageView::stopRotation(const QString &key)
{
    // A different key, or no animation, leaves any running turn untouched. The last angle also
    // stays as it is; it is not reset to 0.
    if (key != m_key || !m_animation)
        return;
    m_animation->stop();
    m_animation->deleteLater();
    m_animation = nullptr;
    m_key.clear();
}

bool RotatingImageView::isRotating(const QString &key) const
{
    return m_animation && m_key == key && m_animation->state() == QAbstractAnimation::Running;
}

void RotatingImageView::setRotation(qreal radians)
{
    m_rotation = radians;
    update();
}

void RotatingImageView::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    p.translate(r.center());
    // QPainter rotates in degrees. Translating to the centre, rotating and translating back turns
    // the image about the widget's middle instead of its top-left corner.
    p.rotate(qRadiansToDegrees(m_rotation));
    p.translate(-r.center());
    p.drawImage(r, m_image);
}
