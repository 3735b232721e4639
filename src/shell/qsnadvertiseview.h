#pragma once

#include <QPointer>
#include <QRectF>
#include <QWidget>

namespace qh {
class ImageView;
}
class timerView;

// The launch advertisement's full-screen view: the launch picture for this
// screen, the advert image view over its top 83 %, and, once an advert is
// known, the countdown ring in the advert's top right corner.
class QSNAdvertiseView : public QWidget
{
    Q_OBJECT
public:
    // The frames come from the screen's bounds, not from `frame`.
    explicit QSNAdvertiseView(const QRectF &frame, QWidget *parent = nullptr);

    // The launch picture's name for the current screen, or for width x height.
    [[nodiscard]] static QString _getBackgroundImage();
    [[nodiscard]] static QString _getBackgroundImage(qreal width, qreal height);

    // Puts the process's countdown ring (interval in seconds) into the
    // advert image view.
    void addTimerViewWithTimesInterval(qint64 timesInterval);

    [[nodiscard]] qh::ImageView *appLaunchingBackgroundImageView() const { return m_background; }
    [[nodiscard]] qh::ImageView *advertiseImageView() const { return m_advertise; }
    [[nodiscard]] timerView *adTimerView() const { return m_timerView; }

private:
    void _configuse();

    qh::ImageView *m_background = nullptr;
    qh::ImageView *m_advertise = nullptr;
    QPointer<timerView> m_timerView;
};
