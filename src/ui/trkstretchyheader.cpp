/*
 * Puts a 200-point picture into a scroll view's top content inset, behind the rows, with a white
 * title and subtitle over it, and follows the content offset to stretch the picture when the
 * content is pulled further down. expandWithScrollView must run first: it sets the inset, the
 * views and the offset observer, and the resize, scroll and picture calls do nothing without them.
 * setTitle fills the texts on the next event-loop turn and blurs the picture once its load ends.
 */
#include "trkstretchyheader.h"

#include "platform/views/pictures.h"
#include "uimetrics.h"

#include "platform/views/navigationstack.h"
#include "platform/views/page.h"
#include "platform/widgets/imageeffects.h"
#include "platform/widgets/imageview.h"
#include "platform/widgets/label.h"

#include <QTimer>

namespace {

QLabel *whiteLabel(int pixelSize)
{
    auto *label = new qh::Label;
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(pal);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

TRKStretchyHeader *TRKStretchyHeader::expandWithScrollView(qh::ScrollView *scrollView, QObject *parent)
{
    // The parent owns the header; a null scroll view leaves it without views.
    auto *header = new TRKStretchyHeader(parent);
    header->expandWithScrollView(scrollView);
    return header;
}

TRKStretchyHeader::TRKStretchyHeader(QObject *parent)
    : QObject(parent)
{
}

TRKStretchyHeader::~TRKStretchyHeader()
{
    if (m_scrollView)
        QObject::disconnect(m_observer);
}

void TRKStretchyHeader::expandWithScrollView(qh::ScrollView *scrollView)
{
    if (!scrollView)
        return;
    const qreal W = UIMetrics::screenWidth();
    auto *picture = new qh::ImageView;
    picture->setImage(qh::Pictures::image(QStringLiteral("veltologo")));
    picture->resize(qRound(W), qRound(ExpandHeight));
    // The rounded widget height, not ExpandHeight, drives the later layout and stretch checks.
    m_expandHeight = picture->height();
    picture->setBackgroundColor(Qt::transparent);
    m_expandView = picture;

    m_scrollView = scrollView;
    // The inset makes room for the picture above the content origin; the offset set below scrolls
    // so all 200 points of it show.
    scrollView->setContentInset(qh::EdgeInsets(ExpandHeight, 0, 0, 0));
    scrollView->insertContentWidgetAtBack(picture, QRectF(0, 0, W, ExpandHeight));
    QPointer<TRKStretchyHeader> self(this);
    // The QPointer guard makes an offset change that arrives after the header is gone do nothing.
    m_observer = scrollView->observeContentOffset(this, [self](QPointF) {
        if (self && self->m_scrollView)
            self->scrollViewDidScroll(self->m_scrollView);
    }, false);
    scrollView->setContentOffset(QPointF(0, -ExpandHeight));

    picture->setContentMode(qh::ImageView::ContentMode::AspectFill);
    reSizeView();

    m_titleLabel = whiteLabel(24);
    // Title and subtitle lie inside the inset: the title at -125, the subtitle 10 below its
    // 22-point height at -93, with 40-point side margins.
    scrollView->addContentWidget(m_titleLabel, QRectF(0, -125, W, 22));
    m_subtitleLabel = whiteLabel(15);
    m_subtitleLabel->setWordWrap(true);
    scrollView->addContentWidget(m_subtitleLabel, QRectF(40, -125 + 22 + 10, W - 80, 50));
}

void TRKStretchyHeader::reSizeView()
{
    if (!m_scrollView || !m_expandView)
        return;
    const QRectF frame = m_scrollView->contentFrame(m_expandView);
    // Moves the picture fully into the inset with its bottom on the content origin, e.g. y -200
    // and height 200.
    m_scrollView->setContentFrame(m_expandView, QRectF(0, -m_expandHeight, frame.width(), m_expandHeight));
}

void TRKStretchyHeader::scrollViewDidScroll(qh::ScrollView *scrollView)
{
    if (!scrollView || !m_expandView || scrollView != m_scrollView)
        return;
    const qreal y = scrollView->contentOffset().y();
    // Only a pull past the picture's height stretches it: at an offset of -260 the frame becomes y
    // -260, height 260, keeping its bottom at the content origin.
    if (y < -m_expandHeight) {
        const QRectF frame = scrollView->contentFrame(m_expandView);
        // The picture's top stays at the top of the visible area and it
        // grows by the pull.
        scrollView->setContentFrame(m_expandView, QRectF(frame.x(), y, frame.width(), -y));
    }
}

void TRKStretchyHeader::setTitle(const QString &title, const QString &subTitle, const QUrl &imageURL)
{
    QPointer<TRKStretchyHeader> self(this);
    QTimer::singleShot(0, this, [self, title, subTitle] {
        if (!self)
            return;
        if (self->m_titleLabel)
            self->m_titleLabel->setText(title);
        if (self->m_subtitleLabel)
            self->m_subtitleLabel->setText(subTitle);
    });
    // Without a picture view only the texts are set.
    if (!m_expandView)
        return;
    m_expandView->setImageUrl(imageURL, qh::Pictures::image(QStringLiteral("pic_default")),
                              [self](const qh::ImageResult &) {
                                  if (!self || !self->m_expandView)
                                      return;
                                  // Loaded or not: what the view shows now gets the blur.
                                  const QImage shown = self->m_expandView->image();
                                  self->m_expandView->setImage(qh::ImageEffects::blur(
                                      shown, 1, QColor::fromRgbF(10 / 255.0f, 10 / 255.0f, 10 / 255.0f, 0.5f), 1.0));
                                  Q_EMIT self->imageBlurred();
                              });
}

void TRKStretchyHeader::backViewController()
{
    // Does nothing when no page was set or the page has no navigation stack.
    if (m_viewController)
        if (qh::NavigationStack *stack = m_viewController->navigationStack())
            stack->popPage(true);
}
