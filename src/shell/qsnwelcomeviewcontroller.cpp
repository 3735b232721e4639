/*
 * Builds the first-start welcome screen and its dots. showFristStartView writes the first-start
 * mark, then lays four pictures side by side in a paging scroll view with a dot row over them; the
 * scroll offset drives the dots, and an event filter turns mouse-wheel notches into animated page
 * turns. The enter button on the last picture makes the shared tab bar the window's root page. A
 * separate widget can lay three pictures over the topmost normal window.
 */
#include "qsnwelcomeviewcontroller.h"

#include "qsappdelegate.h"
#include "qsntabbarcontroller.h"
#include "platform/views/pictures.h"

#include "platform/base/logging.h"
#include "platform/base/theme.h"
#include "platform/base/userdefaults.h"
#include "platform/kits/phoneapplication.h"
#include "platform/views/appwindow.h"
#include "platform/views/desktopkeys.h"
#include "platform/views/screenmetrics.h"
#include "platform/views/scrollview.h"
#include "platform/widgets/imageview.h"

#include <QPainter>
#include <QWheelEvent>
#include <QPushButton>

#include <algorithm>
#include <cmath>

// --- Page dots ---------------------------------------------------------------

void QSNPageControl::setNumberOfPages(int pages)
{
    // Negative counts become zero, which makes paintEvent draw nothing.
    m_pages = std::max(0, pages);
    update();
}

void QSNPageControl::setCurrentPage(int page)
{
    // The upper bound is at least 0, so with no pages the current page is 0 rather than an invalid
    // clamp range.
    m_current = std::clamp(page, 0, std::max(0, m_pages - 1));
    update();
}

void QSNPageControl::setPageIndicatorTintColor(const QColor &color)
{
    m_tint = color;
    update();
}

void QSNPageControl::setCurrentPageIndicatorTintColor(const QColor &color)
{
    m_currentTint = color;
    update();
}

QRectF QSNPageControl::dotRect(int index) const
{
    constexpr qreal dot = 7;
    constexpr qreal gap = 9;
    // Dots are 7 wide with 9 between them, the row centred: with 4 pages total is 4*7+3*9 = 55, so
    // on a 375-wide control dot 0 starts at x=160 and dot i at 160+16i.
    const qreal total = m_pages * dot + (m_pages - 1) * gap;
    return QRectF((width() - total) / 2.0 + index * (dot + gap), (height() - dot) / 2.0, dot, dot);
}

void QSNPageControl::paintEvent(QPaintEvent *)
{
    if (m_pages <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < m_pages; ++i) {
        p.setBrush(i == m_current ? m_currentTint : m_tint);
        p.drawEllipse(dotRect(i));
    }
}

// --- Welcome pages -------------------------------------------------------------

namespace {
QPointer<QSNWelcomeViewController> &sharedWelcome()
{
    // A QPointer, so once the page is deleted it reads null and firstStartManager makes a fresh
    // one.
    static QPointer<QSNWelcomeViewController> page;
    return page;
}
} // namespace

QSNWelcomeViewController *QSNWelcomeViewController::firstStartManager()
{
    QPointer<QSNWelcomeViewController> &page = sharedWelcome();
    if (!page)
        page = new QSNWelcomeViewController;
    return page;
}

void QSNWelcomeViewController::releaseShared()
{
    sharedWelcome().clear();
}

QSNWelcomeViewController::QSNWelcomeViewController()
{
    // The one page of the run stays alive after the tab bar takes over.
    setKeepAlive(true);
}

bool QSNWelcomeViewController::isFristStart() const
{
    // The stored value is never read; only whether the key exists matters.
    return !qh::UserDefaults::standard()->contains(kFristStartKey);
}

void QSNWelcomeViewController::showFristStartView()
{
    qh::UserDefaults *defaults = qh::UserDefaults::standard();
    // Written and synchronised before any picture is built, so a start that ends early still
    // counts as the first.
    defaults->setValue(kFristStartKey, kFristStartKey);
    defaults->synchronize();
    setUpScrllView();
    setUpPageControl();
}

