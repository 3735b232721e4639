/*
 * Shows what a scanned check-in code did: an icon, a heading, the server's message and a confirm
 * button, placed at fixed offsets computed from the page width. The result kind comes from tpl on
 * a zero-delay timer, so it uses m_tpl and m_errmsg as they are when the event loop next runs, not
 * as they were when the view loaded. Cancel returns to the root page; confirm does too when a tpl
 * was set, and otherwise starts a new scan after login.
 */
#include "account/pay/qsnscancheckinviewcontroller.h"

#include "account/pay/qsnscancodeviewcontroller.h"

#include "core/appuserinformation.h"
#include "platform/views/barbutton.h"
#include "platform/views/navigationstack.h"
#include "platform/widgets/label.h"
#include "shell/qsnavigationcontroller.h"
#include "shell/qsntabbarcontroller.h"
#include "ui/trknavigationbuttonitem.h"
#include "platform/views/pictures.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

QSNScanCheckinViewController::QSNScanCheckinViewController(QWidget *parent)
    : QSBaseViewController(parent)
{
    setHidesBottomBarWhenPushed(true);
}

QSNScanCheckinViewController::~QSNScanCheckinViewController() = default;

void QSNScanCheckinViewController::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
    setTitle(QStringLiteral("扫码提示"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    TRKNavigationButtonItem::buttonItemTitle(QStringLiteral("取消"), this, &QSNScanCheckinViewController::__back, 0);
    if (auto *button = qobject_cast<qh::BarButton *>(leftBarItem()))
        button->setTextColor(Qt::white);

    _imageView = new qh::Label(this);
    _imageView->setAlignment(Qt::AlignCenter);
    _label2 = new qh::Label(this);
    _label2->setAlignment(Qt::AlignCenter);
    _label2->setWordWrap(true);
    _label2->setStyleSheet(QStringLiteral("color:#333333;font-size:18px"));
    _label1 = new qh::Label(this);
    _label1->setAlignment(Qt::AlignCenter);
    _label1->setWordWrap(true);
    _label1->setStyleSheet(QStringLiteral("color:#888888;font-size:14px"));
    m_enterButton = new QPushButton(QStringLiteral("确定"), this);
    m_enterButton->setCursor(Qt::PointingHandCursor);
    m_enterButton->setStyleSheet(QStringLiteral(
        "QPushButton{color:#333333;font-size:16px;background:white;border:1px solid rgb(204,204,204);"
        "border-radius:5px}QPushButton:pressed{background:#eeeeee}"));
    connect(m_enterButton.data(), &QPushButton::clicked, this, &QSNScanCheckinViewController::clickEnterButton);
    layoutContent();

    QPointer<QSNScanCheckinViewController> self(this);
    // Deferred to the event loop; the guard skips it when the page has gone in the meantime.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->setQSNCheckinType(kindForTpl(self->m_tpl));
    });
}

void QSNScanCheckinViewController::resizeEvent(QResizeEvent *event)
{
    QSBaseViewController::resizeEvent(event);
    layoutContent();
}

void QSNScanCheckinViewController::layoutContent()
{
    // A resize can arrive before viewDidLoad has made the widgets.
    if (!_imageView)
        return;
    const int w = width();
    // The icon is centred: a width of 375 puts it at x = 137.
    _imageView->setGeometry((w - 100) / 2, 60, 100, 100);
    _label2->setGeometry(20, 180, w - 40, 28);
    _label1->setGeometry(20, 214, w - 40, 44);
    m_enterButton->setGeometry(30, 290, w - 60, 44);
}

// "msg" maps to CheckedBefore and "msg1" to CheckedIn; any other text, empty included, maps to
// Failure.
int QSNScanCheckinViewController::kindForTpl(const QString &tpl)
{
    if (tpl == QLatin1String("msg"))
        return CheckedBefore;
    if (tpl == QLatin1String("msg1"))
        return CheckedIn;
    return Failure;
}

void QSNScanCheckinViewController::setQSNCheckinType(int kind)
{
    if (!_label1)
        return;
    // The message is set for every kind, before the switch.
    _label1->setText(m_errmsg);
    switch (kind) {
    case CheckedBefore:
        _label2->setText(QStringLiteral("该二维码已经签到过"));
        m_iconName = QStringLiteral("icon200_info");
        break;
    case Failure:
        _label2->setText(QStringLiteral("扫码失败，请重新扫码二维码"));
        m_iconName = QStringLiteral("icon200_error");
        break;
    case CheckedIn:
        _label2->setText(QStringLiteral("签到二维码扫码成功"));
        m_iconName = QStringLiteral("icon200_tick");
        break;
    // Other values leave the heading and icon as they were.
    default:
        return;
    }
    _imageView->setPixmap(qh::Pictures::pixmap(m_iconName));
}

void QSNScanCheckinViewController::__back()
{
    // Both cancel and confirm drop the whole stack back to its root, not just this page.
    if (qh::NavigationStack *stack = navigationStack())
        stack->popToRoot(true);
}

void QSNScanCheckinViewController::clickEnterButton()
{
    if (!m_tpl.isEmpty()) {
        __back();
        return;
    }
    AppUserInformation::shareUserInformation()->isLoginWithloninSuccessBlock(
        [] {
            // The scanner goes onto the selected tab's stack, not this page's stack.
            if (QSNavigationController *stack = QSNTabBarController::shareTabBar()->selectedViewController())
                stack->pushViewController(new QSNScanCodeViewController, true);
        },
        {});
}
