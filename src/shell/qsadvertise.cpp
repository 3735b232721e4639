/*
 * Runs the stand-alone launch advert page as one shared instance that is kept alive. Loading the
 * view starts a one-second countdown for the picture and builds the launch picture, the advert
 * picture over it and a skip ring. showADWith asks the model for the picture; when it arrives, the
 * countdown stops and a second one-second timer spends the model's showTime. A failed request, an
 * expired wait and the skip ring each call the close block. So does a tap on the picture, but only
 * when the advert has a link or an article id.
 */
#include "qsadvertise.h"

#include "qsadvertisemodel.h"
#include "qsnadvertiseview.h"
#include "qsnarticleopener.h"
#include "platform/views/pictures.h"
#include "platform/views/gestures.h"
#include "timerview.h"

#include "platform/base/clock.h"
#include "platform/views/appwindow.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/imageview.h"

#include <QTimer>

namespace {
// A guarded pointer, so a destroyed page is noticed and the next initAdvLast makes a new one.
QPointer<QSAdvertise> &sharedPage()
{
    static QPointer<QSAdvertise> page;
    return page;
}
// How long the page waits for the picture, in seconds.
constexpr double kPictureWait = 3;
} // namespace

QSAdvertise *QSAdvertise::initAdvLast()
{
    QPointer<QSAdvertise> &page = sharedPage();
    if (!page)
        page = new QSAdvertise;
    return page;
}

void QSAdvertise::releaseShared()
{
    // Only the pointer is cleared; the page itself is not deleted here.
    sharedPage().clear();
}

QSAdvertise::QSAdvertise()
{
    setKeepAlive(true);
}

QSAdvertise::~QSAdvertise()
{
    // The window is made without a parent, so it is deleted here; a null guarded pointer makes
    // this a no-op.
    delete _window.data();
}

void QSAdvertise::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
    __configuse();
}

void QSAdvertise::__configuse()
{
    // With kPictureWait at 3 and one tick per second, timesout closes the page on the third tick
    // unless a picture arrives first.
    _timesout = kPictureWait;
    _timerout = new qh::Timer(this);
    _timerout->setInterval(1000);
    connect(_timerout, &qh::Timer::timeout, this, &QSAdvertise::timesout);
    _timerout->start();

    view()->setGeometry(qh::ScreenMetrics::bounds().toRect());
    view()->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    view()->setProperty("tag", kViewTag);

    // Nests the views: the background goes in the page's view, the advert picture in the
    // background, and the skip ring in the advert picture. Each getter creates its view on first
    // use.
    adBgImageView()->setParent(view());
    adBgImageView()->show();
    adImageView()->setParent(adBgImageView());
    adImageView()->show();
    // The tap on the picture is what the page's tap recogniser does.
    _tapGestureRecognizer = qh::TapGesture::attach(adImageView(), [this] { openADLink(); });
    skipBtn()->setParent(adImageView());
    skipBtn()->move(int(qh::ScreenMetrics::width() - 50), 28);
    // A ring that has already finished stays hidden.
    if (!skipBtn()->isFinished())
        skipBtn()->show();
}

qh::ImageView *QSAdvertise::adBgImageView()
{
    if (!_adBgImageView) {
        _adBgImageView = new qh::ImageView;
        _adBgImageView->setGeometry(qh::ScreenMetrics::bounds().toRect());
        _adBgImageView->setBackgroundColor(Qt::white);
        _adBgImageView->setImage(qh::Pictures::image(getImage()));
    }
    return _adBgImageView;
}

qh::ImageView *QSAdvertise::adImageView()
{
    if (!_adImageView) {
        _adImageView = new qh::ImageView;
        // The advert covers the top 83% of the screen, and the launch picture in the background
        // shows below it.
        _adImageView->setGeometry(0, 0, int(qh::ScreenMetrics::width()), int(qh::ScreenMetrics::height() * 0.83));
        _adImageView->setBackgroundColor(Qt::white);
    }
    return _adImageView;
}

