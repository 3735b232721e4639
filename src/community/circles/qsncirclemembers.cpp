/*
 * Builds the older author views of the circles. QSNCircleCell is a row that places an avatar,
 * name, profile and follow button from its own height. QSNCircleView is a tile that loads its
 * avatar asynchronously, and a ticket makes only the latest load count. QSNCircleArray stores one
 * value per index under a generated key. QSNCircleOtherCell only creates its children. colourLabel
 * gives the labels of the row and the tile a shared font and text colour.
 */
#include "qsncirclemembers.h"

#include "core/qsnreplyenvelope.h"
#include "platform/widgets/imageloader.h"
#include "platform/widgets/imageview.h"
#include "platform/widgets/label.h"
#include "ui/rowkit.h"
#include "ui/uimetrics.h"
#include "platform/views/pictures.h"

#include <QLabel>
#include <QPushButton>

namespace {

// palette() returns a copy, so the colour is set on that copy and the copy is set back. Without
// the last step the WindowText colour would not change.
void colourLabel(QLabel *label, const QColor &colour, qreal points)
{
    label->setFont(RowText::font(points));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
}

} // namespace

QSNCircleCell::QSNCircleCell(const QString &reuseIdentifier, QWidget *parent)
    : qh::TableViewCell(reuseIdentifier, parent)
{
    headerImageView = new qh::ImageView(contentView());
    nameLabel = new qh::Label(contentView());
    commentLabel = new qh::Label(contentView());
    GZButton = new QPushButton(contentView());
    GZButton->setCheckable(true);
    GZButton->setFlat(true);
    setSelectionStyle(SelectionStyle::Default);
    // The starting size is the full screen width by 70. resizeEvent then lays out the children for
    // whatever height the table gives.
    resize(int(UIMetrics::screenWidth()), 70);
}

void QSNCircleCell::resizeEvent(QResizeEvent *event)
{
    qh::TableViewCell::resizeEvent(event);
    const int h = height();
    // With h = 70 the avatar sits at y 10 (50 square), the name at y 13, the profile at y 37 and
    // the button at y 22. The labels stop 90 short of the right edge, which leaves room for the
    // 65-wide button at width - 80.
    headerImageView->setGeometry(12, (h - 50) / 2, 50, 50);
    nameLabel->setGeometry(72, h / 2 - 22, width() - 72 - 90, 20);
    commentLabel->setGeometry(72, h / 2 + 2, width() - 72 - 90, 18);
    GZButton->setGeometry(width() - 80, (h - 26) / 2, 65, 26);
}

void QSNCircleCell::setModel(QSNCircleResult *model)
{
    if (!model)
        return;
    nameLabel->setText(qh::cappedText(model->nickname));
    colourLabel(nameLabel, QColor(85, 127, 177), 15.3);
    commentLabel->setText(qh::cappedText(model->profile));
    colourLabel(commentLabel, QColor(153, 153, 153), 11.5);
    GZButton->setText(QStringLiteral("+关注"));
    GZButton->setFont(RowText::font(12.5, true));
    // The check follows followed read as an integer, where non-zero means checked. The icon is
    // chosen after setChecked so that it matches the new state.
    GZButton->setChecked(QSNReplyEnvelope::integerValue(model->followed) != 0);
    GZButton->setIcon(QIcon(QPixmap::fromImage(qh::Pictures::image(
        GZButton->isChecked() ? QStringLiteral("btn130_add_on") : QStringLiteral("btn130_add")))));
    // Round, with the white rim of the kit's round image views; no picture is loaded.
    headerImageView->setCornerRadius(25);
    headerImageView->setBorder(2, Qt::white);
}

QSNCircleView::QSNCircleView(const QRect &frame, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame);
    // The tile's side is a third of the screen width less 20. For example, 375 gives 105, and the
    // labels sit below it at side + 14 and side + 32.
    const qreal side = UIMetrics::screenWidth() / 3 - 20;
    headImageBtn = new QPushButton(this);
    headImageBtn->setGeometry(QRectF(10, 10, side, side).toRect());
    headImageBtn->setFlat(true);
    nickNameLabel = new qh::Label(this);
    nickNameLabel->setAlignment(Qt::AlignCenter);
    nickNameLabel->setGeometry(QRectF(0, side + 14, width(), 16).toRect());
    gzLabel = new qh::Label(this);
    gzLabel->setAlignment(Qt::AlignCenter);
    gzLabel->setGeometry(QRectF(0, side + 32, width(), 14).toRect());
    colourLabel(gzLabel, QColor(153, 153, 153), 10);
}

void QSNCircleView::setModel(QSNCircleResult *model)
{
    // A null model is stored as well, and the tile keeps the content it already shows.
    m_model = model;
    if (!model)
        return;
    const qreal side = UIMetrics::screenWidth() / 3 - 20;
    const QString radius = QString::number(side / 2);
    // A border radius of half the side makes the square button round. The grey background and
    // placeholder icon show until the load returns.
    headImageBtn->setStyleSheet(QStringLiteral("QPushButton{border-radius:%1px;background:rgb(221,221,221);}").arg(radius));
    headImageBtn->setIcon(QIcon(QPixmap::fromImage(qh::Pictures::image(QStringLiteral("icon140_velto")))));
    headImageBtn->setIconSize(QSizeF(side, side).toSize());
    // Each setModel raises the ticket. The callback is dropped if the tile is gone, if a newer
    // setModel has started, or if the image is null. This way a slow earlier load cannot replace a
    // later avatar.
    const quint64 ticket = ++m_ticket;
    QPointer<QSNCircleView> self(this);
    qh::ImageLoader::shared()->load(QUrl(model->headimgurl), this, [self, ticket, side](const qh::ImageResult &result) {
        if (!self || ticket != self->m_ticket || result.image.isNull())
            return;
        self->headImageBtn->setIcon(QIcon(QPixmap::fromImage(result.image)));
        self->headImageBtn->setIconSize(QSizeF(side, side).toSize());
    });
    nickNameLabel->setText(qh::cappedText(model->nickname));
    colourLabel(nickNameLabel, QColor(153, 153, 153), 10);
    gzLabel->setText(QStringLiteral("%1人关注").arg(model->fanNum));
    colourLabel(gzLabel, QColor(153, 153, 153), 10);
}

QString QSNCircleArray::nameFor(qint64 index)
{
    // Index 3 gives "QSNCircleArrayName3". Setting the same index again replaces the earlier
    // value.
    return QStringLiteral("QSNCircleArrayName%1").arg(index);
}

void QSNCircleArray::setObject(const QVariant &object, qint64 index)
{
    m_objects.insert(nameFor(index), object);
}

QVariant QSNCircleArray::getDatasWithIndex(qint64 index) const
{
    // An index that was never set returns an invalid QVariant.
    return m_objects.value(nameFor(index));
}

QSNCircleOtherCell::QSNCircleOtherCell(const QString &reuseIdentifier, QWidget *parent)
    : qh::TableViewCell(reuseIdentifier, parent)
{
    cover = new QWidget(contentView());
    changeBtn = new QPushButton(contentView());
    gzBtn = new QPushButton(contentView());
}
