#include "qssetviewcontroller.h"

#include "core/appuserinformation.h"
#include "core/qsnnetworkrequest.h"
#include "platform/base/appconfig.h"
#include "platform/base/clock.h"
#include "platform/base/logging.h"
#include "platform/base/userdefaults.h"
#include "platform/kits/analytics.h"
#include "platform/kits/phoneapplication.h"
#include "platform/views/navigationstack.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/label.h"
#include "platform/widgets/progresshud.h"
#include "shell/qsappdelegate.h"
#include "ui/trknavigationbuttonitem.h"
#include "usercentrecell.h"
#include "platform/views/pictures.h"
#include "usercentresupport.h"

#include <QPointer>
#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>

namespace {

int screenWidth() { return int(qh::ScreenMetrics::width()); }
int screenHeight() { return int(qh::ScreenMetrics::height()); }

// The push switch: a rounded track with a knob, green while on.
class PushSwitch : public QAbstractButton
{
public:
    // Checkable, so toggled(bool) carries the new state; its fixed 51×31 size is what paintEvent's
    // geometry is worked out for.
    explicit PushSwitch(QWidget *parent = nullptr)
        : QAbstractButton(parent)
    {
        setCheckable(true);
        setFixedSize(51, 31);
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("pushSwitch"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by half a pixel so the 1.5-pixel antialiased border is not clipped at the widget's
        // edge.
        const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(isChecked() ? Qt::NoPen : QPen(QColor(229, 229, 234), 1.5));
        p.setBrush(isChecked() ? QColor(76, 217, 100) : Qt::white);
        p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
        // The knob is 3 pixels shorter than the track: the track runs 0.5 to 50.5 wide and 30
        // high, so d = 27 and the knob's left edge is at 2.0 when off and at 50.5 − 27 − 1.5 =
        // 22.0 when on.
        const qreal d = track.height() - 3;
        const qreal x = isChecked() ? track.right() - d - 1.5 : track.left() + 1.5;
        p.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(x, track.top() + 1.5, d, d));
    }
};

QString deviceToken()
{
    return AppUserInformation::shareUserInformation()->deviceToken();
}

// Sends the session's device token and a fixed device field; both callbacks only log, so a failed
// register or unset is neither shown to the user nor retried.
void pushRequest(const QString &path)
{
    const QString token = deviceToken();
    QSNNetworkRequest::requestManager()->POST(
        qh::AppConfig::instance().accountUrl(path),
        {{QStringLiteral("deviceid"), token}, {QStringLiteral("device"), QStringLiteral("iOS")}},
        [path](QNetworkReply *, const QByteArray &body) {
            qCInfo(lcApp).noquote() << path << "answered" << body.size() << "bytes";
        },
        [path](QNetworkReply *, const QSNNetworkError &error) {
            qCInfo(lcApp).noquote() << path << "failed:" << error.localizedDescription;
        });
}

} // namespace

QSSetViewController::QSSetViewController() = default;

void QSSetViewController::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
    setTitle(QStringLiteral("设置"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(247, 249, 250));
    setPalette(palette);
    TRKNavigationButtonItem::buttonItemCustomWithImageName(QStringLiteral("icon50_back"), this,
                                                           &QSSetViewController::leftDrawerButtonPress, 0);
    myTableView = new qh::TableView(qh::TableView::Style::Grouped, this);
    // The table fills the screen less 64 pixels of height.
    myTableView->setGeometry(0, 0, screenWidth(), screenHeight() - 64);
    myTableView->setBackgroundColor(QColor(247, 249, 250));
    myTableView->registerCell(QStringLiteral("sbb"), [] { return new QSUserCentreCell(QStringLiteral("sbb")); });
    myTableView->setDataSource(this);
    myTableView->setDelegate(this);
    myTableView->setTableFooterView(new QWidget);
    myTableView->show();
    myTableView->reloadData();
}

void QSSetViewController::leftDrawerButtonPress()
{
    if (qh::NavigationStack *stack = navigationStack())
        stack->popPage(true);
}

int QSSetViewController::numberOfSections(qh::TableView *)
{
    return 3;
}

