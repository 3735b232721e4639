/*
 * A table cell that keeps the stock layout but then moves and restyles its picture and text to
 * fixed places. The home icon is recognised by comparing PNG encodings, and it gets one extra
 * pixel of height.
 */
#include "qsstandardcell.h"

#include "platform/views/pictures.h"

#include <QBuffer>
#include <QLabel>

namespace {

QByteArray pngOf(const QPixmap &pixmap)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    pixmap.save(&buffer, "PNG");
    return bytes;
}

} // namespace

QSStandardCell::QSStandardCell(const QString &reuseIdentifier, QWidget *parent)
    : qh::TableViewCell(reuseIdentifier, parent)
{
}

void QSStandardCell::layoutStockViews()
{
    // The base layout runs first, so only x and size are changed here and the stock y is kept.
    qh::TableViewCell::layoutStockViews();
    QLabel *picture = imageView();
    const QPixmap shown = picture->pixmap();
    // Pixmaps are not compared by content, so both sides are encoded as PNG; the icon's encoding
    // is made once, on first layout.
    static const QByteArray homeIcon = pngOf(qh::Pictures::pixmap(QStringLiteral("icon50_home")));
    const bool isHome = !shown.isNull() && pngOf(shown) == homeIcon;
    // The picture is 25 wide at x 71; the home icon is 26 high, all others 25.
    picture->setGeometry(71, picture->y(), 25, isHome ? 26 : 25);
    QLabel *label = textLabel();
    label->move(115, label->y());
    QFont f = label->font();
    f.setPixelSize(19);
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(pal);
}

namespace UITableViewAddition {

void flashScrollIndicators(qh::TableView *)
{
}

} // namespace UITableViewAddition