void QSNWelcomeViewController::setUpScrllView()
{
    const qreal w = qh::ScreenMetrics::width();
    const qreal h = qh::ScreenMetrics::height();
    auto *scroll = new qh::ScrollView(view());
    scroll->setGeometry(0, 0, int(w), int(h));
    connect(scroll, &qh::ScrollView::contentOffsetChanged, this, [this, scroll] { scrollViewDidScroll(scroll); });
    for (int i = 0; i < kPageCount; ++i) {
        auto *image = new qh::ImageView;
        image->setImage(qh::Pictures::image(QStringLiteral("yd%1.png").arg(i + 1)));
        // Picture i spans x from i*w, so on a 375-point screen the fourth starts at 1125 and the
        // content is 1500 wide.
        scroll->addContentWidget(image, QRectF(i * w, 0, w, h));
        if (i == kPageCount - 1)
            addEnterButton(image);
    }
    scroll->setContentSize(QSizeF(kPageCount * scroll->width(), scroll->height()));
    scroll->setBounces(false);
    scroll->setPagingEnabled(true);
    scroll->setShowsScrollIndicators(false);
    // Lets eventFilter see the wheel events meant for the scroll view.
    scroll->installEventFilter(this);
    connect(scroll, &qh::ScrollView::didEndScrollingAnimation, this, [this] { m_wheelSliding = false; });
    // A finger on the pages stops the slide.
    connect(scroll, &qh::ScrollView::willBeginDragging, this, [this] { m_wheelSliding = false; });
    scroll->show();
    m_scrollView = scroll;
}

bool QSNWelcomeViewController::eventFilter(QObject *watched, QEvent *event)
{
    // A wheel event the filter handles is consumed, so the scroll view never scrolls it as well.
    if (watched == m_scrollView && event->type() == QEvent::Wheel
        && wheelTurnsPage(static_cast<QWheelEvent *>(event)))
        return true;
    return qh::Page::eventFilter(watched, event);
}

bool QSNWelcomeViewController::wheelTurnsPage(const QWheelEvent *event)
{
    // A touchpad scrolls by points and its pages snap when it rests; a
    // wheel's notch (60 points) would fall back to the page it left.
    if (!event->pixelDelta().isNull() || event->phase() != Qt::NoScrollPhase || event->modifiers() != Qt::NoModifier
        || m_scrollView->width() <= 0)
        return false;
    const QPoint angle = event->angleDelta();
    // The vertical turn wins; a sideways-only wheel uses its horizontal turn.
    const int turn = angle.y() != 0 ? angle.y() : angle.x();
    if (turn == 0)
        return false;
    // A turn against the stored direction starts the count again, so leftover degrees from the
    // other way never cancel a new notch.
    if ((turn > 0) != (m_wheelAngle > 0))
        m_wheelAngle = 0;
    m_wheelAngle += turn;
    // Partial turns of a high-resolution wheel are eaten but kept: three events of 40 add up to
    // 120, which turns one page.
    if (std::abs(m_wheelAngle) < 120)
        return true;
    const int pages = m_wheelAngle / 120;
    // The remainder carries to the next turn: 130 gives one page and keeps 10; -130 gives -1 page
    // and keeps -10, as C++ division truncates towards zero.
    m_wheelAngle %= 120;
    const qreal w = m_scrollView->width();
    // While the last notch's slide is on its way, the next one goes on from
    // where that slide ends.
    const int from = m_wheelSliding ? m_wheelPage : int(std::round(m_scrollView->contentOffset().x() / w));
    // Away from the user (towards the top) goes back.
    m_wheelPage = std::clamp(from - pages, 0, kPageCount - 1);
    const QPointF to(m_wheelPage * w, 0);
    // Only a real move is marked as a slide, because the flag is cleared by the scroll view's
    // end-of-animation and drag signals.
    if (to != m_scrollView->contentOffset()) {
        m_wheelSliding = true;
        m_scrollView->setContentOffset(to, true);
    }
    return true;
}

void QSNWelcomeViewController::addEnterButton(qh::ImageView *imageView)
{
    // Turned off so clicks reach the picture and the enter button placed on it.
    imageView->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    const qreal w = imageView->width();
    const qreal h = imageView->height();
    auto *button = new QPushButton(imageView);
    // The left edge is computed from 150 while the button is 160 wide.
    button->setGeometry(QRectF((w - 150) / 2.0, h * 0.8, 160, 43).toRect());
    const QImage picture = qh::Pictures::image(QStringLiteral("btn320_enter"));
    button->setIcon(QPixmap::fromImage(picture));
    button->setIconSize(QSize(160, 43));
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QPushButton::clicked, this, &QSNWelcomeViewController::enterAPP);
    // Return enters too, while this last page is the one on screen.
    qh::DesktopKeys::returnClicks(button);
    button->show();
    m_enterButton = button;
}

