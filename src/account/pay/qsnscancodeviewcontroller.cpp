/*
 * Builds the scanner page. A camera preview label sits at the bottom, and a QSNScanCodeView
 * overlay above it draws a square scan window, grey masks and a sliding scan net; a
 * qh::QRCodeReader reads codes only inside that window. Each decoded text goes to captureResult,
 * which stops the reader and sends the text with the user's token to the content service.
 * routeForReply turns the reply into a Route, and route either shows a failure overlay or pushes
 * the check-in page or the scan-to-login page. Without a camera, a button lets a picture file be
 * decoded instead. QSNRightView is a small menu whose second entry pushes this page.
 */
#include "account/pay/qsnscancodeviewcontroller.h"

#include "account/pay/qsnscancheckinviewcontroller.h"
#include "account/pay/qsnscanloginviewcontroller.h"

#include "core/appuserinformation.h"
#include "core/qsndefaultresult.h"
#include "core/qsnreplyenvelope.h"
#include "platform/widgets/filedialog.h"
#include "platform/base/appconfig.h"
#include "platform/base/logging.h"
#include "platform/kits/qrcodereader.h"
#include "platform/views/navigationstack.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/label.h"
#include "platform/widgets/progresshud.h"
#include "shell/qsnavigationcontroller.h"
#include "shell/qsntabbarcontroller.h"
#include "platform/views/pictures.h"

#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVariantAnimation>

#include <limits>

// --- QSNScanCodeView ---------------------------------------------------------

QSNScanCodeView::QSNScanCodeView(const QRect &frame, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame);
    setAttribute(Qt::WA_TranslucentBackground);
    __configuseView();
}

// The square's side is half the screen width plus 30. It is centred horizontally and raised half a
// side above vertical centre. For 375 x 667 the side is 217.5, x is 78.75 and y is (667 - 217.5) /
// 2 - 108.75 = 116, before toRect rounds these to integers.
QRect QSNScanCodeView::scanWindowFrame(const QSizeF &screen)
{
    const qreal side = screen.width() / 2 + 30;
    const qreal x = (screen.width() - side) / 2;
    const qreal y = (screen.height() - side) / 2 - side / 2;
    return QRectF(x, y, side, side).toRect();
}

void QSNScanCodeView::__configuseView()
{
    setupScanWindowView();
}

void QSNScanCodeView::setupScanWindowView()
{
    // The window label must exist before setOverView runs, because setOverView cuts the masks from
    // its geometry.
    m_scanWindow = new qh::Label(this);
    m_scanWindow->setGeometry(scanWindowFrame(qh::ScreenMetrics::size()));
    m_scanWindow->setPixmap(qh::Pictures::pixmap(QStringLiteral("scanscanBg.png")));
    m_scanWindow->setScaledContents(true);
    setOverView();
    // The net is a child of the window, so any part of it that slides outside the window is
    // clipped.
    _scanNetImageView = new qh::Label(m_scanWindow);
    _scanNetImageView->setPixmap(qh::Pictures::pixmap(QStringLiteral("scan_net")));
    _scanNetImageView->setScaledContents(true);
    _scanNetImageView->setGeometry(m_scanWindow->rect());
    // Keeps the window above the masks, which creatView lowers to the bottom of this view.
    m_scanWindow->raise();
}

void QSNScanCodeView::setOverView()
{
    // The four masks and the window tile the whole view. For a 375 x 667 view and window
    // (79,116,218,218): the top mask is 375x116, the left one 79x218, the bottom one starts at y
    // 334 with height 333, and the right one starts at x 297 with width 78.
    const QRect w = m_scanWindow->geometry();
    const int wo = width();
    const int ho = height();
    const QList<QRect> frames{QRect(0, 0, wo, w.y()), QRect(0, w.y(), w.x(), w.height()),
                              QRect(0, w.y() + w.height(), wo, ho - w.y() - w.height()),
                              QRect(w.x() + w.width(), w.y(), wo - w.x() - w.width(), w.height())};
    // The first call creates the masks in the order of frames. Later calls reuse them, so mask i
    // always takes frame i.
    if (m_masks.isEmpty()) {
        for (const QRect &frame : frames)
            creatView(frame);
        return;
    }
    for (int i = 0; i < m_masks.size() && i < frames.size(); ++i)
        m_masks.at(i)->setGeometry(frames.at(i));
}

void QSNScanCodeView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The page's final size arrives after it was built: the masks follow.
    if (m_scanWindow)
        setOverView();
}

