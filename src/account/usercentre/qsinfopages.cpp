#include "qsinfopages.h"

#include "platform/base/appconfig.h"
#include "platform/base/clock.h"
#include "platform/base/userdefaults.h"
#include "platform/views/navigationbar.h"
#include "platform/views/navigationstack.h"
#include "platform/views/screenmetrics.h"
#include "platform/views/scrollview.h"
#include "platform/widgets/label.h"
#include "ui/trknavigationbuttonitem.h"
#include "platform/views/pictures.h"
#include "platform/kits/qrcodereader.h"
#include "usercentresupport.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>

namespace {

// Screen metrics are truncated to whole pixels for widget geometry.
int screenWidth() { return int(qh::ScreenMetrics::width()); }
int screenHeight() { return int(qh::ScreenMetrics::height()); }

// Sets the window colour in the palette, and auto-fill makes the widget actually paint it.
void infoBackground(QWidget *page, const QColor &colour = QColor(247, 249, 250))
{
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, colour);
    page->setPalette(palette);
}

// A page that is not in a navigation stack is left in place.
void popPage(qh::Page *page)
{
    if (qh::NavigationStack *stack = page->navigationStack())
        stack->popPage(true);
}

// The download picture's code square carries the configured download link,
// encoded at the shown pixel size so any phone's camera reads it.
QPixmap withDownloadCode(QPixmap shown)
{
    // The code square's side is 60% of the picture's shorter logical side, centred across and set
    // 12% of the height down; for a 375 x 603 picture that gives a 225 square at (75, 72.36).
    const QSizeF r = shown.deviceIndependentSize();
    const qreal side = qMin(r.width(), r.height()) * 0.6;
    const QRectF code(r.width() / 2 - side / 2, r.height() * 0.12, side, side);
    // Encoding at side times the device pixel ratio gives one image pixel per device pixel when
    // the image is drawn into the logical square.
    const QImage qr = qh::QRCodeImage::encode(QSUserCentre::downloadLink(), qRound(side * shown.devicePixelRatio()));
    // If encoding yields no image, the picture is returned unchanged, without the white square.
    if (qr.isNull())
        return shown;
    // shown is a by-value copy, so painting here leaves the caller's pixmap as it was until the
    // result is assigned back.
    QPainter p(&shown);
    // The white fill covers the artwork under the square, so only the code shows there.
    p.fillRect(code, Qt::white);
    p.drawImage(code, qr);
    return shown;
}

