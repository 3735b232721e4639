#pragma once

#include <QObject>
#include <QRectF>
#include <QSizeF>

namespace qh {

// The phone screen every layout is computed for, in points. The size comes
// from the setting "screen/size" (375x667 by default; 320x480, 320x568 and
// 414x736 are the other supported screens) and can be changed at run time,
// which tests do to check width-dependent layouts.
class ScreenMetrics : public QObject
{
    Q_OBJECT
public:
    static ScreenMetrics *instance();

    static constexpr qreal kStatusBarHeight = 20;
    static constexpr qreal kNavigationBarHeight = 44;
    static constexpr qreal kTabBarHeight = 49;
    // Status bar plus navigation bar: where a page's content starts.
    static constexpr qreal kTopBarsHeight = kStatusBarHeight + kNavigationBarHeight;

    [[nodiscard]] static QSizeF size();
    [[nodiscard]] static qreal width() { return size().width(); }
    [[nodiscard]] static qreal height() { return size().height(); }
    [[nodiscard]] static QRectF bounds() { return QRectF(QPointF(0, 0), size()); }
    [[nodiscard]] static qreal scale();
    // H / 568 on screens taller than 480 points, else 1: the factor many
    // layouts scale their sizes by.
    [[nodiscard]] static qreal heightFactor();

    // Unsupported sizes are refused (false) and the current size stays.
    static bool setSize(const QSizeF &size);
    static bool setSize(const QString &text); // "375x667"
    static void setScale(qreal scale);
    // Back to the configured size and scale 1.
    static void reset();

    [[nodiscard]] static QList<QSizeF> supportedSizes();
    [[nodiscard]] static bool isSupported(const QSizeF &size);

Q_SIGNALS:
    void changed();

private:
    ScreenMetrics();
    void loadFromConfig();
    QSizeF m_size;
    qreal m_scale = 1.0;
};

} // namespace qh