void QSNScanCodeView::creatView(const QRect &rect)
{
    auto *mask = new QWidget(this);
    mask->setGeometry(rect);
    // Grey at alpha 128 dims the preview outside the window. Being transparent for mouse events,
    // the masks let presses reach the widgets under them.
    mask->setAutoFillBackground(true);
    QPalette palette = mask->palette();
    palette.setColor(QPalette::Window, QColor(128, 128, 128, 128));
    mask->setPalette(palette);
    mask->setAttribute(Qt::WA_TransparentForMouseEvents);
    mask->lower();
    m_masks.append(mask);
}

void QSNScanCodeView::resumeAnimation()
{
    if (m_animation) {
        // Asked on every appearance and after every scan, whatever state the
        // line is in: only a paused one resumes, a stopped one starts again.
        if (m_animation->state() == QAbstractAnimation::Paused)
            m_animation->setPaused(false);
        else if (m_animation->state() == QAbstractAnimation::Stopped)
            m_animation->start();
        return;
    }
    // On the first call the net is placed just above the window (y = -h). An endless 1000 ms
    // animation then adds 0 to the window height, so the net slides from hidden to exactly
    // covering the window, then starts again. h is the net's height captured once here, which
    // setupScanWindowView made equal to the window's.
    const int h = _scanNetImageView->height();
    _scanNetImageView->setGeometry(0, -h, m_scanWindow->width(), h);
    m_animation = new QVariantAnimation(this);
    m_animation->setObjectName(QStringLiteral("translationAnimation"));
    m_animation->setStartValue(0);
    m_animation->setEndValue(m_scanWindow->height());
    m_animation->setDuration(1000);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this, h](const QVariant &value) { _scanNetImageView->move(0, -h + value.toInt()); });
    m_animation->start();
}

