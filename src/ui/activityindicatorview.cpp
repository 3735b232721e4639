/*
 * Draws a 20-pixel spinner of twelve spokes whose brightness turns round while a looping animation
 * runs. startAnimating shows the widget and on first use makes one QVariantAnimation counting 0 to
 * 12 each second without end; every value change sets m_step and repaints. stopAnimating stops it
 * and hides the widget, which starts hidden and lets mouse events through.
 */
#include "activityindicatorview.h"

#include <QPainter>
#include <QVariantAnimation>
#include <QtMath>

ActivityIndicatorView::ActivityIndicatorView(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(kSize, kSize);
    hide();
}

ActivityIndicatorView::~ActivityIndicatorView()
{
    if (m_animation)
        m_animation->stop();
}

void ActivityIndicatorView::startAnimating()
{
    show();
    if (isAnimating())
        return;
    if (!m_animation) {
        m_animation = new QVariantAnimation(this);
        m_animation->setStartValue(0);
        m_animation->setEndValue(12);
        m_animation->setDuration(1000);
        m_animation->setLoopCount(-1);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            // The end value 12 is reached for a moment on each loop; the modulo folds it back to
            // spoke 0.
            m_step = v.toInt() % 12;
            update();
        });
    }
    m_animation->start();
}

void ActivityIndicatorView::stopAnimating()
{
    if (m_animation)
        m_animation->stop();
    hide();
}

bool ActivityIndicatorView::isAnimating() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

void ActivityIndicatorView::setCenter(const QPointF &point)
{
    move(qRound(point.x() - width() / 2.0), qRound(point.y() - height() / 2.0));
}

void ActivityIndicatorView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(width() / 2.0, height() / 2.0);
    const qreal r = qMin(width(), height()) / 2.0;
    for (int i = 0; i < 12; ++i) {
        // Age counts back from the current spoke: the spoke at m_step has age 0 and full alpha,
        // the one before it alpha 12/13, down to age 11 at 2/13, so no spoke disappears.
        const int age = (m_step - i + 12) % 12;
        QColor col(128, 128, 128);
        col.setAlphaF(1.0 - age / 13.0);
        p.setPen(QPen(col, r * 0.18, Qt::SolidLine, Qt::RoundCap));
        // Spoke 0 points straight up, and each next one lies 30 degrees further clockwise on the
        // y-down screen.
        const qreal a = i * M_PI / 6 - M_PI / 2;
        const QPointF dir(qCos(a), qSin(a));
        p.drawLine(c + dir * r * 0.45, c + dir * r * 0.9);
    }
}
