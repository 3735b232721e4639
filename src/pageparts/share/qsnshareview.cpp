#include "qsnshareview.h"

#include "qsnshare.h"
#include "platform/views/pictures.h"

#include "platform/base/logging.h"
#include "platform/base/theme.h"
#include "platform/kits/analytics.h"
#include "platform/views/desktopkeys.h"
#include "platform/views/gridview.h"
#include "platform/views/page.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/animations.h"
#include "platform/widgets/label.h"
#include "platform/widgets/progresshud.h"
#include "shell/qsntabbarcontroller.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {

const QString kCellIdentifier = QStringLiteral("QSNShareCell");
constexpr int kRowHeight = 100;
constexpr int kGridTop = 46;
constexpr int kGridHeight = 200;
const QColor kSheetColor = qh::rgb(246, 246, 246);

struct Target
{
    const char *imageName;
    const char *title;
};

// Row order is fixed: the grid shows them in this order and picks by row.
constexpr Target kTargets[QSNShareView::RowCount] = {
    {"icon100_qq", "QQ"},
    {"icon100_wb", "新浪微博"},
    {"icon100_wx", "微信"},
    {"icon100_pyq", "微信朋友圈"},
    {"icon100_qqkj", "QQ空间"},
    {"icon100_link", "复制"},
};

// Events of rows 0..3 per theme 1..4. The author theme's Weibo event is
// spelled as the analytics back end knows it.
constexpr const char *kEvents[4][4] = {
    {"Detail_share_qq", "Detail_share_weibo", "Detail_share_wechat_friend", "Detail_share_wechat_timeline"},
    {"Author_share_qq", "authur_share_weibo", "Author_share_wechat_friend", "Author_share_wechat_timeline"},
    {"Epaper_share_qq", "Epaper_share_weibo", "Epaper_share_wechat_friend", "Epaper_share_wechat_timeline"},
    {"Topic_share_qq", "Topic_share_weibo", "Topic_share_wechat_friend", "Topic_share_wechat_timeline"},
};

QFont systemFont(int pointSize)
{
    QFont f;
    f.setPixelSize(pointSize);
    return f;
}

} // namespace

// One target of the sheet: its picture a little above the middle and its
// caption below.
class QSNShareCell : public qh::GridViewCell
{
public:
    QSNShareCell()
    {
        __configuseView();
    }

    void setCell(int row)
    {
        const QImage picture = qh::Pictures::image(QString::fromLatin1(kTargets[row].imageName));
        m_imageView->setPixmap(QPixmap::fromImage(picture));
        m_imageSize = qh::Pictures::naturalSize(QString::fromLatin1(kTargets[row].imageName));
        m_textLabel->setText(QString::fromUtf8(kTargets[row].title));
        relayout();
    }

    [[nodiscard]] QLabel *imageView() const { return m_imageView; }
    [[nodiscard]] QLabel *textLabel() const { return m_textLabel; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        qh::GridViewCell::resizeEvent(event);
        relayout();
    }

private:
    void __configuseView()
    {
        m_imageView = new qh::Label(this);
        m_imageView->setScaledContents(true);
        m_textLabel = new qh::Label(this);
        m_textLabel->setAlignment(Qt::AlignCenter);
        m_textLabel->setFont(systemFont(15));
        m_textLabel->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
        // Presses go to the grid, which tells a tap from a drag.
        m_imageView->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_textLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void relayout()
    {
        const qreal w = m_imageSize.width();
        const qreal h = m_imageSize.height();
        const qreal x = width() / 2.0 - w / 2.0;
        const qreal y = height() / 2.0 - h / 1.5;
        m_imageView->setGeometry(QRectF(x, y, w, h).toRect());
        m_textLabel->setGeometry(QRectF(0, y + h + 11, width(), 15).toRect());
    }

    QLabel *m_imageView = nullptr;
    QLabel *m_textLabel = nullptr;
    QSize m_imageSize;
};

// The grid of the six targets; the panel is its data source and delegate.
class QSNShareMenuGrid : public qh::GridView, public qh::GridViewDataSource, public qh::GridViewDelegate
{
public:
    explicit QSNShareMenuGrid(QSNShareView *panel, QWidget *parent)
        : qh::GridView(qh::GridView::Direction::Vertical, parent)
        , m_panel(panel)
    {
        setLineSpacing(0);
        setInteritemSpacing(0);
        // A tap picks a target and closes the panel: the grid never holds
        // the keys, which would stay with it as it slides away.
        setFocusPolicy(Qt::NoFocus);
        registerCell(kCellIdentifier, [] { return new QSNShareCell; });
        setDataSource(this);
        setDelegate(this);
    }

    int numberOfItems(qh::GridView *, int) override { return QSNShareView::RowCount; }

