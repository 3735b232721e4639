/*
 * Builds the circles page once the category titles arrive, then serves as the slide container's
 * delegate. The column count is the title count; pages are reused or made on demand, and each
 * placed page gets the shared saved-state map, its column and a reload. The map is made with the
 * page and emptied in viewDidLoad. Pages save into it when they leave the range or when this page
 * disappears. A page's reload block rebuilds the whole container.
 */
#include "qsncircleviewcontroller.h"

#include "qsncircleheaderview.h"
#include "qsncirclemodel.h"

#include "platform/views/pictures.h"

#include "core/qsncircleheadermodel.h"
#include "platform/base/logging.h"
#include "platform/views/barbutton.h"
#include "platform/views/navigationstack.h"
#include "platform/views/pageregistry.h"
#include "platform/widgets/progresshud.h"
#include "ui/trknavigationbuttonitem.h"
#include "ui/uimetrics.h"

QSNCircleViewController::QSNCircleViewController(QWidget *parent)
    : QSBaseViewController(parent)
    , m_datas(QSNCircleStates::create())
{
    // The columns take the whole screen below the bar.
    setHidesBottomBarWhenPushed(true);
}

QSNCircleViewController::~QSNCircleViewController()
{
    // Clearing the delegate first makes the container forget its pages without calling back into
    // this object while it is being destroyed.
    if (m_circleScrollView)
        m_circleScrollView->setDelegate(nullptr);
}

void QSNCircleViewController::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
    setTitle(QStringLiteral("圈子"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // The saved states start empty each time the view loads, so no column comes back from an
    // earlier view.
    m_datas->clear();
    TRKNavigationButtonItem::buttonItemCustomWithImageName(QStringLiteral("icon50_search"), this,
                                                          &QSNCircleViewController::__seatchFuntion, 1);
    // When the bar item has no picture, one is set from the picture store.
    if (auto *button = qobject_cast<qh::BarButton *>(rightBarItem())) {
        if (button->picture().isNull())
            button->setPicture(QPixmap::fromImage(qh::Pictures::image(QStringLiteral("icon50_search"))));
    }
    QPointer<QSNCircleViewController> self(this);
    // The titles may answer more than once. m_built lets only the first answer build the
    // container, and the guarded pointer drops answers for a destroyed page.
    QSNCircleHeaderModel::headTitlesManager()->GetTitlesWithSuccess([self](const QVariant &) {
        if (!self || self->m_built)
            return;
        self->m_built = true;
        self->__initViewAndData();
        qh::ProgressHud::dismiss();
    });
}

void QSNCircleViewController::viewWillAppear(bool animated)
{
    Q_UNUSED(animated)
    QSBaseViewController::viewWillAppear(false);
}

void QSNCircleViewController::viewWillDisappear(bool animated)
{
    QSBaseViewController::viewWillDisappear(animated);
    if (m_circleScrollView) {
        // Only visible pages save here; set-aside pages saved when they left the range.
        for (QSNCircleScrollContentViewController *cell : m_circleScrollView->visibleCells())
            cell->saveOldData();
        m_circleScrollView->slideTitleView()->__hiddenMenuView();
    }
}

void QSNCircleViewController::__initViewAndData()
{
    m_model = std::make_unique<QSNCircleModel>();
    const qreal W = UIMetrics::screenWidth();
    const qreal H = UIMetrics::screenHeight();
    auto *container = new QSNCircleScrollView(QRectF(0, 0, W, H - 64).toRect(), this);
    container->setObjectName(QStringLiteral("QSNCircleScrollView"));
    m_circleScrollView = container;
    // setDelegate rebuilds the pages at once, asking columnNumber from the titles manager. The
    // strip gets its titles afterwards.
    container->setDelegate(this);
    container->slideTitleView()->setTitles(QSNCircleHeaderModel::headTitlesManager()->titles());
    container->show();
}

void QSNCircleViewController::__seatchFuntion()
{
    qh::NavigationStack *stack = navigationStack();
    qh::PageRegistry &registry = qh::PageRegistry::instance();
    // Without a stack or a registered search page, the tap is only logged.
    if (!stack || !registry.has(kSearchPageClass)) {
        qCInfo(lcApp) << "the search page is not available in this build";
        return;
    }
    if (qh::Page *page = registry.create(kSearchPageClass))
        stack->pushPage(page, true);
}

qint64 QSNCircleViewController::columnNumber()
{
    return QSNCircleHeaderModel::headTitlesManager()->titles().size();
}

QSNCircleScrollContentViewController *QSNCircleViewController::orderListSlideView(QSNCircleScrollView *slideView,
                                                                                  quint64 index)
{
    // Any set-aside page serves any column. Its column and data come later, from
    // slideViewInitiatedComplete.
    Q_UNUSED(index)
    QSNCircleScrollContentViewController *cell = slideView->dequeueReusableCell();
    if (!cell)
        cell = new QSNCircleScrollContentViewController(this);
    QPointer<QSNCircleViewController> self(this);
    // The block holds a guarded pointer, so a page outliving this controller reloads nothing.
    cell->setReloadDataBlock([self] {
        if (self && self->m_circleScrollView)
            self->m_circleScrollView->reloadData();
    });
    return cell;
}

void QSNCircleViewController::slideViewInitiatedComplete(QSNCircleScrollContentViewController *cell, quint64 index)
{
    // The state map and the index are set before reload, since reload picks the saved state by
    // column.
    cell->setDatas(m_datas);
    cell->setIndex(qint64(index));
    cell->reload();
}

void QSNCircleViewController::slideVisibleView(QSNCircleScrollContentViewController *cell, quint64 index)
{
    // A column that has no page has nothing to update.
    if (!cell)
        return;
    cell->setDatas(m_datas);
    cell->setIndex(qint64(index));
}
