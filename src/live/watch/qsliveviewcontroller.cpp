/*
 * Shows one broadcast as a web page filling the controller, with close and share buttons floating
 * in its top-right corner. viewDidLoad builds the web view and both buttons and loads m_url when
 * it is set, and each resize lays them out again. Close steps back through the page's own history
 * before it dismisses the page. Share asks for a platform in an alert, reads the address shown now
 * by script, loads the share icon, then posts with the record's title and text.
 */
#include "live/watch/qsliveviewcontroller.h"

#include "platform/views/pictures.h"
#include "live/livesharing.h"

#include "platform/kits/phoneapplication.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/imageview.h"
#include "platform/widgets/progresshud.h"
#include "platform/widgets/webview.h"
#include "pageparts/share/qsnshare.h"
#include "ui/rowkit.h"

#include <QIcon>
#include <QPushButton>

namespace {
// Builds a borderless, transparent 30x30 icon button on `parent`; NoFocus keeps a tap from taking
// keyboard focus.
QPushButton *floatingButton(const QString &imageName, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setIcon(QIcon(QPixmap::fromImage(qh::Pictures::image(imageName))));
    button->setIconSize(QSize(30, 30));
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton{border:0;background:transparent;}"));
    return button;
}
} // namespace

QSLiveViewController::QSLiveViewController(QWidget *parent)
    : QSBaseViewController(parent)
{
}

QSLiveViewController::~QSLiveViewController()
{
    // Clears the delegate so the web view makes no call back into a controller being destroyed;
    // the QPointer is null if the web view is already gone.
    if (m_qsWebView)
        m_qsWebView->setDelegate(nullptr);
}

void QSLiveViewController::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
    // Without a result the page keeps the base controller's title.
    if (m_result)
        setTitle(m_result->title);
    // The size here is only a start: layoutButtons sets the web view to the full rect on every
    // resize.
    m_qsWebView = new QSNWebView(rect(), this);
    m_qsWebView->setDelegate(this);
    m_qsWebView->setIsSetPayCookie(true);
    m_qsWebView->setIsUseJS(true);
    m_qsWebView->show();

    m_backBtn = floatingButton(QStringLiteral("icon50_close_white"), this);
    connect(m_backBtn, &QPushButton::clicked, this, &QSLiveViewController::clickBack);
    m_shareBtn = floatingButton(QStringLiteral("icon50_share_white"), this);
    connect(m_shareBtn, &QPushButton::clicked, this, &QSLiveViewController::_showShare);
    // The buttons are placed before any load, so they show over the page from the start.
    layoutButtons();

    m_qsWebView->addProgressView();
    m_qsWebView->showWebBackButton();
    // An empty address loads nothing; the page stays blank with only its buttons.
    if (!m_url.toString().isEmpty())
        m_qsWebView->loadURLString(m_url.toString());
}

void QSLiveViewController::resizeEvent(QResizeEvent *event)
{
    QSBaseViewController::resizeEvent(event);
    layoutButtons();
}

void QSLiveViewController::layoutButtons()
{
    // Before viewDidLoad has built the web view the buttons do not exist either, so an early
    // resize lays out nothing.
    if (!m_qsWebView)
        return;
    m_qsWebView->setGeometry(rect());
    const int w = width();
    // Both sit 16 from the top and 46 apart per button; for a width of 375 the back button is at x
    // 329 and share at 283.
    m_backBtn->setGeometry(w - 46, 16, 30, 30);
    m_shareBtn->setGeometry(w - 92, 16, 30, 30);
    // Raised so they stay above the web view, which was shown before them.
    m_backBtn->raise();
    m_shareBtn->raise();
}

void QSLiveViewController::viewWillAppear(bool animated)
{
    QSBaseViewController::viewWillAppear(animated);
    // The status bar stays hidden only while this page is up; viewWillDisappear shows it again.
    qh::PhoneApplication::sharedApplication()->setStatusBarHidden(true);
}

void QSLiveViewController::viewWillDisappear(bool animated)
{
    QSBaseViewController::viewWillDisappear(animated);
    qh::PhoneApplication::sharedApplication()->setStatusBarHidden(false);
    if (m_qsWebView)
        m_qsWebView->removeProgressView();
}

void QSLiveViewController::clickBack()
{
    // Inside the broadcast page, close first goes back one step; only with no history left does it
    // close the web view and dismiss.
    if (m_qsWebView && m_qsWebView->webView() && m_qsWebView->webView()->canGoBack()) {
        m_qsWebView->webView()->goBack();
        return;
    }
    if (m_qsWebView) {
        m_qsWebView->closeWebView();
        m_qsWebView->removeProgressView();
    }
    dismissPage(true);
}

void QSLiveViewController::_showShare()
{
    auto *alert = new qh::AlertView(QStringLiteral("分享到"), QString(), QStringLiteral("取消"),
                                    LiveSharing::buttonTitles());
    // The handler does nothing if the controller is gone before the alert is answered.
    QPointer<QSLiveViewController> self(this);
    alert->setHandler([self](int index) {
        if (self)
            self->alertViewClickedButtonAtIndex(index);
    });
    alert->show(window());
}

void QSLiveViewController::alertViewClickedButtonAtIndex(int index)
{
    const QString platform = LiveSharing::platformForIndex(index);
    // An index with no platform, such as cancel, shares nothing; so does a missing record or web
    // view.
    if (platform.isEmpty() || !m_result || !m_qsWebView || !m_qsWebView->webView())
        return;
    QPointer<QSLiveViewController> self(this);
    const QSNLiveListResultPtr record = m_result;
    // The page shown now, which may differ from the list's address after
    // navigation inside the broadcast page.
    m_qsWebView->webView()->evaluateScript(QStringLiteral("location.href"), [self, record, platform](const QVariant &href) {
        const QString link = href.toString();
        qh::ProgressHud::show(QStringLiteral("login"));
        // An empty share text falls back to kDefaultShareText.
        const QString text = record->sharetxt.isEmpty() ? QSLiveViewController::kDefaultShareText : record->sharetxt;
        // The fallback title is written into the record itself, so it stays set for later shares
        // of the same record.
        if (record->title.isEmpty())
            record->title = QStringLiteral("青禾自媒体");
        // The picture view lives until the load has ended, whatever the page does.
        auto *imageView = new qh::ImageView;
        // The callback runs once the icon load has ended and posts with whatever image the view
        // then holds, the placeholder included.
        imageView->setImageUrl(QUrl(record->shareicon), qh::Pictures::image(QStringLiteral("icon140_velto")),
                               [imageView, record, text, link, platform](const qh::ImageResult &) {
                                   // The share's own answer (on a desktop, why it cannot be
                                   // done here) replaces the spinner and stays its time.
                                   qh::ProgressHud::dismiss();
                                   QSNShare::POSTSNSWithTitle(record->title, text, imageView->image(), link, platform);
                                   imageView->deleteLater();
                               });
    });
}
