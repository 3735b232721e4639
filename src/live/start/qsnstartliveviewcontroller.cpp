#include "live/start/qsnstartliveviewcontroller.h"

#include "platform/views/pictures.h"
#include "live/livesharing.h"
#include "live/push/livepusher.h"
#include "live/start/leftbroadcasts.h"
#include "live/start/qsnstartliveview.h"

#include "core/appuserinformation.h"
#include "core/qsnchange.h"
#include "core/qsnreplyenvelope.h"
#include "core/qsnsessionrefusal.h"
#include "platform/base/appconfig.h"
#include "platform/base/logging.h"
#include "platform/kits/phoneapplication.h"
#include "platform/views/desktopkeys.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/imageview.h"
#include "platform/widgets/label.h"
#include "platform/widgets/progresshud.h"
#include "pageparts/share/qsnshare.h"
#include "shell/qsnappinitdata.h"
#include "ui/viewcategories.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>

namespace {
const QString kTagAction = QStringLiteral("LVB&a=tag");
using LeftBroadcasts::kCreateAction;
using LeftBroadcasts::sendStop;

// Stops the channel that an attempt the user left made after all: nobody
// will go on air on it, and it would stay listed as on air.
void stopLeftChannel(const QVariant &data, const QString &running)
{
    const QString channelid = data.toMap().value(QStringLiteral("channelid")).toString();
    if (channelid.isEmpty())
        return;
    qCInfo(lcApp).noquote() << "stopping the channel of a start the user left:" << channelid;
    sendStop(channelid, running, nullptr);
}
const QString kPushFailed = QStringLiteral("无法连接直播服务器，请稍后再试");
const QString kCreateFailed = QStringLiteral("直播创建失败，请稍后再试");

QPushButton *imageButton(const QString &imageName, int iconSide, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setIcon(QIcon(QPixmap::fromImage(qh::Pictures::image(imageName))));
    button->setIconSize(QSize(iconSide, iconSide));
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton{border:0;background:transparent;}"));
    return button;
}
} // namespace

QSNStartLiveViewController::QSNStartLiveViewController(QWidget *parent)
    : QSBaseViewController(parent)
{
}

QSNStartLiveViewController::~QSNStartLiveViewController()
{
    // A page torn down while live must not leave the screen awake.
    if (m_state == State::Live || m_state == State::Stopping)
        LiveScreen::setIdleTimerDisabled(false);
}

void QSNStartLiveViewController::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
    initLivePush();
    initDataAndView();
}

void QSNStartLiveViewController::initLivePush()
{
    _myView = new QWidget(this);
    _myView->setGeometry(rect());
    _myView->show();
    LivePusher::Config config;
    config.frontCamera = false;
    _pusher = new LivePusher(config, this);
    connect(_pusher, &LivePusher::pushStarted, this, &QSNStartLiveViewController::goLive);
    connect(_pusher, &LivePusher::pushFailed, this, &QSNStartLiveViewController::pushFailed);
    _pusher->startPreview(_myView);
}

