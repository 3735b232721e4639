#pragma once

#include <QPixmap>
#include <QString>

// Pictures of the scanning and wallet pages ("scanscanBg.png", "scan_net",
// "icon200_tick", "icon50_more_white", ...), drawn on first use at twice
// their point size and kept in QPixmapCache. Unknown names give a null
// pixmap, as a missing resource would.
namespace PayImages {
[[nodiscard]] QPixmap named(const QString &name);
}

// The 2-point load-progress strip laid along the bottom of the navigation
// bar while a web page loads (0 to 1).
#include <QWidget>
class QSNPayProgressView : public QWidget
{
    Q_OBJECT
public:
    explicit QSNPayProgressView(QWidget *parent = nullptr);
    [[nodiscard]] double progress() const { return m_progress; }
    void setProgress(double progress);
    // Lays the strip over the bottom of `bar` (or takes it off with null).
    void attachTo(QWidget *bar);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    double m_progress = 0;
};
