/*
 * Shows one web address in a web view with back and share buttons: a post's link when m_post is
 * set, else m_url, and either must be set before the view loads. A thin strip painted at the foot
 * of the navigation bar shows progress. While a load runs, a 100 ms timer raises m_progress by
 * 0.01 until 0.8 and then makes one last jump. A finish or a failure sets progress to 1 and fades
 * the strip. Each setProgress call replaces any running width and fade animations. Pay links on
 * the web host leave the web view and open as a registered pay page, and only when the command
 * gate admits them.
 */
#include "reading/newspaper/qslightapplicationviewcontroller.h"

#include "pageparts/web/qsnwebcommandgate.h"
#include "pageparts/web/qsnwebhosts.h"
#include "platform/views/pictures.h"
#include "reading/newspaper/newspapersupport.h"
#include "pageparts/share/qsnshareview.h"

#include "platform/base/clock.h"
#include "platform/base/logging.h"
#include "platform/views/navigationbar.h"
#include "platform/views/navigationstack.h"
#include "platform/views/pageregistry.h"
#include "ui/trknavigationbuttonitem.h"

#include <QPainter>
#include <QVariantAnimation>

// --- QSLightProgressStrip -------------------------------------------------------

QSLightProgressStrip::QSLightProgressStrip(QWidget *parent)
    : QWidget(parent)
{
    // Taps go through the strip to the navigation bar beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void QSLightProgressStrip::setStripWidth(double width)
{
    m_width = width;
    update();
}

void QSLightProgressStrip::setAlpha(double alpha)
{
    m_alpha = alpha;
    update();
}

void QSLightProgressStrip::paintEvent(QPaintEvent *)
{
    // Nothing is drawn at zero width or zero alpha. A width beyond the widget is cut to the
    // widget's width, so a progress above 1 just fills the bar.
    if (m_width <= 0 || m_alpha <= 0)
        return;
    QPainter p(this);
    QColor colour(77, 115, 153);
    colour.setAlphaF(float(qBound(0.0, m_alpha, 1.0)));
    // 1.5 points high at the foot of the bar.
    p.fillRect(QRectF(0, height() - 1.5, qMin<double>(m_width, width()), 1.5), colour);
}

// --- QSLightApplicationViewController ------------------------------------------

QSLightApplicationViewController::QSLightApplicationViewController(QWidget *parent)
    : QSBaseViewController(parent)
{
}

QSLightApplicationViewController::~QSLightApplicationViewController()
{
    // The timer goes first so no tick runs during destruction. A strip still parented to the
    // navigation bar is not a child of this page, so it is deleted here.
    invalidateTimer();
    if (m_progressView && m_progressView->parent() != this)
        delete m_progressView;
}

void QSLightApplicationViewController::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
    // The strip is made hidden. placeStrip does nothing while there is no navigation stack;
    // viewWillAppear places it again.
    m_progressView = new QSLightProgressStrip(this);
    m_progressView->hide();
    placeStrip();
    TRKNavigationButtonItem::buttonItemCustomWithImageName(QStringLiteral("icon50_back"), this,
                                                           &QSLightApplicationViewController::leftDrawerButtonPress, 0);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    m_webView = new qh::WebView(this);
    m_webView->setGeometry(rect());
    m_webView->setDelegate(this);
    m_webView->setPageBackground(QColor(247, 249, 250));
    m_webView->show();
    // A post gives the address, title and subtitle. A plain address leaves the title to come from
    // document.title once the page finishes, and it is used only for sharing.
    if (m_post) {
        m_currentUrl = m_post->link_url;
        m_title = m_post->title;
        m_subtitle = m_post->digest;
    } else {
        m_currentUrl = m_url;
        m_subtitle = QString();
    }
    TRKNavigationButtonItem::buttonItemCustomWithImageName(QStringLiteral("icon50_share2"), this,
                                                           &QSLightApplicationViewController::showMoreContent, 1);
    NewspaperSupport::setBarPicture(rightBarItem(), QStringLiteral("icon50_share2"));
    m_webView->loadUrl(QUrl(m_currentUrl));
    if (m_post)
        setTitle(m_post->title);
}