int QSSetViewController::numberOfRows(qh::TableView *, int section)
{
    // Two rows in section 0 and three in sections 1 and 2; any other section is empty.
    return section == 0 ? 2 : (section == 1 || section == 2) ? 3 : 0;
}

qreal QSSetViewController::heightForRow(qh::TableView *, const qh::IndexPath &)
{
    return 50;
}

qreal QSSetViewController::heightForHeader(qh::TableView *, int)
{
    // Headers and footers are kept to a thin 6.1-pixel gap between the groups.
    return 6.1;
}

qreal QSSetViewController::heightForFooter(qh::TableView *, int)
{
    return 6.1;
}

qh::TableViewCell *QSSetViewController::cellForRow(qh::TableView *table, const qh::IndexPath &indexPath)
{
    auto *cell = static_cast<QSUserCentreCell *>(table->dequeueReusableCell(QStringLiteral("sbb"), indexPath));
    if (!cell)
        cell = new QSUserCentreCell(QStringLiteral("sbb"));
    QFont font;
    font.setPixelSize(17);
    cell->textLabel()->setFont(font);
    cell->textLabel()->setStyleSheet(QStringLiteral("color: rgb(73,74,77);"));
    cell->detailTextLabel()->setText(QString());
    // Cleared on every call, because a reused cell may still carry the switch or the size label
    // from another row.
    cell->setAccessoryView(nullptr);
    static const QStringList texts[] = {
        {QStringLiteral("推送设置"), QStringLiteral("清除缓存")},
        {QStringLiteral("给我们好评"), QStringLiteral("推荐给好友"), QStringLiteral("意见反馈")},
        {QStringLiteral("扫码下载"), QStringLiteral("版权声明"), QStringLiteral("关于")}};
    // qBound keeps the section index inside the array, and QStringList::value gives an empty title
    // for a row past the end of its list.
    cell->textLabel()->setText(texts[qBound(0, indexPath.section, 2)].value(indexPath.row));
    if (indexPath.section == 0 && indexPath.row == 0) {
        auto *toggle = new PushSwitch;
        QSAppDelegate *app = QSAppDelegate::appDelegate();
        // On only when the app delegate exists and its push setting is exactly "1".
        toggle->setChecked(app && app->pushset() == QLatin1String("1"));
        // Connected after setChecked, so setting the starting state does not call switchAction.
        connect(toggle, &QAbstractButton::toggled, this, &QSSetViewController::switchAction);
        cell->setAccessoryView(toggle);
        m_switch = toggle;
    } else if (indexPath.section == 0 && indexPath.row == 1) {
        // The size is read when the row is built; clearCache refreshes it through lb_size
        // afterwards.
        auto *size = new qh::Label(QSUserCentre::cacheSizeString());
        size->setObjectName(QStringLiteral("lb_size"));
        size->resize(100, 21);
        size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        size->setFont(font);
        size->setStyleSheet(QStringLiteral("color: rgb(73,74,77);"));
        cell->setAccessoryView(size);
        lb_size = size;
    }
    cell->setBackgroundColor(QColor(247, 249, 250));
    // Rows with a switch or size label get no disclosure arrow; the others do.
    cell->setDisclosure(!cell->accessoryView());
    cell->setSelectedBackgroundColor(QColor(237, 239, 240));
    return cell;
}

