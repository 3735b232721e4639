#include "trkrefreshnotdatasview.h"

#include "platform/views/scrollview.h"

#include "platform/base/logging.h"
#include "platform/base/notificationcenter.h"
#include "platform/base/theme.h"
#include "platform/views/appwindow.h"
#include "platform/views/barbutton.h"
#include "platform/views/page.h"
#include "platform/views/tabcontainer.h"
#include "platform/widgets/imageview.h"
#include "platform/widgets/label.h"
#include "trknotifications.h"
#include "platform/views/pictures.h"
#include "uimetrics.h"

#include <QLabel>
#include <QMouseEvent>

namespace {

// Scale for the small picture: screen heights above 480 give height/568, e.g. 667 gives about
// 1.17; 480 or less gives 1.
qreal heightFactor()
{
    const qreal h = UIMetrics::screenHeight();
    return h > 480 ? h / 568 : 1;
}

} // namespace

TRKRefreshNotDatasView::TRKRefreshNotDatasView(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    // Geometry must be set before the getters run, as the picture's y is taken from a third of
    // this widget's height.
    setGeometry(frame.toRect());
    __imageView();
    __titleLabel();
    // Without auto-fill the white palette colour would not be painted behind the child views.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

qh::ImageView *TRKRefreshNotDatasView::__imageView()
{
    // Created on the first call, which also loads the sad picture; later calls return the same
    // view.
    if (!m_imageView) {
        const qreal k = heightFactor();
        const qreal w = 25 * k;
        const qreal h = 36 * k;
        m_imageView = new qh::ImageView(this);
        m_imageView->setContentMode(qh::ImageView::ContentMode::AspectFit);
        // Centred on the screen width and on a third of the widget height: on a 320×568 screen k
        // is 1, giving a 25×36 frame at x 147.5.
        m_imageView->setGeometry(QRectF(UIMetrics::screenWidth() / 2 - w / 2, height() / 3.0 - h / 2, w, h).toRect());
        setImageNamed(QStringLiteral("sad.png"));
    }
    return m_imageView;
}

QLabel *TRKRefreshNotDatasView::__titleLabel()
{
    if (!m_titleLabel) {
        m_titleLabel = new qh::Label(this);
        m_titleLabel->setAlignment(Qt::AlignCenter);
        QPalette pal = m_titleLabel->palette();
        pal.setColor(QPalette::WindowText, qh::rgb(183, 183, 183));
        m_titleLabel->setPalette(pal);
        // The phone's default label font: 17 points.
        QFont f = m_titleLabel->font();
        f.setPixelSize(17);
        m_titleLabel->setFont(f);
        // Calling the getter here creates the picture first if needed, so the label can sit 15
        // below its bottom edge.
        const QRect pic = __imageView()->geometry();
        m_titleLabel->setGeometry(QRectF(0, pic.y() + pic.height() + 15, UIMetrics::screenWidth(), 21).toRect());
    }
    return m_titleLabel;
}

void TRKRefreshNotDatasView::setImageNamed(const QString &name)
{
    // Kept so imageName() can report it; m_imageView must already exist, which the constructor's
    // first getter call provides.
    m_imageName = name;
    m_imageView->setImage(qh::Pictures::image(name));
}

QString TRKRefreshNotDatasView::textForType(long type)
{
    switch (type) {
    case LoadFailure: return QStringLiteral("加载失败，点击重新加载");
    case NoData: return QStringLiteral("没有更多数据");
    case NothingFound: return QStringLiteral("你来到了一片荒芜之地");
    case NoHistory: return QStringLiteral("时间会给你答案");
    case NoFavourites: return QStringLiteral("喜欢，就收藏起来吧！");
    case NoActivities: return QStringLiteral("找个活动参加一下吧！");
    case NoComments: return QStringLiteral("还没人评论，快来抢个沙发吧!");
    case NoMessages: return QStringLiteral("当前暂没消息");
    default: return {};
    }
}

void TRKRefreshNotDatasView::setNotDataType(long type)
{
    setType(type);
}

void TRKRefreshNotDatasView::setType(long type)
{
    // Stored even for unknown kinds, which leave the views unchanged; mousePressEvent reads it.
    m_type = type;
    switch (type) {
    case LoadFailure:
        __configuseNotDatasLoadfailureView();
        break;
    case NoData:
    case NothingFound:
    case NoMessages:
        __configuseNotDatasViewWithTitle(textForType(type));
        break;
    case NoHistory:
    case NoFavourites:
    case NoActivities:
    case NoComments:
        __configuseNotDatasViewWithTitle(textForType(type));
        // These kinds also get the large layout; the others keep the small one.
        __changeLabelAndImage(type);
        break;
    default:
        break;
    }
}

void TRKRefreshNotDatasView::__configuseNotDatasLoadfailureView()
{
    __configuseNotDatasViewWithTitle(textForType(LoadFailure));
}

void TRKRefreshNotDatasView::__configuseNotDatasViewWithTitle(const QString &title)
{
    __titleLabel()->setText(title);
}

void TRKRefreshNotDatasView::__changeLabelAndImage(long type)
{
    const qreal w = UIMetrics::screenWidth();
    // A 175-point picture at y 90 ends at 265; the label goes 30 below it at 295 and the button
    // lower at 380.5.
    m_imageView->setGeometry(QRectF((w - 175) / 2, 90, 175, 175).toRect());
    m_titleLabel->setGeometry(QRectF(0, 295, w, 21).toRect());
    // One button serves every large kind; a new one each time would only
    // pile identical buttons on top of each other.
    if (!m_sbsbButton) {
        auto *button = new qh::BarButton(qh::Pictures::pixmap(QStringLiteral("btn200_qgg")), this);
        button->setGeometry(QRectF((w - 100) / 2, 380.5, 100, 35).toRect());
        connect(button, &QAbstractButton::clicked, this, &TRKRefreshNotDatasView::enterQGG);
        m_sbsbButton = button;
    }
    m_sbsbButton->show();
    switch (type) {
    case NoHistory: setImageNamed(QStringLiteral("icon350_ls")); break;
    case NoFavourites: setImageNamed(QStringLiteral("icon350_sc")); break;
    case NoActivities: setImageNamed(QStringLiteral("icon350_hd")); break;
    case NoComments: setImageNamed(QStringLiteral("icon350_pl")); break;
    default: break;
    }
    // Comments trade the button for an arrow: with the picture ending at 265 the arrow spans 336
    // to 436, over the button's place.
    if (type == NoComments) {
        m_sbsbButton->hide();
        if (!m_arrowView) {
            m_arrowView = new qh::ImageView(this);
            m_arrowView->setImage(qh::Pictures::image(QStringLiteral("icon_arrow_pl")));
        }
        const QRect pic = m_imageView->geometry();
        m_arrowView->setGeometry(QRectF((w - 50) / 2, pic.y() + pic.height() + 71, 50, 100).toRect());
        m_arrowView->show();
    }
}

void TRKRefreshNotDatasView::enterQGG()
{
    // The tab container this view is shown in, else the app's root.
    qh::TabContainer *tabs = nullptr;
    // The nearest page up the parent chain decides: a page that is itself a tab container is used,
    // else its tabContainer(); a page without one lets the walk go on upward.
    for (QWidget *w = parentWidget(); w && !tabs; w = w->parentWidget()) {
        if (auto *page = qobject_cast<qh::Page *>(w))
            tabs = qobject_cast<qh::TabContainer *>(page) ? qobject_cast<qh::TabContainer *>(page) : page->tabContainer();
    }
    // Fallback: the key window's root page, if it is a tab container.
    if (!tabs) {
        if (auto *window = qh::AppWindow::keyWindow())
            tabs = qobject_cast<qh::TabContainer *>(window->rootPage());
    }
    if (!tabs) {
        qCWarning(lcUi) << "no tab bar to go to the first tab";
        return;
    }
    tabs->setSelectedIndex(0);
}

void TRKRefreshNotDatasView::mousePressEvent(QMouseEvent *event)
{
    // Accepted for every kind, so the press is not passed on to the parent widgets.
    event->accept();
    if (m_type == LoadFailure) {
        // For the list this view stands in (none when it is not in one).
        QObject *list = nullptr;
        // The nearest scroll view ancestor goes out as the notice's object, or null when none is
        // found.
        for (QWidget *w = parentWidget(); w && !list; w = w->parentWidget())
            list = qobject_cast<qh::ScrollView *>(w);
        qh::NotificationCenter::defaultCenter()->post(TRKNotification::ReLoading, list);
    }
}