void QSNStartLiveViewController::initDataAndView()
{
    if (!_model)
        _model = new QSNLiveDataModel(this);
    requestInitData();

    _backBtn = imageButton(QStringLiteral("icon50_close_white"), 30, _myView);
    _backBtn->setObjectName(QStringLiteral("liveCloseButton"));
    connect(_backBtn, &QPushButton::clicked, this, &QSNStartLiveViewController::clickBack);
    _backBtn->show();

    _bottomSwitchCameraBtn = imageButton(QStringLiteral("icon70_flip"), 35, this);
    connect(_bottomSwitchCameraBtn, &QPushButton::clicked, this, &QSNStartLiveViewController::clickSwitchCameraBtn);
    _bottomSwitchCameraBtn->hide();
    _bottomShareBtn = imageButton(QStringLiteral("icon70_share"), 35, this);
    connect(_bottomShareBtn, &QPushButton::clicked, this, &QSNStartLiveViewController::clickBottomShareBtn);
    _bottomShareBtn->hide();

    _topView = new QWidget(this);
    _topView->setObjectName(QStringLiteral("onAirBadge"));
    _topView->setAttribute(Qt::WA_StyledBackground);
    _topView->setStyleSheet(QStringLiteral("#onAirBadge{background:rgba(0,0,0,0.64);border-radius:15px;}"));
    _topView->hide();
    _topImageView = new qh::ImageView(_topView);
    _topImageView->setGeometry(6, 5, 20, 20);
    _topImageView->setCornerRadius(10);
    _topLabel = new qh::Label(_topView);
    _topLabel->setGeometry(31, 5, 60, 20);

    _startView = QSNStartLiveView::loadView();
    _startView->setParent(_myView);
    _startView->show();
    connect(_startView->startPlayBtn, &QPushButton::clicked, this, &QSNStartLiveViewController::startPlayLive);
    const QUrl avatar = AppUserInformation::shareUserInformation()->avatar();
    _startView->liveAvatar->setImageUrl(avatar, qh::Pictures::image(QStringLiteral("icon140_avatar")));
    _startView->liveAvatar->setGeometry(18, 34, 56, 56);
    UIImageViewPFRoundImageView::setLiveRoundLayer(_startView->liveAvatar);
    connect(_startView->addLiveBtn, &QPushButton::clicked, this, &QSNStartLiveViewController::addLive);
    for (int y : {100, 208}) {
        auto *line = new QWidget(_startView);
        line->setObjectName(QStringLiteral("formLine"));
        line->setAttribute(Qt::WA_StyledBackground);
        line->setStyleSheet(QStringLiteral("background:rgba(255,255,255,0.4);"));
        line->setGeometry(18, y, int(qh::ScreenMetrics::width()) - 36, 1);
        line->setProperty("lineY", y);
    }
    _startView->liveThemeField->setEnabled(false);
    // The title is what the form asks first: typing goes there at once.
    setFocusOnAppear(_startView->liveTitleField);
    connect(_startView->backBtn, &QPushButton::clicked, this, &QSNStartLiveViewController::backLiveView);
    connect(_startView->cameraBtn, &QPushButton::clicked, this, &QSNStartLiveViewController::clickSwitchCameraBtn);
    layoutViews();
}

void QSNStartLiveViewController::resizeEvent(QResizeEvent *event)
{
    QSBaseViewController::resizeEvent(event);
    layoutViews();
}

void QSNStartLiveViewController::layoutViews()
{
    if (!_myView)
        return;
    const int w = width();
    const int h = height();
    _myView->setGeometry(rect());
    _backBtn->setGeometry(w - 46, 16, 30, 30);
    _bottomSwitchCameraBtn->setGeometry(w - 51, h - 60, 35, 35);
    _bottomShareBtn->setGeometry(w - 51, h - 115, 35, 35);
    _topView->setGeometry(12, 16, 96, 30);
    if (_startView) {
        _startView->setGeometry(0, 0, w, h);
        const auto lines = _startView->findChildren<QWidget *>(QStringLiteral("formLine"));
        for (QWidget *line : lines)
            line->setGeometry(18, line->property("lineY").toInt(), w - 36, 1);
        // The form lies over the close button until the broadcast starts.
        _startView->raise();
    }
    if (_liveView && _liveView->isVisible() && _liveView->y() == 0)
        _liveView->setGeometry(0, 0, w, h);
}

void QSNStartLiveViewController::viewWillAppear(bool animated)
{
    QSBaseViewController::viewWillAppear(animated);
    qh::PhoneApplication::sharedApplication()->setStatusBarHidden(true);
}

void QSNStartLiveViewController::viewWillDisappear(bool animated)
{
    QSBaseViewController::viewWillDisappear(animated);
    qh::PhoneApplication::sharedApplication()->setStatusBarHidden(false);
}

