/*
 * Runs the launch advert page. Loading its view starts a one-second wait timer and the advert
 * request. A reply with no advert closes the page at once; otherwise the page switches to Showing,
 * starts a one-second display countdown and loads the picture for this screen. The wait timeout,
 * the countdown, a ring tap, Esc or Return and an advert tap all close the page through runClose,
 * which marks it Closed, counts the close and runs the close block. The page is one shared
 * instance behind a guarded pointer, so a deleted page is rebuilt on the next initAdvertise.
 */
#include "qsnadvertiseviewcontroller.h"

#include "qsnadvertisemodel.h"
#include "qsnadvertiseview.h"
#include "qsnarticleopener.h"
#include "platform/views/gestures.h"
#include "timerview.h"

#include "platform/base/appconfig.h"
#include "platform/base/clock.h"
#include "platform/base/logging.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/imageview.h"

#include <QKeyEvent>

namespace {
// A function-local static, built on first use. QPointer reads null once the page is deleted, which
// makes initAdvertise build a new page.
QPointer<QSNAdvertiseViewController> &sharedController()
{
    static QPointer<QSNAdvertiseViewController> page;
    return page;
}
// How long the page waits for the advert reply, in seconds.
constexpr double kReplyWait = 4;
} // namespace

QSNAdvertiseViewController *QSNAdvertiseViewController::initAdvertise()
{
    QPointer<QSNAdvertiseViewController> &page = sharedController();
    if (!page)
        page = new QSNAdvertiseViewController;
    return page;
}

void QSNAdvertiseViewController::releaseShared()
{
    // This only drops the reference; the page itself is not deleted here.
    sharedController().clear();
}

QSNAdvertiseViewController::QSNAdvertiseViewController()
{
    // The one page of the run outlives its time as the window's root.
    setKeepAlive(true);
}

QSNAdvertiseViewController::~QSNAdvertiseViewController() = default;

void QSNAdvertiseViewController::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
    _configuseView();
}

void QSNAdvertiseViewController::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool skipKey = key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter;
    // Any modifier other than the keypad flag sends the key to the base class, so Shift+Return
    // still reaches it. The keypad flag is masked out so that numeric-pad Enter counts as a skip
    // key.
    if (!skipKey || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QSBaseViewController::keyPressEvent(event);
        return;
    }
    // Only once the ring shows, and never for a key held down: a tap at a
    // time, as on the ring.
    if (m_state == State::Showing && !event->isAutoRepeat())
        _closeAdvertise();
    // The key is accepted even when nothing happens, so a skip key pressed while waiting or after
    // closing does not travel on to the parent.
    event->accept();
}

void QSNAdvertiseViewController::_configuseView()
{
    // Counts down in whole seconds: with kReplyWait 4 and a one-second tick, the fourth tick
    // reaches 0 and closes the page unless a reply has stopped the timer.
    _timeout = kReplyWait;
    _outTimer = new qh::Timer(this);
    _outTimer->setInterval(1000);
    connect(_outTimer, &qh::Timer::timeout, this, &QSNAdvertiseViewController::_advertiseTimeout);
    _outTimer->start();

    _advertiseModel = new QSNAdvertiseModel(this);

    _advertiseView = new QSNAdvertiseView(qh::ScreenMetrics::bounds(), view());
    _advertiseView->show();

    _requestNetworking(0);

    // Taps count from the start; before an advert is known they do nothing.
    qh::TapGesture::attach(_advertiseView->advertiseImageView(), [this] { _clickAdvertise(); });
}

void QSNAdvertiseViewController::_requestNetworking(qint64)
{
    QPointer<QSNAdvertiseViewController> self(this);
    // The argument is unused. The guarded pointer turns a reply that arrives after the page is
    // gone into a no-op.
    _advertiseModel->GET(
        qh::AppConfig::instance().contentUrl(QStringLiteral("Adv&a=startup")), {},
        [self](const QVariant &reply) {
            if (!self)
                return;
            // Stopping the wait first means a slow advert picture can no longer set off the
            // timeout close.
            self->_outTimer->stop();
            self->_advertiseModel->setData(reply);
            if (self->_advertiseModel->ads.isEmpty()) {
                // Nothing to show, and the wait has stopped: leave at once
                // rather than stay on the launch picture for good.
                qCInfo(lcApp) << "launch advert: the reply holds no advert";
                self->runClose();
                return;
            }
            self->_setAdImage();
        },
        [self](const QString &message) {
            if (!self)
                return;
            // The wait timer keeps running here, so after a failure the page still closes once the
            // wait runs out.
            qCInfo(lcApp) << "launch advert request failed:" << message;
            if (self->m_failureAdvertiseBlock)
                self->m_failureAdvertiseBlock();
        });
}

