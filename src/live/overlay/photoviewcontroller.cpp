/*
 * Shows one picture full screen on black and closes on either bar button or on any tap. present
 * builds the page, wraps it in its own navigation stack and presents that stack from the given
 * page. viewDidLoad then builds the image view and the bar, and resizeEvent keeps the image view
 * centred vertically.
 */
#include "live/overlay/photoviewcontroller.h"

#include "platform/views/barbutton.h"
#include "platform/views/navigationbar.h"
#include "platform/views/navigationstack.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/imageview.h"

#include <QMouseEvent>

PhotoViewController::PhotoViewController(QWidget *parent)
    : qh::Page(parent)
{
}

void PhotoViewController::present(const QImage &image, qh::Page *presenter)
{
    // Without a page to present from, nothing is created.
    if (!presenter)
        return;
    auto *page = new PhotoViewController;
    // viewDidLoad hands m_avaratImage to the image view once, so the picture must be set before it
    // runs; a later set does not reach the view.
    page->setAvaratImage(image);
    auto *stack = new qh::NavigationStack(page);
    presenter->presentPage(stack, true);
}

void PhotoViewController::viewDidLoad()
{
    qh::Page::viewDidLoad();
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);

    m_avaratImageView = new qh::ImageView(this);
    m_avaratImageView->setContentMode(qh::ImageView::ContentMode::AspectFit);
    m_avaratImageView->setBackgroundColor(Qt::black);
    m_avaratImageView->setImage(m_avaratImage);
    // A tap on the picture reaches the page, which closes.
    m_avaratImageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_avaratImageView->show();

    auto *back = new qh::BarButton(QStringLiteral("返回"));
    connect(back, &QAbstractButton::clicked, this, &PhotoViewController::popViewController);
    setLeftBarItem(back);
    auto *remove = new qh::BarButton(QStringLiteral("删除"));
    connect(remove, &QAbstractButton::clicked, this, &PhotoViewController::popViewController);
    setRightBarItem(remove);
    // The preview's bar: translucent black over the picture.
    if (qh::NavigationStack *stack = navigationStack())
        stack->navigationBar()->setBackgroundColor(QColor(0, 0, 0, 128));
}

void PhotoViewController::resizeEvent(QResizeEvent *event)
{
    qh::Page::resizeEvent(event);
    // A resize can arrive before viewDidLoad has built the image view.
    if (!m_avaratImageView)
        return;
    const int w = width();
    // The view is the screen height less 64, centred in the page: with an 800-tall screen and an
    // 800-tall page, h is 736 and the top is 32.
    const int h = int(qh::ScreenMetrics::height()) - 64;
    m_avaratImageView->setGeometry(0, (height() - h) / 2, w, h);
}

void PhotoViewController::mouseReleaseEvent(QMouseEvent *event)
{
    qh::Page::mouseReleaseEvent(event);
    // The image view lets mouse events through, so a release anywhere on the page closes it.
    popViewController();
}

void PhotoViewController::popViewController()
{
    // Both bar buttons and a tap end here and dismiss the whole presented stack, animated.
    dismissPage(true);
}