    qh::GridViewCell *cellForItem(qh::GridView *grid, const qh::IndexPath &indexPath) override
    {
        auto *cell = static_cast<QSNShareCell *>(grid->dequeueReusableCell(kCellIdentifier, indexPath));
        if (!cell)
            cell = new QSNShareCell;
        cell->setCell(indexPath.row);
        return cell;
    }

    QSizeF sizeForItem(qh::GridView *, const qh::IndexPath &) override
    {
        return QSizeF(width() / 3.0, kRowHeight);
    }

    void didSelectItem(qh::GridView *, const qh::IndexPath &indexPath) override
    {
        m_panel->selectItem(indexPath.row);
    }

private:
    QSNShareView *m_panel;
};

QSNShareView *QSNShareView::shareManager()
{
    // Made again if the window it was shown in took it down with it.
    static QPointer<QSNShareView> panel;
    if (!panel)
        panel = new QSNShareView;
    return panel;
}

QSNShareView::QSNShareView(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(qh::ScreenMetrics::size().toSize());
    __configuseView();
    __configuseShareMenuView();
    // Esc does what "取消" does.
    qh::DesktopKeys::addLayer(this, [this] { dimss(); });
    hide();
}

void QSNShareView::__configuseView()
{
    // The panel itself is the dimmed layer over the whole screen (painted).
    m_shareMenuView = new QWidget(this);
    m_shareMenuView->setObjectName(QStringLiteral("shareMenuView"));
    m_shareMenuView->setAutoFillBackground(true);
    QPalette pal = m_shareMenuView->palette();
    pal.setColor(QPalette::Window, kSheetColor);
    m_shareMenuView->setPalette(pal);
    // Presses on the sheet (its title, its empty area) must not reach the
    // dimmed layer, which would close the panel.
    m_shareMenuView->setAttribute(Qt::WA_NoMousePropagation);
    m_shareMenuView->setGeometry(sheetRestingFrame());

    auto *titleLabel = new qh::Label(QStringLiteral("分享到"), m_shareMenuView);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setFont(systemFont(20));
    titleLabel->setStyleSheet(QStringLiteral("color: rgb(51,51,51); background: transparent;"));
    titleLabel->setGeometry(0, 14, m_shareMenuView->width(), 20);

    auto *cancel = new QPushButton(QStringLiteral("取消"), m_shareMenuView);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setFont(systemFont(20));
    cancel->setFlat(true);
    cancel->setFocusPolicy(Qt::NoFocus);
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setStyleSheet(QStringLiteral("QPushButton { color: rgb(238,85,88); border: none; background: transparent; }"
                                         "QPushButton:pressed { color: rgba(238,85,88,0.5); }"));
    cancel->setGeometry(0, 267, m_shareMenuView->width(), 20);
    connect(cancel, &QPushButton::clicked, this, &QSNShareView::dimss);
}

void QSNShareView::__configuseShareMenuView()
{
    m_collectionView = new QSNShareMenuGrid(this, m_shareMenuView);
    m_collectionView->setObjectName(QStringLiteral("collectionView"));
    m_collectionView->setBackgroundColor(kSheetColor);
    m_collectionView->setFrame(QRectF(0, kGridTop, m_shareMenuView->width(), kGridHeight));

    auto *separator = new QWidget(m_collectionView);
    separator->setObjectName(QStringLiteral("separator"));
    separator->setAutoFillBackground(true);
    QPalette pal = separator->palette();
    pal.setColor(QPalette::Window, qh::rgb(238, 238, 238));
    separator->setPalette(pal);
    // Half a point is drawn as the thinnest line the screen shows.
    separator->setGeometry(0, 0, m_collectionView->width(), 1);
    separator->raise();
    m_collectionView->reloadData();
}

QRect QSNShareView::sheetRestingFrame() const
{
    return QRect(0, height() - kSheetHeight, width(), kSheetHeight);
}

void QSNShareView::layoutForHost()
{
    QSize size = qh::ScreenMetrics::size().toSize();
    if (m_host)
        size = m_host->size();
    setGeometry(QRect(QPoint(0, 0), size));
    if (!m_hiding)
        m_shareMenuView->setGeometry(sheetRestingFrame());
    else
        m_shareMenuView->resize(width(), kSheetHeight);
    const int w = width();
    for (QWidget *child : m_shareMenuView->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child == m_collectionView)
            m_collectionView->setFrame(QRectF(0, kGridTop, w, kGridHeight));
        else
            child->resize(w, child->height());
    }
    if (auto *separator = m_collectionView->findChild<QWidget *>(QStringLiteral("separator")))
        separator->resize(w, 1);
    m_collectionView->reloadData();
}