void QSNAdvertiseViewController::_advertiseTimeout()
{
    _timeout -= 1;
    if (_timeout <= 0) {
        _outTimer->stop();
        runClose();
    }
}

void QSNAdvertiseViewController::_setAdImage()
{
    const QSharedPointer<QSNAdvertiseResult> advert = _advertiseModel->ads.first();
    m_state = State::Showing;
    // The display time in seconds, which _closeAdvertise lowers by one per tick. With show_time 3,
    // the third tick closes the page.
    _adTimeInterval = double(advert->show_time);

    _adTimer = new qh::Timer(this);
    _adTimer->setInterval(1000);
    // The ring tap and the skip keys share this handler, so each of them takes one second off the
    // countdown rather than closing at once.
    connect(_adTimer, &qh::Timer::timeout, this, &QSNAdvertiseViewController::_closeAdvertise);
    _adTimer->start();

    _advertiseView->addTimerViewWithTimesInterval(advert->show_time);
    if (timerView *ring = _advertiseView->adTimerView())
        qh::TapGesture::attach(ring, [self = QPointer<QSNAdvertiseViewController>(this)] {
            if (self)
                self->_closeAdvertise();
        });

    // The field name is read as a Qt property of the advert record; a name the record lacks gives
    // an empty URL.
    const QUrl url = advert->property(selectImageOfScreen().toLatin1().constData()).toUrl();
    QPointer<QSNAdvertiseViewController> self(this);
    _advertiseView->advertiseImageView()->setImageUrl(url, {}, [self](const qh::ImageResult &result) {
        if (!result.ok())
            qCInfo(lcApp) << "launch advert picture not shown:" << result.error;
        // The finish block runs whether or not the picture loaded.
        if (self && self->m_finishAdvertiseBlock)
            self->m_finishAdvertiseBlock();
    });
}

void QSNAdvertiseViewController::_closeAdvertise()
{
    _adTimeInterval -= 1;
    if (_adTimeInterval <= 0) {
        if (_adTimer)
            _adTimer->stop();
        runClose();
    }
}

void QSNAdvertiseViewController::_clickAdvertise()
{
    if (!_advertiseModel || _advertiseModel->ads.isEmpty())
        return;
    const QSharedPointer<QSNAdvertiseResult> advert = _advertiseModel->ads.first();
    const QUrl link = advert->link;
    const QString docid = advert->docid;
    if (link.toString().isEmpty() && docid.isEmpty())
        return;
    // Zeroing the time makes the next _closeAdvertise close at once, because 0 − 1 ≤ 0.
    _adTimeInterval = 0;
    // Closing first makes the tab bar the root, so the pages below open on it.
    _closeAdvertise();
    // An advert with both an id and a link opens both pages: the article first, then the web page
    // on top of it.
    if (!docid.isEmpty())
        QSNArticleOpener::pushArticle(QSNArticleOpener::topNavigationStack(), docid);
    if (!link.toString().isEmpty())
        QSNArticleOpener::pushAdvertPage(QSNArticleOpener::topNavigationStack(), link, advert.data());
}

QString QSNAdvertiseViewController::selectImageOfScreen()
{
    return selectImageOfScreen(qh::ScreenMetrics::height());
}

QString QSNAdvertiseViewController::selectImageOfScreen(qreal height)
{
    // The bounds are inclusive: 480 gives simgurl, 481 to 1334 gives mimgurl, and 1335 and above
    // gives imgurl.
    if (height <= 480)
        return QStringLiteral("simgurl");
    if (height <= 1334)
        return QStringLiteral("mimgurl");
    return QStringLiteral("imgurl");
}

void QSNAdvertiseViewController::runClose()
{
    // The state is set before the block runs, so the block already sees the page as Closed and the
    // skip keys stop acting.
    m_state = State::Closed;
    ++m_closeCount;
    if (m_closeAdvertiseBlock)
        m_closeAdvertiseBlock();
}