void QSNWelcomeViewController::setUpPageControl()
{
    // The page's view fills the screen; before the window lays it out its
    // width is still a default, so the screen metrics give the width.
    const qreal h = qh::ScreenMetrics::height();
    auto *dots = new QSNPageControl(view());
    dots->setGeometry(0, int(h - 60), int(qh::ScreenMetrics::width()), 30);
    dots->setNumberOfPages(kPageCount);
    dots->setPageIndicatorTintColor(qh::grey(228));
    dots->setCurrentPageIndicatorTintColor(qh::grey(148));
    // A tap on the dots does nothing.
    dots->setAttribute(Qt::WA_TransparentForMouseEvents);
    dots->show();
    // Raised above the scroll view, which was added to the same view first and would otherwise
    // cover the dots.
    dots->raise();
    m_pageControl = dots;
}

void QSNWelcomeViewController::scrollViewDidScroll(qh::ScrollView *scrollView)
{
    if (!m_pageControl)
        return;
    // Screen width, matching the width each picture was laid out at: an offset of 560 on a 375
    // screen rounds 1.49 to dot 1, and 570 rounds 1.52 to dot 2.
    const qreal width = qh::ScreenMetrics::width();
    m_pageControl->setCurrentPage(int(std::round(scrollView->contentOffset().x() / width)));
}

void QSNWelcomeViewController::viewWillAppear(bool animated)
{
    qh::Page::viewWillAppear(animated);
    setStatusBarStyle(StatusBarStyle::LightContent);
    qh::PhoneApplication::sharedApplication()->setStatusBarStyle(1);
}

void QSNWelcomeViewController::enterAPP()
{
    // Made on first use if nothing has asked for it yet.
    QSNTabBarController *tabBar = QSNTabBarController::shareTabBar();
    qh::AppWindow *window = qh::AppWindow::keyWindow();
    // With no key window the page's own window is used; with neither, the tab bar is shown nowhere
    // and only a warning is logged.
    if (!window)
        window = appWindow();
    if (window)
        window->setRootPage(tabBar);
    else
        qCWarning(lcApp) << "welcome pages: no window to hand the tab bar to";
    // The delegate takes over tab taps after the root change; with no delegate the tab bar keeps
    // its default rule.
    if (QSAppDelegate *delegate = QSAppDelegate::shareAppDelegate())
        delegate->becomeTabBarDelegate(tabBar);
}

// --- Second welcome view -------------------------------------------------------

QSNFirstStartView *QSNFirstStartView::firstStartManager()
{
    static QPointer<QSNFirstStartView> view;
    if (!view)
        view = new QSNFirstStartView(qh::ScreenMetrics::bounds().toRect());
    return view;
}

QSNFirstStartView::QSNFirstStartView(const QRect &frame, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame);
    qCDebug(lcUi) << "sel frame" << frame;
    _scrollView = new qh::ScrollView(this);
    _scrollView->setGeometry(rect());
    _scrollView->setContentSize(QSizeF(3 * qh::ScreenMetrics::width(), qh::ScreenMetrics::height()));
    _scrollView->setStyleSheet(QStringLiteral("background: red;"));
    _scrollView->setAutoFillBackground(true);
    QPalette palette = _scrollView->palette();
    palette.setColor(QPalette::Window, Qt::red);
    _scrollView->setPalette(palette);
}

void QSNFirstStartView::showFristStartView()
{
    const QList<QWidget *> children = _scrollView->findChildren<QWidget *>();
    // Pictures from an earlier call are found by their property and removed, so calling again does
    // not stack a second set; deleteLater frees them on a later pass of the event loop.
    for (QWidget *child : children) {
        if (child->property("qsnFirstStartImage").toBool())
            child->deleteLater();
    }
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    _configuseView();
}

void QSNFirstStartView::_configuseView()
{
    const qreal w = qh::ScreenMetrics::width();
    const qreal h = qh::ScreenMetrics::height();
    _scrollView->setEnabled(true);
    _scrollView->setParent(this);
    _scrollView->show();
    const QStringList pictures{QStringLiteral("yd1.png"), QStringLiteral("yd2.png")};
    for (int i = 0; i < 3; ++i) {
        qCDebug(lcUi) << "来了几次";
        auto *image = new qh::ImageView;
        // The mark that lets showFristStartView find and remove this picture later.
        image->setProperty("qsnFirstStartImage", true);
        image->setImage(qh::Pictures::image(pictures.at(1)));
        _scrollView->addContentWidget(image, QRectF(i * w, 0, w, h));
    }
    const QList<qh::AppWindow *> windows = qh::AppWindow::windows();
    // Searched from the end of the list, taking the first normal-level window that is shown and
    // not fully transparent; with none found the view stays without a parent and is not shown.
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        qh::AppWindow *window = *it;
        if (window->level() == qh::AppWindow::Normal && !window->isHidden() && window->windowOpacity() > 0) {
            setParent(window);
            window->setAttribute(Qt::WA_TransparentForMouseEvents, false);
            show();
            raise();
            break;
        }
    }
}