QLabel *picture(QWidget *parent, const QString &name, const QRect &frame)
{
    auto *label = new qh::Label(parent);
    label->setGeometry(frame);
    label->setAlignment(Qt::AlignCenter);
    const QPixmap pixmap = qh::Pictures::pixmap(name);
    // Aspect-fill, clipped: the picture covers the frame.
    const QSize logical = (pixmap.deviceIndependentSize()).toSize();
    // KeepAspectRatioByExpanding matches the smaller side to the frame: a 500 x 300 picture in a
    // 125 x 125 frame becomes 208 x 125, and the centred label clips the overflow.
    const QSize cover = logical.scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
    // Scaling in device pixels and then restoring the ratio keeps the picture sharp on
    // high-density screens while it lays out at its logical size.
    QPixmap scaled = pixmap.scaled(cover * pixmap.devicePixelRatio(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(pixmap.devicePixelRatio());
    label->setPixmap(scaled);
    // The picture's name is kept on the label so it can be read back from the widget.
    label->setProperty("imageName", name);
    // Without a parent the label stays hidden; callers pass it to a scroll view together with its
    // rectangle.
    if (parent)
        label->show();
    return label;
}

} // namespace

QString QSBQViewController::copyrightAddress()
{
    const qh::AppConfig &config = qh::AppConfig::instance();
    // A configured page address wins over the derived one.
    const QString address = config.value(QStringLiteral("usercentre/copyrightPage"));
    if (!address.isEmpty())
        return address;
    QString home = config.webHome();
    if (home.isEmpty())
        return {};
    // A web home without a trailing slash gets one, so "qsapp/bq" is joined as a new path segment
    // and not glued onto the last one.
    if (!home.endsWith(QLatin1Char('/')))
        home += QLatin1Char('/');
    return home + QStringLiteral("qsapp/bq");
}

// --- Copyright ----------------------------------------------------------------------

QSBQViewController::QSBQViewController() = default;

QSBQViewController::~QSBQViewController()
{
    // Stops and releases the tick timer before the page goes.
    invalidateTimer();
    // The line lives in the shared bar; it leaves with the page.
    delete _progressView;
}

void QSBQViewController::viewDidLoad()
{
    setTitle(QStringLiteral("版权声明"));
    infoBackground(this);
    // The back button pops this page through leftDrawerButtonPress.
    TRKNavigationButtonItem::buttonItemCustomWithImageName(QStringLiteral("icon50_back"), this,
                                                           &QSBQViewController::leftDrawerButtonPress, 0);
    webView = new qh::WebView(this);
    // The web view starts at screen size less 64 points; resizeEvent later sizes it to the page.
    webView->setGeometry(0, 0, screenWidth(), screenHeight() - 64);
    webView->setDelegate(this);
    webView->show();
    const QString address = copyrightAddress();
    // With no address nothing loads, so the progress line never starts.
    if (!address.isEmpty())
        webView->loadUrl(QUrl(address));
}

void QSBQViewController::viewWillAppear(bool animated)
{
    qh::Page::viewWillAppear(animated);
    // The line is made once per page, and later appearances reuse the same widget.
    if (_progressView)
        return;
    if (qh::NavigationStack *stack = navigationStack()) {
        qh::NavigationBar *bar = stack->navigationBar();
        _progressView = new QWidget(bar);
        _progressView->setObjectName(QStringLiteral("progressLine"));
        // A 2-pixel line whose top sits 1.5 above the bar's bottom edge, starting at zero width.
        _progressView->setGeometry(0, int(bar->height() - 1.5), 0, 2);
        _progressView->setAutoFillBackground(true);
        QPalette palette = _progressView->palette();
        palette.setColor(QPalette::Window, QColor(77, 115, 153));
        _progressView->setPalette(palette);
        _progressView->show();
        // raise keeps the line above the bar's other children.
        _progressView->raise();
        // Applies any progress recorded before the line existed, without scheduling a reset.
        setProgress(_progress, false);
    }
}

void QSBQViewController::resizeEvent(QResizeEvent *event)
{
    qh::Page::resizeEvent(event);
    if (webView)
        webView->setGeometry(rect());
}

void QSBQViewController::leftDrawerButtonPress()
{
    popPage(this);
}

void QSBQViewController::setProgress(double progress, bool hiddenWhenFinished)
{
    // Progress is stored even when there is no line yet, so viewWillAppear can draw it later.
    _progress = progress;
    if (!_progressView)
        return;
    QWidget *bar = _progressView->parentWidget();
    _progressView->show();
    // The width is the bar's width times progress: 0.5 on a 375-wide bar gives 187.
    _progressView->resize(int(bar->width() * progress), _progressView->height());
    if (!hiddenWhenFinished)
        return;
    // After the 0.1 s growth the line fades (0.15 s) and starts again at 0.
    const quint64 serial = ++m_fadeSerial;
    qh::Timer::singleShot(250, this, [this, serial] {
        if (serial != m_fadeSerial || !_progressView)
            return;
        _progress = 0;
        _progressView->resize(0, _progressView->height());
    });
}

void QSBQViewController::updateProgress()
{
    // Below 0.8 each tick adds 0.01, so from 0 the climb takes about 80 ticks, 8 s at kTickMs 100.
    // After that the timer stops and the line is set once to _progress + 0.8.
    if (_progress < 0.8) {
        _progress += 0.01;
        setProgress(_progress, false);
    } else {
        invalidateTimer();
        setProgress(_progress + 0.8, false);
    }
}

void QSBQViewController::invalidateTimer()
{
    if (_timer) {
        _timer->stop();
        // deleteLater is used rather than delete because this also runs inside the timer's own
        // timeout when updateProgress calls it.
        _timer->deleteLater();
    }
    _timer = nullptr;
}

void QSBQViewController::webViewDidStartLoad(qh::WebView *)
{
    // A new load restarts from zero and bumps the serial, so a reset still pending from the
    // previous load is dropped.
    _progress = 0;
    ++m_fadeSerial;
    // Any earlier timer is released first, so only one timer drives updateProgress.
    invalidateTimer();
    _timer = new qh::Timer(this);
    _timer->setInterval(kTickMs);
    connect(_timer, &qh::Timer::timeout, this, &QSBQViewController::updateProgress);
    _timer->start();
}

void QSBQViewController::webViewDidFinishLoad(qh::WebView *)
{
    auto *defaults = qh::UserDefaults::standard();
    // After each successful load the WebKit cache preferences are written: cache model 0, with the
    // disk image and offline application caches off, then synchronised.
    defaults->setValue(QStringLiteral("WebKitCacheModelPreferenceKey"), 0);
    defaults->setValue(QStringLiteral("WebKitDiskImageCacheEnabled"), false);
    defaults->setValue(QStringLiteral("WebKitOfflineWebApplicationCacheEnabled"), false);
    defaults->synchronize();
    // Jumps to full width and schedules the reset, then stops the tick timer.
    setProgress(1.0, true);
    invalidateTimer();
}

void QSBQViewController::webViewDidFailLoad(qh::WebView *, const QString &)
{
    // A failed load ends the line the same way as a finished one.
    setProgress(1.0, true);
    invalidateTimer();
}

// --- About ------------------------------------------------------------------------------

QSAboutViewController::QSAboutViewController() = default;

void QSAboutViewController::viewDidLoad()
{
    setTitle(QStringLiteral("关于"));
    infoBackground(this);
    TRKNavigationButtonItem::buttonItemCustomWithImageName(QStringLiteral("icon50_back"), this,
                                                           &QSAboutViewController::leftDrawerButtonPress, 0);
    const int w = screenWidth();
    const int h = screenHeight();
    auto *scroll = new qh::ScrollView(this);
    // The scroll view takes the screen height less 64 points.
    scroll->setGeometry(0, 0, w, h - 64);
    infoBackground(scroll, QColor(238, 238, 238));
    scroll->show();
    // The 125-point logo square is centred across (w / 2 - 62) at 70 points down, and the version
    // line sits below it at 215.
    QLabel *logo = picture(nullptr, QStringLiteral("logo250_qs"), QRect(w / 2 - 62, 70, 125, 125));
    scroll->addContentWidget(logo, QRectF(w / 2.0 - 62, 70, 125, 125));
    versionLabel = new qh::Label(QStringLiteral("version %1").arg(qh::AppConfig::instance().appVersion()));
    versionLabel->setObjectName(QStringLiteral("versionLabel"));
    versionLabel->setAlignment(Qt::AlignCenter);
    QFont font;
    font.setPixelSize(12);
    versionLabel->setFont(font);
    versionLabel->setStyleSheet(QStringLiteral("color: rgb(102,102,102);"));
    scroll->addContentWidget(versionLabel, QRectF(0, 215, w, 30));
    // The 169 x 10 rights strip sits 90 points above the screen bottom.
    iv_di = picture(nullptr, QStringLiteral("copyright"), QRect(w / 2 - 84, h - 90, 169, 10));
    scroll->addContentWidget(iv_di, QRectF(w / 2.0 - 84, h - 90, 169, 10));
}

void QSAboutViewController::leftDrawerButtonPress()
{
    popPage(this);
}

// --- Download -----------------------------------------------------------------------------

QSScanViewController::QSScanViewController() = default;

void QSScanViewController::viewDidLoad()
{
    setTitle(QStringLiteral("扫码下载"));
    infoBackground(this);
    TRKNavigationButtonItem::buttonItemCustomWithImageName(QStringLiteral("icon50_back"), this,
                                                           &QSScanViewController::leftDrawerButtonPress, 0);
    const int w = screenWidth();
    const int h = screenHeight();
    scrollView = new qh::ScrollView(this);
    scrollView->setGeometry(0, 0, w, h - 64);
    scrollView->show();
    // The picture fills the scroll view's frame and gets the download code painted on before it is
    // added.
    iv_image = picture(nullptr, QStringLiteral("qrcode1"), QRect(0, 0, w, h - 64));
    // Reads back the pixmap that picture set on the label.
    iv_image->setPixmap(withDownloadCode(iv_image->pixmap()));
    scrollView->addContentWidget(iv_image, QRectF(0, 0, w, h - 64));
    iv_di = picture(nullptr, QStringLiteral("copyright"), QRect(w / 2 - 84, h - 35, 169, 10));
    scrollView->addContentWidget(iv_di, QRectF(w / 2.0 - 84, h - 35, 169, 10));
    // The content height is h - 35 + 10 + 30 = h + 5, which reaches below the rights strip at h -
    // 35. On a 667-high screen that is 672 against a 603 frame, so the page scrolls.
    scrollView->setContentSize(QSizeF(w, h - 35 + 10 + 30));
}

void QSScanViewController::leftDrawerButtonPress()
{
    popPage(this);
}
