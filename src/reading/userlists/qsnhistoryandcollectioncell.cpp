/*
 * Draws one row of the reader's lists and lets a favourite's row be swiped aside to uncover a
 * delete button. The row's content lives in a white child widget whose horizontal offset, m_shift,
 * runs from minus the button's width up to zero: setShift clamps and applies it, the pan gesture
 * drives it while dragging, and setEditing settles it, animated or at once. setDeletable has to be
 * called for each row shown, since it stores the delete callback and turns the pan on or off.
 * layoutRow places every child from m_shift and the current size, so it runs again on each resize
 * and each new result.
 */
#include "reading/userlists/qsnhistoryandcollectioncell.h"

#include "core/timestamp.h"
#include "core/trkmodel.h"
#include "platform/views/gestures.h"
#include "platform/widgets/imageview.h"
#include "platform/widgets/label.h"
#include "ui/rowkit.h"
#include "platform/views/pictures.h"

#include <QLabel>
#include <QPushButton>
#include <QVariantAnimation>

namespace {
constexpr qreal kAvatar = 40;
constexpr qreal kMargin = 12;

// Builds a label with the given pixel font size, coloured through the palette's WindowText role.
QLabel *makeLabel(QWidget *parent, int pixelSize, const QColor &color)
{
    auto *label = new qh::Label(parent);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    return label;
}
} // namespace

QSNHistoryAndCollectionCell::QSNHistoryAndCollectionCell(const QString &reuseIdentifier, QWidget *parent)
    : qh::TableViewCell(reuseIdentifier, parent)
{
    m_deleteButton = new QPushButton(QStringLiteral("删除"), this);
    m_deleteButton->setFocusPolicy(Qt::NoFocus);
    m_deleteButton->setCursor(Qt::PointingHandCursor);
    m_deleteButton->setStyleSheet(QStringLiteral(
        "QPushButton{background:rgb(255,59,48);color:white;font-size:16px;border:none;}"));
    m_deleteButton->hide();
    connect(m_deleteButton, &QPushButton::clicked, this, [this] {
        // The callback is the one the last setDeletable stored; an empty one makes the tap do
        // nothing.
        if (m_deleteBlock)
            m_deleteBlock();
    });

    // The row's own content slides over the delete button.
    m_rowView = new QWidget(this);
    m_rowView->setAutoFillBackground(true);
    QPalette pal = m_rowView->palette();
    pal.setColor(QPalette::Window, Qt::white);
    m_rowView->setPalette(pal);

    m_headerImageView = new qh::ImageView(m_rowView);
    m_headerImageView->setImage(qh::Pictures::image(QStringLiteral("icon140_velto")));
    m_niceNameLabel = makeLabel(m_rowView, 14, QColor(51, 51, 51));
    m_timeLabel = makeLabel(m_rowView, 12, QColor(153, 153, 153));
    m_timeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_titleLabel = makeLabel(m_rowView, 15, QColor(51, 51, 51));
    m_titleLabel->setWordWrap(false);

    m_pan = new qh::PanGesture(this);
    m_pan->setAxes(Qt::Horizontal);
    m_pan->setEnabled(false);
    connect(m_pan, &qh::Gesture::stateChanged, this, [this](qh::Gesture::State state) {
        switch (state) {
        case qh::Gesture::State::Began:
            // The drag adds to where the row stood when it began, so a row already open can be
            // dragged shut.
            m_panStartShift = m_shift;
            m_deleteButton->show();
            break;
        case qh::Gesture::State::Changed:
            setShift(m_panStartShift + m_pan->translation().x());
            break;
        case qh::Gesture::State::Ended:
        case qh::Gesture::State::Cancelled:
            // Let go more than half the button's width to the left, the row opens; otherwise it
            // closes.
            setEditing(m_shift < -kDeleteWidth / 2, true);
            break;
        default:
            break;
        }
    });
    layoutRow();
}

void QSNHistoryAndCollectionCell::setResult(const QSNDefaultResultPtr &result)
{
    m_result = result;
    const QImage placeholder = qh::Pictures::image(QStringLiteral("icon140_velto"));
    if (!result) {
        m_headerImageView->setImage(placeholder);
        m_niceNameLabel->clear();
        m_timeLabel->clear();
        m_titleLabel->clear();
        return;
    }
    m_headerImageView->setImageUrl(result->headimgurl(), placeholder);
    m_niceNameLabel->setText(qh::cappedText(result->nickname()));
    m_timeLabel->setText(TimeStamp::TimePromptWithTimeStamp(TRKModel::integerReading(result->ctime())));
    m_titleLabel->setText(result->title());
    // Laid out again because layoutRow is where the title gets elided to the label's width.
    layoutRow();
}