void QSNShareView::postSNSWithTitle(const QString &title, const QString &subTitle, const QImage &image,
                                    const QString &urlResource, int theme, QWidget *host)
{
    m_title = title;
    m_subTitle = subTitle;
    m_image = image;
    m_url = urlResource;
    m_theme = theme;
    if (!m_shareMenuView)
        return;

    // A showing cut short by a new one puts the sheet back at once.
    if (m_hiding) {
        m_hiding = false;
        qh::Animate::stopAll(m_shareMenuView);
    }

    QWidget *target = host ? host : QSNTabBarController::shareTabBar()->view();
    if (m_host && m_host != target)
        m_host->removeEventFilter(this);
    m_host = target;
    if (parentWidget() != target)
        setParent(target);
    target->installEventFilter(this);
    layoutForHost();
    qh::DesktopKeys::setLeaving(this, false);
    show();
    raise();
    Q_EMIT shown();
}

void QSNShareView::postSNSForPage(const qh::Page *page, const QString &title, const QString &subTitle,
                                  const QImage &image, const QString &urlResource, int theme)
{
    if (!page || !page->isFrontPage())
        return;
    postSNSWithTitle(title, subTitle, image, urlResource, theme, page->window());
}

QSNShareView::~QSNShareView()
{
    // A slide still running when the window takes the panel down ends here,
    // while this object is still a share view, and leaves it as it is.
    m_hiding = false;
    qh::Animate::stopAll(m_shareMenuView);
}

void QSNShareView::dimss()
{
    if (m_hiding || !isShown())
        return;
    m_hiding = true;
    // Sliding away, the panel is no longer in front: Esc and the keys are
    // the page's again.
    qh::DesktopKeys::setLeaving(this, true);
    const QRect away(0, height(), width(), kSheetHeight);
    QPointer<QSNShareView> self(this);
    qh::Animate::geometry(m_shareMenuView, away, qh::Animate::Options(kHideDurationMs), [self](bool) {
        // A new showing during the slide took the panel over: leave it.
        if (!self || !self->m_hiding)
            return;
        self->m_hiding = false;
        self->m_shareMenuView->setGeometry(self->sheetRestingFrame());
        self->hide();
        if (self->m_host)
            self->m_host->removeEventFilter(self);
        self->setParent(nullptr);
        self->m_host = nullptr;
        Q_EMIT self->hidden();
    });
}

void QSNShareView::selectItem(int row)
{
    if (row < 0 || row >= RowCount)
        return;
    if (row == RowCopy) {
        QWidget *window = this->window();
        if (m_url.isNull()) {
            qh::ProgressHud::showError(QStringLiteral("复制链接失败!"), window);
        } else {
            QClipboard *clipboard = QGuiApplication::clipboard();
            clipboard->setText(m_url);
            // A clipboard that did not take the text is a failure, not a success.
            if (clipboard->text() == m_url)
                qh::ProgressHud::showSuccess(QStringLiteral("复制链接成功!"), window);
            else
                qh::ProgressHud::showError(QStringLiteral("复制链接失败!"), window);
        }
    } else {
        const QString event = eventName(m_theme, row);
        if (!event.isEmpty())
            qh::Analytics::shared()->event(event);
        QSNShare::POSTSNSWithTitle(m_title, m_subTitle, m_image, m_url, platformNames().at(row));
    }
    dimss();
}

bool QSNShareView::isShown() const
{
    return parentWidget() && isVisible();
}

qh::GridView *QSNShareView::collectionView() const
{
    return m_collectionView;
}

QStringList QSNShareView::imageNames()
{
    QStringList names;
    for (const Target &t : kTargets)
        names << QString::fromLatin1(t.imageName);
    return names;
}

QStringList QSNShareView::titles()
{
    QStringList names;
    for (const Target &t : kTargets)
        names << QString::fromUtf8(t.title);
    return names;
}

QStringList QSNShareView::platformNames()
{
    static const QStringList names{QStringLiteral("qq"), QStringLiteral("sina"), QStringLiteral("wxsession"),
                                   QStringLiteral("wxtimeline"), QStringLiteral("qzone")};
    return names;
}

QString QSNShareView::eventName(int theme, int row)
{
    if (theme < ThemeArticle || theme > ThemeTopic || row < RowQQ || row > RowMoments)
        return {};
    return QString::fromLatin1(kEvents[theme - 1][row]);
}

void QSNShareView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, qRound(0.7 * 255)));
}

void QSNShareView::mousePressEvent(QMouseEvent *event)
{
    // Only presses on the dimmed area arrive here; the sheet keeps its own.
    event->accept();
    dimss();
}

bool QSNShareView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && event->type() == QEvent::Resize && isShown())
        layoutForHost();
    return QWidget::eventFilter(watched, event);
}
