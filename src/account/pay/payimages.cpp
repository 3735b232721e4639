#include "account/pay/payimages.h"

#include <QEvent>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

#include <functional>

namespace {

const QColor kBrand(238, 85, 88);
const QColor kScanGreen(64, 200, 120);

QPixmap canvas(int w, int h)
{
    QPixmap pixmap(w * 2, h * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QPixmap scanFrame()
{
    QPixmap p = canvas(200, 200);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(255, 255, 255, 120), 1));
    g.drawRect(QRectF(0.5, 0.5, 199, 199));
    g.setPen(QPen(kScanGreen, 4, Qt::SolidLine, Qt::SquareCap));
    const int c = 22;
    for (const QPoint &corner : {QPoint(2, 2), QPoint(198, 2), QPoint(2, 198), QPoint(198, 198)}) {
        const int dx = corner.x() < 100 ? c : -c;
        const int dy = corner.y() < 100 ? c : -c;
        g.drawLine(corner, corner + QPoint(dx, 0));
        g.drawLine(corner, corner + QPoint(0, dy));
    }
    return p;
}

QPixmap scanNet()
{
    QPixmap p = canvas(200, 60);
    QPainter g(&p);
    QLinearGradient fade(0, 0, 0, 60);
    fade.setColorAt(0, QColor(64, 200, 120, 0));
    fade.setColorAt(1, QColor(64, 200, 120, 110));
    g.fillRect(QRect(0, 0, 200, 60), fade);
    g.setPen(QPen(QColor(64, 200, 120, 90), 0.5));
    for (int x = 0; x <= 200; x += 8)
        g.drawLine(QPointF(x, 0), QPointF(x, 60));
    for (int y = 4; y <= 60; y += 8)
        g.drawLine(QPointF(0, y), QPointF(200, y));
    g.fillRect(QRectF(0, 58, 200, 2), kScanGreen);
    return p;
}

QPixmap roundIcon(const QColor &colour, const std::function<void(QPainter &)> &mark)
{
    QPixmap p = canvas(100, 100);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    g.setBrush(colour);
    g.drawEllipse(QRectF(4, 4, 92, 92));
    g.setPen(QPen(Qt::white, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    g.setBrush(Qt::NoBrush);
    mark(g);
    return p;
}

QPixmap barIcon(const std::function<void(QPainter &)> &draw)
{
    QPixmap p = canvas(25, 25);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    g.setBrush(Qt::NoBrush);
    draw(g);
    return p;
}

QPixmap menuEntry(const QString &text, bool highlighted)
{
    QPixmap p = canvas(130, 50);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.fillRect(QRect(0, 0, 130, 50), highlighted ? QColor(60, 60, 60, 235) : QColor(40, 40, 40, 225));
    g.setPen(Qt::white);
    QFont font = g.font();
    font.setPixelSize(15);
    g.setFont(font);
    g.drawText(QRect(0, 0, 130, 50), Qt::AlignCenter, text);
    return p;
}

QPixmap draw(const QString &name)
{
    if (name == QLatin1String("scanscanBg.png"))
        return scanFrame();
    if (name == QLatin1String("scan_net"))
        return scanNet();
    if (name == QLatin1String("icon200_tick"))
        return roundIcon(QColor(76, 175, 80), [](QPainter &g) {
            g.drawPolyline(QPolygonF({QPointF(28, 52), QPointF(44, 68), QPointF(73, 36)}));
        });
    if (name == QLatin1String("icon200_error"))
        return roundIcon(kBrand, [](QPainter &g) {
            g.drawLine(QPointF(34, 34), QPointF(66, 66));
            g.drawLine(QPointF(66, 34), QPointF(34, 66));
        });
    if (name == QLatin1String("icon200_info"))
        return roundIcon(QColor(255, 167, 38), [](QPainter &g) {
            g.drawLine(QPointF(50, 44), QPointF(50, 72));
            g.drawPoint(QPointF(50, 30));
        });
    if (name == QLatin1String("icon50_more_white"))
        return barIcon([](QPainter &g) {
            g.setBrush(Qt::white);
            for (int x : {5, 12, 19})
                g.drawEllipse(QPointF(x + 0.5, 12.5), 1.2, 1.2);
        });
    if (name == QLatin1String("icon50_share2"))
        return barIcon([](QPainter &g) {
            g.drawPolyline(QPolygonF({QPointF(8, 10), QPointF(5, 10), QPointF(5, 21), QPointF(20, 21),
                                      QPointF(20, 10), QPointF(17, 10)}));
            g.drawLine(QPointF(12.5, 15), QPointF(12.5, 3));
            g.drawPolyline(QPolygonF({QPointF(8.5, 7), QPointF(12.5, 3), QPointF(16.5, 7)}));
        });
    if (name == QLatin1String("code_arrow")) {
        QPixmap p = canvas(18, 10);
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(40, 40, 40, 225));
        g.drawPolygon(QPolygonF({QPointF(0, 10), QPointF(9, 0), QPointF(18, 10)}));
        return p;
    }
    if (name == QLatin1String("code_nav1"))
        return menuEntry(QStringLiteral("AR 扫描"), false);
    if (name == QLatin1String("code_nav1_on"))
        return menuEntry(QStringLiteral("AR 扫描"), true);
    if (name == QLatin1String("code_nav2"))
        return menuEntry(QStringLiteral("扫一扫"), false);
    if (name == QLatin1String("code_nav2_on"))
        return menuEntry(QStringLiteral("扫一扫"), true);
    return {};
}

} // namespace

namespace PayImages {

QPixmap named(const QString &name)
{
    const QString key = QStringLiteral("qh.pay.") + name;
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap = draw(name);
    if (!pixmap.isNull())
        QPixmapCache::insert(key, pixmap);
    return pixmap;
}

} // namespace PayImages

QSNPayProgressView::QSNPayProgressView(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void QSNPayProgressView::setProgress(double progress)
{
    m_progress = qBound(0.0, progress, 1.0);
    // The strip shows while a load runs and goes once it is complete.
    setVisible(parentWidget() && m_progress > 0 && m_progress < 1);
    update();
}

void QSNPayProgressView::attachTo(QWidget *bar)
{
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    setParent(bar);
    if (!bar) {
        hide();
        return;
    }
    bar->installEventFilter(this);
    setGeometry(0, bar->height() - 2, bar->width(), 2);
    raise();
    setProgress(m_progress);
}

bool QSNPayProgressView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(0, parentWidget()->height() - 2, parentWidget()->width(), 2);
    return QWidget::eventFilter(watched, event);
}

void QSNPayProgressView::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    g.fillRect(QRectF(0, 0, width() * m_progress, height()), QColor(255, 214, 102));
}
