/*
 * Builds the launch advertisement view. It lays a full-screen background picture, chosen by the
 * exact screen size, under an advert picture view that covers the upper 83% of the screen. On
 * request it adds a countdown timer view near the advert's top-right corner.
 */
#include "qsnadvertiseview.h"

#include "platform/views/pictures.h"
#include "timerview.h"

#include "platform/views/screenmetrics.h"
#include "platform/widgets/imageview.h"

QSNAdvertiseView::QSNAdvertiseView(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame.toRect());
    _configuse();
}

QString QSNAdvertiseView::_getBackgroundImage()
{
    return _getBackgroundImage(qh::ScreenMetrics::width(), qh::ScreenMetrics::height());
}

QString QSNAdvertiseView::_getBackgroundImage(qreal width, qreal height)
{
    struct Entry
    {
        qreal w, h;
        const char *name;
    };
    // Only an exact match of both sizes is accepted: 375×667 finds its entry, while 390×844 gets
    // the default name after the loop.
    static const Entry table[] = {
        {320, 480, "loadingpage2_320_480 copy."},
        {320, 568, "loadingpage2_640_1136.-1"},
        {375, 667, "loadingpage2_750_1334."},
        {414, 736, "loadingpage2_1242_2208."},
        {1242, 2208, "loadingpage2_1242_2208."},
    };
    for (const Entry &e : table) {
        if (width == e.w && height == e.h)
            return QString::fromLatin1(e.name);
    }
    return QStringLiteral("loadingpage2_640_960.-1");
}

void QSNAdvertiseView::_configuse()
{
    const qreal w = qh::ScreenMetrics::width();
    const qreal h = qh::ScreenMetrics::height();
    m_background = new qh::ImageView(this);
    m_background->setGeometry(0, 0, int(w), int(h));
    m_background->setImage(qh::Pictures::image(_getBackgroundImage()));

    // The advert view is a child of the background, so it is drawn on top of it and is deleted
    // with it. For a height of 667 it is int(553.61), that is 553 points.
    m_advertise = new qh::ImageView(m_background);
    m_advertise->setGeometry(0, 0, int(w), int(h * 0.83));
}

void QSNAdvertiseView::addTimerViewWithTimesInterval(qint64 timesInterval)
{
    const qreal w = qh::ScreenMetrics::width();
    m_timerView = timerView::loadTimerView(QRectF(w - 50, 28, 30, 30), double(timesInterval));
    // The position is in the advert view's coordinates, 50 points from the right edge: a width of
    // 375 puts the timer at x 325.
    m_timerView->setParent(m_advertise);
    m_timerView->move(int(w - 50), 28);
    // The one ring of the run hides itself for good once its rim is gone.
    if (!m_timerView->isFinished()) {
        m_timerView->show();
        m_timerView->raise();
    }
}
