/*
 * Manages a header placed over the top of a scroll view. It builds its picture and labels, then
 * reshapes them as the scroll view's content offset changes. When it gets a parent,
 * willMoveToSuperview sets the scroll view's top content inset to the header's height and connects
 * a single offset observer. Each offset is turned into a collapse fraction p from 0 to 1. p moves
 * the header, picture and title, sets the subtitle's opacity and the navigation bar's alpha.
 * QSNScrollNavView is a scroll view holding a full-size picture that logs a table's offset once an
 * observer is connected.
 */
#include "tqheaderview.h"

#include "platform/views/pictures.h"

#include "platform/base/logging.h"
#include "platform/views/navigationbar.h"
#include "platform/views/navigationstack.h"
#include "platform/views/page.h"
#include "platform/widgets/imageview.h"
#include "platform/widgets/label.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>

namespace {

QLabel *whiteLabel(int pixelSize, bool bold)
{
    auto *label = new qh::Label;
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(pal);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

TQHeaderView::TQHeaderView(const QRect &frame, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame);
    setAttribute(Qt::WA_TranslucentBackground);
    if (parent)
        willMoveToSuperview(parent);
}

TQHeaderView::~TQHeaderView()
{
    QObject::disconnect(m_observer);
}

void TQHeaderView::setBackGroudImageURL(const QString &imageURL, const QString &title, const QString &subTitle)
{
    const qreal W = width();
    const qreal H = height();
    auto *picture = new qh::ImageView(this);
    picture->setContentMode(qh::ImageView::ContentMode::AspectFill);
    // The picture is 1.5 times the header's height and starts half a height above it. This leaves
    // room for it to slide down as the header collapses.
    picture->setGeometry(QRectF(0, -0.5 * H, W, 1.5 * H).toRect());
    picture->setImageUrl(QUrl(imageURL));
    m_backImageView = picture;

    m_titleHeight = int(0.2 * H);
    // Centres the title vertically. For example, with H 200, the title is 40 high at y 80.
    m_titleY = int(H / 2 - m_titleHeight / 2);
    m_titleLabel = whiteLabel(20, true);
    m_titleLabel->setParent(this);
    m_titleLabel->setGeometry(0, m_titleY, int(W), m_titleHeight);
    m_titleLabel->setText(title);

    m_subTitleHeight = int(0.1 * H);
    // The subtitle is 20 high at y 120 for H 200, just under the title.
    m_subTitleY = int(0.6 * H);
    m_subTitleLabel = whiteLabel(12, false);
    m_subTitleLabel->setParent(this);
    m_subTitleLabel->setGeometry(0, m_subTitleY, int(W), m_subTitleHeight);
    m_subTitleLabel->setText(subTitle);

    picture->show();
    m_titleLabel->show();
    m_subTitleLabel->show();
}

bool TQHeaderView::event(QEvent *event)
{
    // Runs again on each reparent, so moving the header into a new parent re-applies the inset.
    if (event->type() == QEvent::ParentChange && parentWidget())
        willMoveToSuperview(parentWidget());
    return QWidget::event(event);
}

void TQHeaderView::willMoveToSuperview(QWidget *newSuperview)
{
    // Both a parent and a scroll view must be set first; otherwise nothing is observed.
    if (!newSuperview || !m_scrollView)
        return;
    // One observation per scroll view, however often the header moves; it
    // ends when either the header or the scroll view goes.
    if (m_observed != m_scrollView) {
        QObject::disconnect(m_observer);
        QPointer<TQHeaderView> self(this);
        m_observer = m_scrollView->observeContentOffset(this, [self](QPointF offset) {
            if (self)
                self->updateSubViewsWithScrollOffset(offset);
        }, false);
        m_observed = m_scrollView;
    }
    qh::EdgeInsets inset;
    inset.top = height();
    // The inset makes room for the header above the content, so the offset starts at -height when
    // the content is scrolled to the top.
    m_scrollView->setContentInset(inset);
}

void TQHeaderView::updateSubViewsWithScrollOffset(const QPointF &offset)
{
    if (!m_scrollView)
        return;
    const float T = float(m_scrollView->contentInset().top);
    const float H = float(height());
    // The offset is clamped between -T (fully open) and -60 (collapsed to the bar).
    float y = float(offset.y());
    if (y < -T)
        y = -T;
    if (y > -float(CollapsedHeight))
        y = -float(CollapsedHeight);
    // An inset no taller than the bar leaves nothing to collapse.
    const float span = T - float(CollapsedHeight);
    // For example, with T = H = 200, span is 140. An offset of -130 gives p = 70/140 = 0.5, and g
    // = 0.5.
    const float p = span > 0 ? (y + T) / span : 1.0f;
    const float g = 1 - p;

    m_subTitleAlpha = g;
    if (m_subTitleLabel) {
        // The opacity effect is created once and reused on later calls.
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_subTitleLabel->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(m_subTitleLabel);
            m_subTitleLabel->setGraphicsEffect(effect);
        }
        effect->setOpacity(g);
    }

    // Moves the header up with the content. At p = 1 with T = 200, it sits at y -140, leaving 60
    // visible.
    setGeometry(QRectF(0, -y - T, width(), height()).toRect());

    if (m_backImageView) {
        const QRect r = m_backImageView->geometry();
        // The picture moves down against the header. With H 200 and p = 1, it goes from y -100 to
        // -100 + 240 = 140.
        m_backImageView->setGeometry(QRectF(r.x(), -0.5f * H + (1.5f * H - float(CollapsedHeight)) * p, r.width(),
                                            r.height()).toRect());
    }
    if (m_titleLabel) {
        const QRect r = m_titleLabel->geometry();
        // The title moves from its start toward H - 40. Its pixel size goes from 20 at p = 0 to 16
        // at p = 1, giving 18 at 0.5.
        const float titleY = float(m_titleY) + ((H - 40) - float(m_titleY)) * p;
        m_titleLabel->setGeometry(QRectF(r.x(), titleY, r.width(), r.height()).toRect());
        QFont f = m_titleLabel->font();
        f.setBold(true);
        f.setPixelSize(qRound(16 + 4 * g));
        m_titleLabel->setFont(f);
    }
    if (m_viewController)
        if (qh::NavigationStack *stack = m_viewController->navigationStack())
            if (qh::NavigationBar *bar = stack->navigationBar())
                bar->setBackgroundAlpha(p);
}

QSNScrollNavView::QSNScrollNavView(const QRectF &frame, QWidget *parent)
    : qh::ScrollView(parent)
{
    setFrame(frame);
    setBackgroundColor(Qt::white);
    __initView();
    __configuseObserver();
}

void QSNScrollNavView::__initView()
{
    auto *view = new qh::ImageView;
    // Fills the scroll view's content with the picture named "image" at the view's size.
    view->setImage(qh::Pictures::image(QStringLiteral("image")));
    addContentWidget(view, QRectF(QPointF(0, 0), size()));
    m_backgroundView = view;
}

void QSNScrollNavView::__configuseObserver()
{
    if (!m_tableView)
        return;
    // Any earlier connection is dropped, so running this again after setTableView leaves one
    // observer.
    QObject::disconnect(m_observer);
    QPointer<QSNScrollNavView> self(this);
    m_observer = m_tableView->observeContentOffset(this, [self](QPointF offset) {
        if (self)
            self->scrollDidTableView(offset);
    }, false);
}

void QSNScrollNavView::scrollDidTableView(const QPointF &offset)
{
    qCDebug(lcUi, "newOffset %f", offset.y());
}