void QSNHistoryAndCollectionCell::setDeletable(bool deletable, std::function<void()> block)
{
    m_deletable = deletable;
    m_deleteBlock = std::move(block);
    m_pan->setEnabled(deletable);
    // A row that cannot be deleted never stays open; it closes at once, without animation.
    if (!deletable)
        setEditing(false);
}

void QSNHistoryAndCollectionCell::setEditing(bool editing, bool animated)
{
    // Opening is refused for a row that is not deletable, whatever the caller asked.
    editing = editing && m_deletable;
    m_editing = editing;
    const qreal target = editing ? -kDeleteWidth : 0;
    if (editing)
        m_deleteButton->show();
    // Adding 1 to both sides keeps qFuzzyCompare usable when the target is 0, where it would
    // otherwise need an exact match. A row already at its target gets no animation.
    if (!animated || qFuzzyCompare(m_shift + 1, target + 1)) {
        setShift(target);
        m_deleteButton->setVisible(editing);
        return;
    }
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(m_shift);
    animation->setEndValue(target);
    animation->setDuration(200);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    QPointer<QSNHistoryAndCollectionCell> self(this);
    connect(animation, &QVariantAnimation::valueChanged, this, [self](const QVariant &v) {
        if (self)
            self->setShift(v.toReal());
    });
    // Another setEditing may have reversed the state while this animation ran; the button follows
    // only if the state still matches what this animation was for.
    connect(animation, &QVariantAnimation::finished, this, [self, editing] {
        if (self && self->m_editing == editing)
            self->m_deleteButton->setVisible(editing);
    });
    // The animation frees itself when it stops.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void QSNHistoryAndCollectionCell::setShift(qreal shift)
{
    // For example, a shift of 30 leaves the row at 0, and anything left of -kDeleteWidth stops
    // there.
    m_shift = qBound(-kDeleteWidth, shift, 0.0);
    m_rowView->move(int(m_shift), 0);
}

void QSNHistoryAndCollectionCell::prepareForReuse()
{
    qh::TableViewCell::prepareForReuse();
    // Reset directly rather than through setEditing, so a reused cell shows neither an animation
    // nor an open button from the row it held before.
    m_editing = false;
    setShift(0);
    m_deleteButton->hide();
}

void QSNHistoryAndCollectionCell::resizeEvent(QResizeEvent *event)
{
    qh::TableViewCell::resizeEvent(event);
    layoutRow();
}

void QSNHistoryAndCollectionCell::layoutRow()
{
    const qreal W = width();
    // Before the first layout the height may still be 0, and kHeight is used instead.
    const qreal H = height() > 0 ? height() : kHeight;
    // The separator line stays visible under the sliding row.
    m_rowView->setGeometry(int(m_shift), 0, int(W), int(H) - 1);
    // The button sits at the right edge beneath the row, so sliding the row left by kDeleteWidth
    // uncovers exactly the button.
    m_deleteButton->setGeometry(int(W - kDeleteWidth), 0, int(kDeleteWidth), int(H) - 1);
    m_headerImageView->setGeometry(int(kMargin), 10, int(kAvatar), int(kAvatar));
    m_headerImageView->setCornerRadius(kAvatar / 2);
    const qreal textLeft = kMargin + kAvatar + 10;
    // The nickname leaves 100 at the right for the time label; qMax keeps a narrow cell from
    // giving a negative width.
    m_niceNameLabel->setGeometry(int(textLeft), 10, int(qMax<qreal>(0, W - textLeft - 100)), 20);
    m_timeLabel->setGeometry(int(W - kMargin - 90), 10, 90, 20);
    m_titleLabel->setGeometry(int(textLeft), 40, int(qMax<qreal>(0, W - textLeft - kMargin)), 24);
    // Elided from the result's full title each time, not from the label's current text, so a row
    // that widens gets back what a narrower layout cut off.
    m_titleLabel->setText(m_titleLabel->fontMetrics().elidedText(qh::cappedText(m_result ? m_result->title() : QString()),
                                                                 Qt::ElideRight, m_titleLabel->width()));
}