timerView *QSAdvertise::skipBtn()
{
    if (!_timerView) {
        // The ring runs for 3 seconds, whatever the advert's display time.
        _timerView = timerView::loadTimerView(QRectF(qh::ScreenMetrics::width() - 50, 28, 30, 30), kPictureWait);
        QPointer<QSAdvertise> self(this);
        // The gesture can outlive the page, so the guarded pointer is checked before skipping.
        qh::TapGesture::attach(_timerView, [self] {
            if (self)
                self->tiaoguo();
        });
    }
    return _timerView;
}

qh::AppWindow *QSAdvertise::window()
{
    if (!_window) {
        _window = new qh::AppWindow;
        _window->makeKeyAndVisible();
    }
    return _window;
}

QString QSAdvertise::getImage()
{
    return QSNAdvertiseView::_getBackgroundImage();
}

bool QSAdvertise::isDisplayTicking() const
{
    // True once the display timer has been created and while it is still running.
    return _timer && _timer->isActive();
}

void QSAdvertise::showADWith(Block closeAdvertise)
{
    m_closeAdvertise = std::move(closeAdvertise);
    QPointer<QSAdvertise> self(this);
    QSAdvertiseModel::shareManager()->image(
        [self](const QImage &picture) {
            if (!self)
                return;
            // Zeroing the wait and stopping its timer keeps timesout from closing the page once
            // the picture has come.
            self->_timesout = 0;
            if (self->_timerout)
                self->_timerout->stop();
            // The view work waits for the event loop, after the model's callback has returned. The
            // display timer then ticks into clearAds once a second.
            QTimer::singleShot(0, self, [self, picture] {
                if (!self)
                    return;
                if (!self->skipBtn()->isFinished())
                    self->skipBtn()->show();
                self->adImageView()->setImage(picture);
                self->_timer = new qh::Timer(self);
                self->_timer->setInterval(1000);
                connect(self->_timer, &qh::Timer::timeout, self, &QSAdvertise::clearAds);
                self->_timer->start();
            });
        },
        [self] {
            if (!self)
                return;
            if (self->m_closeAdvertise)
                self->m_closeAdvertise();
            self->skipBtn()->hide();
            self->tiaoguo();
        });
}

void QSAdvertise::timesout()
{
    // Counts whole seconds down from kPictureWait (3, 2, 1, 0), and only the tick that lands
    // exactly on 0 closes the page.
    _timesout -= 1;
    if (_timesout != 0)
        return;
    if (m_closeAdvertise)
        m_closeAdvertise();
    skipBtn()->hide();
    tiaoguo();
}

void QSAdvertise::clearAds()
{
    QSAdvertiseModel *model = QSAdvertiseModel::shareManager();
    // showTime lives on the shared model, so each tick spends the advert's display time there. For
    // example, a showTime of 3 goes 2, 1, 0 and closes on the third tick.
    model->showTime -= 1;
    if (model->showTime > 0)
        return;
    if (m_closeAdvertise) {
        m_closeAdvertise();
        _timer->stop();
    }
}

void QSAdvertise::tiaoguo()
{
    // Hides the ring first; the close block, if there is one, then takes the page away.
    skipBtn()->hide();
    if (m_closeAdvertise)
        m_closeAdvertise();
}

void QSAdvertise::openADLink()
{
    const QSAdvertiseModel *model = QSAdvertiseModel::shareManager();
    const QString link = model->openLink;
    const QString docid = model->docid;
    // With neither a link nor an article id, the tap does nothing and the advert stays on screen.
    if (link.isEmpty() && docid.isEmpty())
        return;
    tiaoguo();
    qh::NavigationStack *stack = QSNArticleOpener::selectedTabStack();
    if (docid.isEmpty()) {
        // The article page cannot load without an id: a bare link opens as
        // the advertisement web page instead.
        QSNArticleOpener::pushAdvertPage(stack, QUrl(link), nullptr);
        return;
    }
    // With an id the article page opens, and it gets the link as a URL only when there is a link.
    QSNArticleOpener::pushArticle(stack, docid, link.isEmpty() ? QUrl() : QUrl(link));
}