bool QSNScanCodeView::isAnimating() const
{
    // A paused animation counts as not animating.
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

// --- QSNRightView ------------------------------------------------------------

QSNRightView *QSNRightView::loadQSNRightView()
{
    // The QPointer turns null when the menu is destroyed, and then the next call builds a new one.
    // changeVC only hides and unparents the menu, so otherwise the same instance is handed out
    // again.
    static QPointer<QSNRightView> menu;
    if (!menu)
        menu = new QSNRightView(qh::ScreenMetrics::bounds().toRect());
    return menu;
}

QSNRightView::QSNRightView(const QRect &frame)
{
    setGeometry(frame);
    setAttribute(Qt::WA_TranslucentBackground);
    loadView();
}

void QSNRightView::loadView()
{
    const int w = width();
    auto *arrow = new qh::Label(this);
    // The arrow sits near the top right. The two entries are 130x50, stacked at y 74 and 124, and
    // end 10 px from the right edge.
    arrow->setGeometry(w - 34, 64, 18, 10);
    arrow->setPixmap(qh::Pictures::pixmap(QStringLiteral("code_arrow")));
    // Each entry is a flat, borderless button. Its icon swaps to the highlighted picture while
    // pressed and back to the normal one on release. The button itself is the connections'
    // context.
    const auto entry = [this](const QRect &frame, const QString &normal, const QString &highlighted) {
        auto *button = new QPushButton(this);
        button->setGeometry(frame);
        button->setFlat(true);
        button->setIconSize(frame.size());
        button->setIcon(qh::Pictures::pixmap(normal));
        button->setStyleSheet(QStringLiteral("border:none"));
        connect(button, &QPushButton::pressed, button,
                [button, highlighted] { button->setIcon(qh::Pictures::pixmap(highlighted)); });
        connect(button, &QPushButton::released, button, [button, normal] { button->setIcon(qh::Pictures::pixmap(normal)); });
        return button;
    };
    // The first entry only closes the menu. The second closes it and opens the scanner.
    connect(entry(QRect(w - 140, 74, 130, 50), QStringLiteral("code_nav1"), QStringLiteral("code_nav1_on")),
            &QPushButton::clicked, this, &QSNRightView::changeVC);
    connect(entry(QRect(w - 140, 124, 130, 50), QStringLiteral("code_nav2"), QStringLiteral("code_nav2_on")),
            &QPushButton::clicked, this, &QSNRightView::showSM);
}

void QSNRightView::mousePressEvent(QMouseEvent *event)
{
    // A tap outside the entries takes the menu away.
    QWidget::mousePressEvent(event);
    // Presses on the entries are taken by the buttons themselves, so only presses elsewhere in the
    // menu reach this handler.
    changeVC();
}

void QSNRightView::showSM()
{
    changeVC();
    // Pushes onto the selected tab's stack. When there is none, the menu is still closed and
    // nothing opens.
    if (QSNavigationController *stack = QSNTabBarController::shareTabBar()->selectedViewController())
        stack->pushViewController(new QSNScanCodeViewController, true);
}

void QSNRightView::changeVC()
{
    hide();
    // Dropping the parent detaches the menu from the view it was shown in and leaves a hidden
    // top-level widget for the next loadQSNRightView.
    setParent(nullptr);
}

void QSNRightView::showAR()
{
    changeVC();
}

// --- QSNScanCodeViewController -------------------------------------------------

QSNScanCodeViewController::QSNScanCodeViewController(QWidget *parent)
    : QSBaseViewController(parent)
{
    // Keeps the tab bar hidden while this page is pushed.
    setHidesBottomBarWhenPushed(true);
}

QSNScanCodeViewController::~QSNScanCodeViewController() = default;

void QSNScanCodeViewController::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
    setTitle(QStringLiteral("扫码"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    // Views come first, because __configuseCapture reads the scan window's geometry for the
    // reader's scan rect and puts the no-camera widgets on the overlay.
    __initViewAndData();
    __configuseCapture();
    _view->raise();
    _view->resumeAnimation();
}

void QSNScanCodeViewController::__initViewAndData()
{
    // The preview is created before the overlay, so the overlay stacks above it. Both fill the
    // page.
    m_preview = new qh::Label(this);
    m_preview->setGeometry(rect());
    m_preview->setAlignment(Qt::AlignCenter);
    _view = new QSNScanCodeView(rect(), this);
    _model = new QSNDefaultResult(this);
}

void QSNScanCodeViewController::__configuseCapture()
{
    _capture = new qh::QRCodeReader(this);
    _capture->setFocusMode(2);
    _capture->setRotation(90);
    _capture->setPreviewSize(rect().size());
    // The scan rect is in overlay coordinates, which equal page coordinates while the overlay
    // fills the page's rect.
    _capture->setScanRect(_view->scanWindow()->geometry());
    connect(_capture, &qh::QRCodeReader::result, this, &QSNScanCodeViewController::captureResult);
    // Each frame is scaled to cover the whole preview while keeping its aspect ratio; the overflow
    // is cropped.
    connect(_capture, &qh::QRCodeReader::frameChanged, m_preview, [this](const QImage &frame) {
        m_preview->setPixmap(QPixmap::fromImage(frame).scaled(m_preview->size(), Qt::KeepAspectRatioByExpanding,
                                                               Qt::SmoothTransformation));
    });
    const auto deniedAlert = [this] {
        qh::AlertView::show(QString(), QStringLiteral("您还未打开相机！请进入 设置-->隐私-->相机"),
                            QStringLiteral("知道了"), {}, {}, window());
    };
    // The alert is shown on every accessChanged signal, whatever the new value. It is also shown
    // once at setup when access is already Denied or Restricted.
    connect(_capture, &qh::QRCodeReader::accessChanged, this, deniedAlert);
    if (_capture->access() == qh::QRCodeReader::Access::Denied
        || _capture->access() == qh::QRCodeReader::Access::Restricted)
        deniedAlert();

    if (!_capture->hasCamera()) {
        // Said plainly, with the one way left to scan on this machine.
        const QRect window = _view->scanWindow()->geometry();
        m_noCamera = new qh::Label(QStringLiteral("没有找到可用的摄像头"), _view);
        m_noCamera->setAlignment(Qt::AlignCenter);
        m_noCamera->setStyleSheet(QStringLiteral("color:white;font-size:15px"));
        // The label sits 24 px below the window. The 190 px wide button sits 60 px below it,
        // centred. resizeEvent repeats these numbers.
        m_noCamera->setGeometry(0, window.bottom() + 24, width(), 24);
        m_pickButton = new QPushButton(QStringLiteral("识别图片中的二维码"), _view);
        m_pickButton->setStyleSheet(QStringLiteral(
            "QPushButton{color:white;font-size:15px;border:1px solid white;border-radius:18px;padding:0 16px}"
            "QPushButton:pressed{background:rgba(255,255,255,60)}"));
        m_pickButton->setGeometry((width() - 190) / 2, window.bottom() + 60, 190, 36);
        m_pickButton->setCursor(Qt::PointingHandCursor);
        connect(m_pickButton, &QPushButton::clicked, this, &QSNScanCodeViewController::pickImage);
    }
}

void QSNScanCodeViewController::resizeEvent(QResizeEvent *event)
{
    QSBaseViewController::resizeEvent(event);
    // Each widget is checked because a resize can arrive before viewDidLoad has built them.
    if (m_preview)
        m_preview->setGeometry(rect());
    if (_view)
        _view->setGeometry(rect());
    if (_capture)
        _capture->setPreviewSize(rect().size());
    // m_pickButton is created together with m_noCamera, so checking one covers both.
    if (m_noCamera) {
        const QRect window = _view->scanWindow()->geometry();
        m_noCamera->setGeometry(0, window.bottom() + 24, width(), 24);
        m_pickButton->setGeometry((width() - 190) / 2, window.bottom() + 60, 190, 36);
    }
}

void QSNScanCodeViewController::viewWillAppear(bool animated)
{
    QSBaseViewController::viewWillAppear(animated);
    // There is no reader until viewDidLoad has run.
    if (!_capture)
        return;
    // Forgetting the last text means the same code scanned again after coming back is sent again
    // rather than dropped as a duplicate.
    _scanResult = QStringLiteral("");
    _capture->start();
    _view->resumeAnimation();
}

void QSNScanCodeViewController::viewWillDisappear(bool animated)
{
    QSBaseViewController::viewWillDisappear(animated);
    if (_view)
        _view->resumeAnimation();
    if (_capture)
        _capture->stop();
}

void QSNScanCodeViewController::pickImage()
{
    const QString path = qh::FileDialog::getOpenFileName(this, QStringLiteral("选择二维码图片"),
                                                         QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.gif)"));
    // An empty path means the dialog was cancelled, and nothing is shown.
    if (path.isEmpty())
        return;
    if (scanImageFile(path).isEmpty())
        qh::ProgressHud::showError(QStringLiteral("未识别到二维码"), window());
}

QString QSNScanCodeViewController::scanImageFile(const QString &path)
{
    QImageReader reader(path);
    // Applies the orientation stored in the file, so a rotated photo is decoded upright.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    // An unreadable file or a missing reader gives an empty string, the same as finding no code.
    if (image.isNull() || !_capture)
        return {};
    if (!_capture->isRunning())
        _capture->start();
    return _capture->feedImage(image);
}

void QSNScanCodeViewController::captureResult(const QString &text)
{
    _view->resumeAnimation();
    // The reader stays stopped while the request runs, until viewWillAppear starts it again.
    _capture->stop();
    // The code may be a one-time login code: only its size is logged.
    qCInfo(lcUi, "scanned a code of %d characters", int(text.size()));
    // The same text as the previous read sends no request. _scanResult is updated either way, and
    // only viewWillAppear empties it.
    if (text != _scanResult) {
        qh::ProgressHud::show(QStringLiteral("数据处理···"), window());
        QVariantMap parameters;
        parameters.insert(QStringLiteral("qrdata"), text);
        parameters.insert(QStringLiteral("token"), AppUserInformation::shareUserInformation()->GetToken());
        // The QPointer lets both callbacks see whether the page was destroyed before the reply
        // came.
        QPointer<QSNScanCodeViewController> self(this);
        _model->GET(
            qh::AppConfig::instance().contentUrl(QStringLiteral("QR&a=scan")), parameters,
            [self](const QVariant &parsed) {
                if (self)
                    self->route(parsed.toMap());
            },
            [self](const QString &message) {
                qCInfo(lcUi, "error %s", qPrintable(message));
                // The overlay is modal: it must not outlive the request.
                if (self)
                    qh::ProgressHud::showError(message, self->window());
            });
    }
    _scanResult = text;
}

namespace {

// An invalid or null value gives false, as does an empty map, list or string. Any other type gives
// true, even the number 0 or false.
bool hasElements(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return false;
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
        return !value.toMap().isEmpty();
    case QMetaType::QVariantList:
        return !value.toList().isEmpty();
    case QMetaType::QString:
        return !value.toString().isEmpty();
    default:
        return true;
    }
}

bool isWebAddress(const QString &text)
{
    const QUrl url(text);
    return url.isValid() && !url.host().isEmpty()
           && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

} // namespace

QSNScanCodeViewController::Route QSNScanCodeViewController::routeForReply(const QVariantMap &reply)
{
    Route route;
    const QVariant data = reply.value(QStringLiteral("data"));
    // errmsg counts when the key is there with a non-null value, even if that value is an empty
    // string.
    const bool hasErrmsg = reply.contains(QStringLiteral("errmsg")) && !reply.value(QStringLiteral("errmsg")).isNull();
    route.errmsg = reply.value(QStringLiteral("errmsg")).toString();
    // Without usable data, the reply is a check-in failure when it has an errmsg and leads nowhere
    // otherwise.
    if (!hasElements(data)) {
        route.kind = hasErrmsg ? Route::CheckinFailure : Route::Nothing;
        return route;
    }
    // code is checked only when data has elements, so {"code":1} with no data takes the path
    // above.
    if (QSNReplyEnvelope::integerValue(reply.value(QStringLiteral("code"))) != 0) {
        route.kind = Route::Error;
        // Cleared so that route falls back to the scanner's own failure text.
        route.errmsg.clear();
        return route;
    }
    const QVariantMap fields = data.toMap();
    const auto present = [&](const char *key) {
        return fields.contains(QLatin1String(key)) && !fields.value(QLatin1String(key)).isNull();
    };
    // Without a type the kind stays Nothing but errmsg is kept, so route shows the service's text
    // if there is one.
    if (!present("type"))
        return route;
    route.type = fields.value(QStringLiteral("type")).toString();
    // An "act" without url becomes Checkin only with both errmsg and tpl. For example,
    // {"errmsg":"ok","data":{"type":"act","tpl":"t1"}} gives Checkin with tpl "t1"; anything else
    // leads nowhere.
    if (!present("url") && route.type == QLatin1String("act")) {
        if (hasErrmsg && present("tpl")) {
            route.kind = Route::Checkin;
            route.tpl = fields.value(QStringLiteral("tpl")).toString();
        }
        return route;
    }
    // For any other type a missing url reads as an empty string, which fails the check below.
    route.url = fields.value(QStringLiteral("url")).toString();
    if (!isWebAddress(route.url)) {
        // Only web pages are opened from a code; anything else could start
        // what the scanned text names.
        route.kind = Route::Error;
        route.errmsg = QStringLiteral("无法打开该二维码");
        return route;
    }
    route.kind = Route::Login;
    // The three flags are read as integers and passed unchanged to the login page.
    route.menushare = QSNReplyEnvelope::integerValue(fields.value(QStringLiteral("menushare")));
    route.jsbridge = QSNReplyEnvelope::integerValue(fields.value(QStringLiteral("jsbridge")));
    route.nativepay = QSNReplyEnvelope::integerValue(fields.value(QStringLiteral("nativepay")));
    return route;
}

void QSNScanCodeViewController::route(const QVariantMap &reply)
{
    const Route route = routeForReply(reply);
    qh::NavigationStack *stack = navigationStack();
    // A reply that leads nowhere still ends the modal overlay, with the
    // service's word or, without one, the scanner's own failure text.
    const QString failure = route.errmsg.trimmed().isEmpty() ? QStringLiteral("扫码失败，请重新扫码二维码")
                                                             : route.errmsg;
    switch (route.kind) {
    case Route::Nothing:
        qh::ProgressHud::showError(failure, window());
        return;
    case Route::CheckinFailure: {
        auto *page = new QSNScanCheckinViewController;
        page->setErrmsg(route.errmsg);
        // A pushed page belongs to the stack. When there is no stack to take it, the page is
        // deleted here.
        if (stack)
            stack->pushPage(page, true);
        else
            delete page;
        return;
    }
    case Route::Error:
        qh::ProgressHud::showError(failure, window());
        return;
    case Route::Checkin:
    case Route::Login:
        break;
    }
    // The successful paths end the overlay without text before anything is pushed.
    qh::ProgressHud::dismiss(window());
    QPointer<QSNScanCodeViewController> self(this);
    // The code text is copied now, so the deferred call needs nothing else from the page.
    const QString codeData = _scanResult;
    // The push waits for the next turn of the event loop. With this page as context, the call is
    // dropped if the page is destroyed first, and the stack is looked up again when it runs.
    QTimer::singleShot(0, this, [self, route, codeData] {
        qh::NavigationStack *stack = self ? self->navigationStack() : nullptr;
        if (!stack)
            return;
        if (route.kind == Route::Checkin) {
            auto *page = new QSNScanCheckinViewController;
            page->setTpl(route.tpl);
            page->setErrmsg(route.errmsg);
            stack->pushPage(page, true);
            return;
        }
        auto *page = new QSNScanLoginViewController;
        page->setUrl(route.url);
        page->setType(route.type);
        page->setMenushare(route.menushare);
        page->setCodeData(codeData);
        page->setJsbridge(route.jsbridge);
        page->setNativepay(route.nativepay);
        stack->pushPage(page, true);
    });
}