void QSSetViewController::switchAction(bool on)
{
    // Only a token exactly 64 characters long counts; with any other length the choice is stored
    // locally and no request is sent.
    const bool validToken = deviceToken().size() == 64;
    QSAppDelegate *app = QSAppDelegate::appDelegate();
    // Turning push on without a valid token still stores "1": the alert only points to the
    // notification settings.
    if (on) {
        if (!validToken) {
            auto *alert = new qh::AlertView(QStringLiteral("友情提示"),
                                            QStringLiteral("为了更好的体验，请去推送通知中心打开青禾推送"),
                                            QStringLiteral("取消"), {QStringLiteral("打开通知中心")});
            alert->setTag(10000);
            QPointer<QWidget> shownIn(window());
            // Index 1 is the button that opens notification settings; shownIn, guarded by its
            // QPointer, is where the follow-up alert appears.
            alert->setHandler([shownIn](int index) {
                if (index != 1)
                    return;
                // A desktop has no phone settings to open: say so instead of nothing.
                if (!qh::PhoneApplication::sharedApplication()->openURL(QUrl(QStringLiteral("prefs:root=NOTIFICATIONS_ID"))))
                    qh::AlertView::show(QStringLiteral("提示"),
                                        QStringLiteral("这台电脑上没有手机的通知中心，无法打开。青禾的推送由本页的开关设置。"),
                                        QStringLiteral("知道了"), {}, {}, shownIn);
            });
            alert->show(window());
        }
        qh::UserDefaults::standard()->setValue(QStringLiteral("Qs_push"), QStringLiteral("1"));
        qh::UserDefaults::standard()->synchronize();
        if (app)
            app->setPushset(QStringLiteral("1"));
        if (validToken)
            pushRequest(QStringLiteral("service/reg"));
    } else {
        // Turning off mirrors turning on: "0" in user defaults and the app delegate, then
        // service/unset given a valid token.
        qh::UserDefaults::standard()->setValue(QStringLiteral("Qs_push"), QStringLiteral("0"));
        qh::UserDefaults::standard()->synchronize();
        if (app)
            app->setPushset(QStringLiteral("0"));
        if (validToken)
            pushRequest(QStringLiteral("service/unset"));
    }
}

void QSSetViewController::clearCache_()
{
    // The progress display goes up first and the clearing runs kClearDelayMs later, so it is on
    // screen while the caches go.
    qh::ProgressHud::show(QStringLiteral("清除缓存…"), window());
    qh::Timer::singleShot(kClearDelayMs, this, [this] { clearCache(); });
}

void QSSetViewController::clearCache()
{
    // Said done only when everything went.
    if (QSUserCentre::clearCaches())
        qh::ProgressHud::showSuccess(QStringLiteral("已清除缓存"), window());
    else
        qh::ProgressHud::showError(QStringLiteral("清除缓存失败"), window());
    // lb_size is null until the cache row has been built.
    if (lb_size)
        lb_size->setText(QSUserCentre::cacheSizeString());
}

void QSSetViewController::_openFeedbackViewController()
{
    QSUserCentre::openFeedback(this, QStringLiteral("设置反馈"));
    qh::Analytics::shared()->event(QStringLiteral("User_feedback_visit"));
}

void QSSetViewController::didSelectRow(qh::TableView *table, const qh::IndexPath &indexPath)
{
    // The table is redrawn first; this rebuilds the switch and size label that m_switch and
    // lb_size point to.
    table->reloadData();
    const int s = indexPath.section;
    const int r = indexPath.row;
    if (s == 0 && r == 1) {
        clearCache_();
    } else if (s == 1 && r == 0) {
        // A desktop has no store to open the app's page in: say so, as the
        // push alert does for the notification centre.
        if (!qh::PhoneApplication::sharedApplication()->openURL(
                QUrl(qh::AppConfig::instance().value(QStringLiteral("usercentre/appStorePage")))))
            qh::AlertView::show(QStringLiteral("提示"), QStringLiteral("这台电脑上没有手机的 App Store，无法打开青禾的评分页面。"),
                                QStringLiteral("知道了"), {}, {}, window());
    } else if (s == 1 && r == 1) {
        // The share carries a title, the text with the download link in it, the logo image and the
        // link itself.
        const QString link = QSUserCentre::downloadLink();
        QSUserCentre::share(QStringLiteral("青禾晨报"),
                            link + QStringLiteral(" (分享自@青禾晨报 手机客户端") + link + QStringLiteral(" )"),
                            qh::Pictures::image(QStringLiteral("logo250_qs")), link);
    } else if (s == 1 && r == 2) {
        _openFeedbackViewController();
    } else if (s == 2) {
        static const QString pages[] = {QStringLiteral("QSScanViewController"), QStringLiteral("QSBQViewController"),
                                        QStringLiteral("QSAboutViewController")};
        QSUserCentre::pushPage(this, pages[qBound(0, r, 2)]);
    }
}