void QSNStartLiveViewController::mousePressEvent(QMouseEvent *event)
{
    // A touch on the page ends editing (the keyboard goes away).
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    QSBaseViewController::mousePressEvent(event);
}

void QSNStartLiveViewController::requestInitData()
{
    QPointer<QSNStartLiveViewController> self(this);
    _model->GET(
        qh::AppConfig::instance().contentUrl(kTagAction), {},
        [self](const QVariant &reply) {
            if (!self)
                return;
            const QVariant data = reply.toMap().value(QStringLiteral("data"));
            if (!data.isValid() || data.isNull())
                return;
            self->_model->addResults(data.toList());
            // Themes without a name cannot be offered as a button.
            QList<QSNLiveTitleResultPtr> named;
            for (const QSNLiveTitleResultPtr &record : std::as_const(self->_model->datas)) {
                if (!record->name.isEmpty())
                    named.append(record);
            }
            self->_model->datas = named;
            self->_titles.clear();
            for (const QSNLiveTitleResultPtr &record : std::as_const(self->_model->datas))
                self->_titles.append(record->name);
        },
        [](const QString &) {});
}

void QSNStartLiveViewController::addLive()
{
    const int w = width();
    const int h = height();
    if (!_liveView) {
        _liveView = new QWidget(this);
        _liveView->setObjectName(QStringLiteral("themePanel"));
        _liveView->setAttribute(Qt::WA_StyledBackground);
        _liveView->setStyleSheet(QStringLiteral("#themePanel{background:white;}"));
        // The page hides the status bar, but the panel's bar sits below
        // where it would be, level with every other page's bar.
        auto *content = new QWidget(_liveView);
        content->setObjectName(QStringLiteral("themeContent"));
        content->setGeometry(0, int(qh::ScreenMetrics::kStatusBarHeight), w, h);
        auto *back = imageButton(QStringLiteral("icon50_back_red"), 30, content);
        back->setGeometry(5, 10, 30, 30);
        connect(back, &QPushButton::clicked, this, &QSNStartLiveViewController::clickTOBackLive);
        auto *heading = new qh::Label(QStringLiteral("选择主题"), content);
        heading->setAlignment(Qt::AlignCenter);
        heading->setStyleSheet(QStringLiteral("color:rgb(51,51,51);font-size:17px;"));
        heading->setGeometry(40, 10, w - 80, 30);
        // The panel lies over the form: Esc and back put it away as its
        // own "<" does, and leave the form (and what was typed) in place.
        QPointer<QSNStartLiveViewController> self(this);
        qh::DesktopKeys::addLayer(_liveView, [self] {
            if (self)
                self->clickTOBackLive();
        });
        qh::DesktopKeys::setBackCloses(_liveView, true);
    }
    // One set of theme buttons, whatever the number of openings.
    const auto old = _liveView->findChildren<QPushButton *>();
    for (QPushButton *button : old) {
        if (button->property("tag").toInt() >= QSNAppInitData::kTagBase)
            delete button;
    }
    if (m_panelSlide)
        m_panelSlide->stop();
    _liveView->setGeometry(0, h, w, h);
    _liveView->show();
    _liveView->raise();
    // Brought back while it slid away: in front again.
    qh::DesktopKeys::setLeaving(_liveView, false);
    QSNAppInitData *data = QSNAppInitData::initDataManager();
    data->initLiveTitle(_titles, _liveView->findChild<QWidget *>(QStringLiteral("themeContent")));
    QPointer<QSNStartLiveViewController> self(this);
    data->setTagButtonBlock([self](qint64 index) {
        if (!self || index < 0 || index >= self->_titles.size() || index >= self->_model->datas.size())
            return;
        self->_liveStr = self->_titles.at(int(index));
        self->clickTOBackLive();
        self->_startView->liveThemeField->setText(self->_liveStr);
        self->_cateid = self->_model->datas.at(int(index))->cateid;
    });
    auto *slide = new QPropertyAnimation(_liveView, "geometry", _liveView);
    slide->setDuration(300);
    slide->setEndValue(QRect(0, 0, w, h));
    m_panelSlide = slide;
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void QSNStartLiveViewController::clickTOBackLive()
{
    if (!_liveView || !_liveView->isVisible())
        return;
    if (m_panelSlide)
        m_panelSlide->stop();
    auto *slide = new QPropertyAnimation(_liveView, "geometry", _liveView);
    m_panelSlide = slide;
    slide->setDuration(300);
    slide->setEndValue(QRect(0, height(), width(), height()));
    QPointer<QWidget> panel = _liveView;
    QPointer<QSNStartLiveViewController> self(this);
    // On its way out the panel is in front of nothing: the next Esc is the page's.
    qh::DesktopKeys::setLeaving(_liveView, true);
    connect(slide, &QPropertyAnimation::finished, this, [self, panel] {
        if (!panel)
            return;
        // A theme button tapped in the panel holds the focus; hidden, it
        // would pass it on as a Tab does, and the title would come back all
        // selected for the next key to wipe. The title gets it back as it
        // was left, the caret at its end.
        QLineEdit *title = self && self->_startView ? self->_startView->liveTitleField : nullptr;
        if (title && panel->isAncestorOf(QApplication::focusWidget())) {
            title->setFocus(Qt::OtherFocusReason);
            title->end(false);
        }
        panel->hide();
    });
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void QSNStartLiveViewController::startPlayLive()
{
    if (!_startView || m_state != State::Preview)
        return;
    const QString title = _startView->liveTitleField->text();
    if (title.isEmpty()) {
        qh::ProgressHud::showError(QStringLiteral("请输入一个标题"));
        return;
    }
    if (title.size() > kTitleLimit) {
        qh::ProgressHud::showError(QStringLiteral("不能超过20字"));
        return;
    }
    // The service makes a channel for a session only: without one the
    // login comes first, as for the user's other requests, and the form
    // waits with what was typed.
    if (!AppUserInformation::shareUserInformation()->isLoginWithViewController(this))
        return;
    QVariantMap parameters{{QStringLiteral("title"), title}};
    if (!_cateid.isEmpty())
        parameters.insert(QStringLiteral("cateid"), _cateid);
    m_state = State::Creating;
    // The service may take its time: the user sees that the tap was taken.
    // Left while the channel is being made (Esc, back): the form is as
    // before the tap, for another try. The service may have made the
    // channel all the same, so the answer is still read, and a channel made
    // for an attempt the user left is stopped, even once the page is gone.
    QPointer<QSNStartLiveViewController> self(this);
    // Recorded before it goes, so that a quit before its answer cannot leave
    // a channel on air for good: the next start stops it. Tapped again while
    // the first is out, the tap joins that create and its record.
    static QString outCreate;
    if (!QSNChange::out(kCreateAction))
        outCreate = LeftBroadcasts::createSent(title, _cateid);
    const QString running = outCreate;
    QSNChange::Order order;
    order.url = qh::AppConfig::instance().contentUrl(kCreateAction);
    order.parameters = parameters;
    order.key = kCreateAction;
    order.page = this;
    order.wait = QString();
    order.left = [self] {
        if (self && self->m_state == State::Creating)
            self->m_state = State::Preview;
    };
    const auto data = [](const QSNChange::Outcome &outcome) { return outcome.reply.toMap().value(QStringLiteral("data")); };
    const auto answered = [data, running](const QSNChange::Outcome &outcome) {
        if (outcome.reply.isValid())
            LeftBroadcasts::createAnswered(running, data(outcome).toMap().value(QStringLiteral("channelid")).toString());
    };
    order.orphaned = [data, running, answered](const QSNChange::Outcome &outcome) {
        answered(outcome);
        stopLeftChannel(data(outcome), running);
    };
    order.acted = [self, data, running, answered](const QSNChange::Outcome &outcome) {
        answered(outcome);
        if (outcome.left || !self) {
            stopLeftChannel(data(outcome), running);
            return;
        }
        self->m_running = running;
        self->m_state = State::Preview;
        // The form stays for another try; the user hears why nothing started.
        if (!outcome.reply.isValid())
            return;
        // The service no longer knows the session: the login is offered (by
        // the session notice, when it speaks for this refusal).
        if (QSNReplyEnvelope::isSessionRefusal(outcome.reply)) {
            if (!QSNSessionRefusal::instance()->speaksFor(outcome.reply))
                AppUserInformation::shareUserInformation()->isLoginWithViewController(self.data());
            return;
        }
        qCDebug(lcApp) << "live create data" << data(outcome);
        // The reply describes a channel of its own: an address or link
        // of an earlier attempt that it leaves out must not stand in.
        self->_model->upstream.clear();
        self->_model->channelid.clear();
        self->_model->shareurl.clear();
        self->_model->sharetxt.clear();
        self->_model->mappingWithDictionary(data(outcome));
        // Without a push address nothing can go on air: the form stays
        // for another try, and the user hears that this one failed.
        if (self->_model->upstream.isEmpty()) {
            self->releaseChannel();
            return;
        }
        qCDebug(lcApp).noquote() << QStringLiteral("%1,%2").arg(self->_model->upstream, self->_model->channelid);
        self->m_state = State::Connecting;
        if (!self->_pusher->startPush(self->_model->upstream))
            self->pushFailed(QStringLiteral("not an RTMP address"));
    };
    order.told = [data](const QSNChange::Outcome &outcome) {
        // A start the user left says nothing of it.
        if (outcome.left)
            return QSNChange::Told::nothing();
        if (!outcome.reply.isValid())
            return QSNChange::Told::error(outcome.result == QSNChange::Result::Failed ? outcome.message
                                                                                      : QStringLiteral("请求失败"));
        // Not a failure to make a channel: the login is what the user needs.
        if (QSNReplyEnvelope::isSessionRefusal(outcome.reply))
            return QSNChange::Told::nothing();
        if (data(outcome).toMap().value(QStringLiteral("upstream")).toString().isEmpty())
            return QSNChange::Told::error(kCreateFailed);
        return QSNChange::Told::nothing();
    };
    // Refused (another start with other values is out): the form stays.
    if (!QSNChange::send(std::move(order)))
        m_state = State::Preview;
}

void QSNStartLiveViewController::goLive()
{
    if (m_state != State::Connecting)
        return;
    m_state = State::Live;
    // The form leaves the screen but keeps the title and avatar the share
    // reads.
    if (_startView)
        _startView->hide();
    _bottomSwitchCameraBtn->show();
    _bottomShareBtn->show();
    _topView->show();
    _topView->raise();
    _bottomSwitchCameraBtn->raise();
    _bottomShareBtn->raise();
    _backBtn->raise();
    _topImageView->setImageUrl(AppUserInformation::shareUserInformation()->avatar(),
                               qh::Pictures::image(QStringLiteral("icon140_avatar")));
    _topLabel->setText(QStringLiteral("正在直播"));
    QFont font(QStringLiteral("STHeitiSC-Light"));
    font.setPixelSize(13);
    _topLabel->setFont(font);
    _topLabel->setStyleSheet(QStringLiteral("color:white;"));
    LiveScreen::setIdleTimerDisabled(true);
}

void QSNStartLiveViewController::pushFailed(const QString &reason)
{
    if (m_state == State::Connecting) {
        // The page stays in preview: nothing is on air.
        m_state = State::Preview;
        qCWarning(lcApp).noquote() << "live push refused:" << reason;
        qh::ProgressHud::showError(kPushFailed);
        releaseChannel();
        return;
    }
    if (m_state == State::Live) {
        // The connection broke while live: say so; closing still stops the
        // channel.
        qCWarning(lcApp).noquote() << "live push ended:" << reason;
        qh::ProgressHud::showError(QStringLiteral("直播推流已中断"));
    }
}

void QSNStartLiveViewController::releaseChannel()
{
    // A channel made for an attempt that never went on air would otherwise
    // stay listed as on air without a picture.
    if (_model->channelid.isEmpty())
        return;
    sendStop(_model->channelid, m_running, this);
    _model->channelid.clear();
}

void QSNStartLiveViewController::clickSwitchCameraBtn()
{
    _pusher->switchCamera();
}

void QSNStartLiveViewController::backLiveView()
{
    _pusher->stopPreview();
    m_state = State::Closed;
    dismissPage(true);
}

void QSNStartLiveViewController::clickBack()
{
    auto *alert = new qh::AlertView(QStringLiteral("温馨提示"), QStringLiteral("确定关闭本次直播吗"),
                                    QStringLiteral("取消"), {QStringLiteral("确定")});
    alert->setTag(kCloseAlertTag);
    QPointer<QSNStartLiveViewController> self(this);
    alert->setHandler([self, alert](int index) {
        if (self)
            self->alertViewClickedButtonAtIndex(alert, index);
    });
    alert->show(window());
}

void QSNStartLiveViewController::clickBottomShareBtn()
{
    auto *alert = new qh::AlertView(QStringLiteral("分享到"), QString(), QStringLiteral("取消"),
                                    LiveSharing::buttonTitles());
    alert->setTag(kShareAlertTag);
    QPointer<QSNStartLiveViewController> self(this);
    alert->setHandler([self, alert](int index) {
        if (self)
            self->alertViewClickedButtonAtIndex(alert, index);
    });
    alert->show(window());
}

void QSNStartLiveViewController::finish()
{
    m_state = State::Closed;
    dismissPage(true);
    _pusher->stopPreview();
    _pusher->stopPush();
    LiveScreen::setIdleTimerDisabled(false);
}

void QSNStartLiveViewController::alertViewClickedButtonAtIndex(qh::AlertView *alert, int index)
{
    if (index == 0 || !alert)
        return;
    const int which = alert->tag() - 33366;
    if (which == 1) {
        if (m_state == State::Stopping || m_state == State::Closed)
            return;
        // Without a channel there is nothing to stop on the service.
        if (_model->channelid.isEmpty()) {
            finish();
            return;
        }
        const State before = m_state;
        m_state = State::Stopping;
        QPointer<QSNStartLiveViewController> self(this);
        sendStop(
            _model->channelid, m_running, this,
            [self, before](const QSNChange::Outcome &outcome) {
                if (!self)
                    return;
                if (!outcome.reply.isValid()) {
                    // The broadcast goes on, and the user hears why it did
                    // not end.
                    self->m_state = before;
                    return;
                }
                qCDebug(lcApp) << "live stop data" << outcome.reply.toMap().value(QStringLiteral("data"));
                self->finish();
            },
            [](const QSNChange::Outcome &outcome) {
                if (outcome.reply.isValid())
                    return QSNChange::Told::nothing();
                return QSNChange::Told::error(outcome.result == QSNChange::Result::Failed ? outcome.message
                                                                                          : QStringLiteral("请求失败"));
            });
        return;
    }
    if (which == 2) {
        const QString platform = LiveSharing::platformForIndex(index);
        if (platform.isEmpty())
            return;
        QString title;
        QImage image = qh::Pictures::image(QStringLiteral("veltologoQS"));
        if (_startView) {
            if (_startView->liveTitleField->text().isEmpty())
                _startView->liveTitleField->setText(QStringLiteral("青禾自媒体"));
            title = _startView->liveTitleField->text();
            if (_startView->liveAvatar->image().isNull())
                _startView->liveAvatar->setImage(image);
            image = _startView->liveAvatar->image();
        }
        const QString text = _model->sharetxt.isEmpty() ? QStringLiteral("青禾自媒体") : _model->sharetxt;
        QSNShare::POSTSNSWithTitle(title, text, image, _model->shareurl, platform);
    }
}