void QSLightApplicationViewController::placeStrip()
{
    qh::NavigationStack *stack = navigationStack();
    if (!m_progressView || !stack || !stack->navigationBar())
        return;
    qh::NavigationBar *bar = stack->navigationBar();
    m_progressView->setParent(bar);
    // Two points high at the foot of the bar; the strip paints only its lower 1.5.
    m_progressView->setGeometry(0, bar->height() - 2, bar->width(), 2);
    m_progressView->raise();
    m_progressView->show();
}

void QSLightApplicationViewController::viewWillAppear(bool animated)
{
    QSBaseViewController::viewWillAppear(animated);
    placeStrip();
}

void QSLightApplicationViewController::viewWillDisappear(bool animated)
{
    // The strip comes back under this page before the base class runs, so it does not stay on the
    // bar over the next page.
    if (m_progressView) {
        m_progressView->hide();
        m_progressView->setParent(this);
    }
    QSBaseViewController::viewWillDisappear(animated);
}

void QSLightApplicationViewController::viewDidDisappear(bool animated)
{
    QSBaseViewController::viewDidDisappear(animated);
    // Once off screen, the page loads m_currentUrl again, which is the address that last finished
    // loading.
    if (m_webView)
        m_webView->loadUrl(QUrl(m_currentUrl));
}

void QSLightApplicationViewController::resizeEvent(QResizeEvent *event)
{
    QSBaseViewController::resizeEvent(event);
    if (m_webView)
        m_webView->setGeometry(rect());
}

double QSLightApplicationViewController::barWidth() const
{
    qh::NavigationStack *stack = navigationStack();
    if (stack && stack->navigationBar())
        return stack->navigationBar()->width();
    // Without a navigation bar, the strip's parent width is used, then this page's own.
    return m_progressView && m_progressView->parentWidget() ? m_progressView->parentWidget()->width() : width();
}

bool QSLightApplicationViewController::isPayAddress(const QUrl &url)
{
    // Needs the http scheme, a web host and the path exactly "/api.php"; the query is not looked
    // at, and an https address does not match.
    return url.scheme() == QLatin1String("http") && QSNWebHosts::isWebHost(url)
           && url.path() == QLatin1String("/api.php");
}

void QSLightApplicationViewController::leftDrawerButtonPress()
{
    if (qh::NavigationStack *stack = navigationStack())
        stack->popPage(true);
}

void QSLightApplicationViewController::refresh()
{
    if (m_webView)
        m_webView->loadUrl(QUrl(m_currentUrl));
}

void QSLightApplicationViewController::sharePostByType(int)
{
    qCDebug(lcApp) << "11111111111";
}

bool QSLightApplicationViewController::isTimerRunning() const
{
    return m_timer && m_timer->isActive();
}

bool QSLightApplicationViewController::webViewShouldStartLoad(qh::WebView *webView, const qh::NavigationRequest &request)
{
    if (!isPayAddress(request.url))
        return true;
    // A pay link acts only from the light application itself; otherwise it
    // neither opens the pay page nor loads.
    if (!QSNWebCommandGate::admits(webView ? webView->url() : QUrl(), request))
        return false;
    qh::PageRegistry &registry = qh::PageRegistry::instance();
    qh::Page *page = registry.has(kPayPageClass) ? registry.create(kPayPageClass) : nullptr;
    if (!page) {
        qCInfo(lcApp) << kPayPageClass << "is not available in this build; the pay link opens nothing";
        return false;
    }
    const QString text = request.url.toString();
    // The pay page gets the address through setURLString when it has that method, else through the
    // URLString property.
    if (!QMetaObject::invokeMethod(page, "setURLString", Q_ARG(QString, text)))
        page->setProperty("URLString", text);
    // Without a navigation stack the pay page is deleted. Every pay link returns false, so the web
    // view never loads it.
    if (qh::NavigationStack *stack = navigationStack())
        stack->pushPage(page, true);
    else
        delete page;
    return false;
}

void QSLightApplicationViewController::webViewDidStartLoad(qh::WebView *)
{
    // Each load starts a new timer and drops the old one. The strip's width is kept, so the next
    // animation grows from where it is.
    m_progress = 0;
    invalidateTimer();
    auto *timer = new qh::Timer(this);
    timer->setInterval(100);
    connect(timer, &qh::Timer::timeout, this, &QSLightApplicationViewController::updateProgress);
    m_timer = timer;
    timer->start();
}

void QSLightApplicationViewController::webViewDidFinishLoad(qh::WebView *webView)
{
    qCDebug(lcWeb) << "加载完成";
    setProgress(1.0, true);
    invalidateTimer();
    // The address actually reached, after redirects, is what refresh, viewDidDisappear and sharing
    // use from now on.
    m_currentUrl = webView->url().toString();
    QPointer<QSLightApplicationViewController> self(this);
    webView->evaluateScript(QStringLiteral("document.title"), [self](const QVariant &value) {
        if (self)
            self->m_title = value.toString();
    });
}

void QSLightApplicationViewController::webViewDidFailLoad(qh::WebView *, const QString &)
{
    setProgress(1.0, true);
    invalidateTimer();
}

void QSLightApplicationViewController::updateProgress()
{
    // At 0.01 per 100 ms tick the strip takes about 80 ticks, roughly 8 seconds, to reach 0.8.
    if (m_progress >= 0.8) {
        invalidateTimer();
        // Raised by 0.8, not set to it: the strip then spans the whole bar.
        m_progress += 0.8;
        setProgress(m_progress, false);
        return;
    }
    m_progress += 0.01;
    setProgress(m_progress, false);
}

void QSLightApplicationViewController::setProgress(double progress, bool hiddenWhenFinished)
{
    m_progress = progress;
    if (!m_progressView)
        return;
    // Each old animation is disconnected from this page before it stops. Its finished handler then
    // cannot start a fade or reset the strip over the new progress.
    if (m_fadeAnimation) {
        m_fadeAnimation->disconnect(this);
        m_fadeAnimation->stop();
        m_fadeAnimation->deleteLater();
    }
    m_progressView->setAlpha(1);
    if (m_widthAnimation) {
        m_widthAnimation->disconnect(this);
        m_widthAnimation->stop();
        m_widthAnimation->deleteLater();
    }
    auto *grow = new QVariantAnimation(this);
    grow->setDuration(100);
    grow->setStartValue(m_progressView->stripWidth());
    // Example: a 375-point bar and progress 0.5 animate the strip to 187.5 points in 100 ms.
    grow->setEndValue(barWidth() * progress);
    QPointer<QSLightProgressStrip> strip = m_progressView;
    connect(grow, &QVariantAnimation::valueChanged, this, [strip](const QVariant &v) {
        if (strip)
            strip->setStripWidth(v.toDouble());
    });
    connect(grow, &QVariantAnimation::finished, this, [this, strip, hiddenWhenFinished] {
        if (!hiddenWhenFinished || !strip)
            return;
        // Only a finish or a failure asks for hiding: the width reaches its end, then alpha goes
        // from 1 to 0 over 150 ms.
        auto *fade = new QVariantAnimation(this);
        fade->setDuration(150);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        connect(fade, &QVariantAnimation::valueChanged, this, [strip](const QVariant &v) {
            if (strip)
                strip->setAlpha(v.toDouble());
        });
        connect(fade, &QVariantAnimation::finished, this, [this, strip] {
            // After the fade the strip is reset to zero width and full alpha, so the next load
            // starts from an empty, visible strip.
            m_progress = 0;
            if (strip) {
                strip->setStripWidth(0);
                strip->setAlpha(1);
            }
        });
        m_fadeAnimation = fade;
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    });
    m_widthAnimation = grow;
    grow->start(QAbstractAnimation::DeleteWhenStopped);
}

void QSLightApplicationViewController::invalidateTimer()
{
    // With no timer this only clears the member.
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
    }
    m_timer = nullptr;
}

void QSLightApplicationViewController::showMoreContent()
{
    // m_title is empty until the page's document.title has come back, so an early share starts
    // with the bracketed text.
    const QString text = m_title + QStringLiteral(" (分享自@青禾晨报 手机客户端") + NewspaperSupport::appDownloadLink()
                         + QStringLiteral(" ) ") + m_currentUrl;
    QSNShareView::shareManager()->postSNSWithTitle(QStringLiteral("青禾晨报"), text,
                                                   qh::Pictures::image(QStringLiteral("logo250_qs")), m_currentUrl,
                                                   QSNShareView::ThemeWeb, window());
}
