/*
 * A feedback form: a plain-text editor with a placeholder, a send button put on the shared
 * navigation bar while the page shows, and a back item that leaves. Line breaks are kept out of
 * the text by the Return key filter and by stripping newlines after every change. Sending posts
 * the text, with version, machine and device identifier, through QSNChange, which shows the wait
 * and the outcome. The page leaves only when the feedback is taken and the text is still what was
 * sent.
 */
#include "qsideaviewcontroller.h"

#include "core/qsnchange.h"
#include "core/qsnnetworkrequest.h"
#include "core/qsnreplyenvelope.h"
#include "core/qsnuserdocid.h"
#include "core/trkmodel.h"
#include "platform/base/appconfig.h"
#include "platform/base/logging.h"
#include "platform/views/navigationbar.h"
#include "platform/views/navigationstack.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/progresshud.h"
#include "ui/trknavigationbuttonitem.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QTextEdit>
#include <QUuid>

#include <sys/utsname.h>

namespace {

int screenWidth() { return int(qh::ScreenMetrics::width()); }
int screenHeight() { return int(qh::ScreenMetrics::height()); }

QString deviceIdentifier()
{
    // The identifier is made once: an empty stored one is replaced by a new upper-case UUID and
    // saved, so later calls return the same value.
    TRKUDID *udid = TRKUDID::UDIDManager();
    QString id = udid->UDID();
    if (id.isEmpty()) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        udid->setUDID(id);
    }
    return id;
}

} // namespace

QSIdeaViewController::QSIdeaViewController() = default;

QSIdeaViewController::~QSIdeaViewController()
{
    // The button may still sit on the shared bar.
    delete btn_post;
}

QRect QSIdeaViewController::textViewFrame(int w, int h)
{
    // The height shrinks with the screen width: w 375, h 667 give 667 − 298 − 46 = 323 high and
    // 355 wide.
    return QRect(10, 10, w - 20, h - 298 - w * 40 / 320);
}

void QSIdeaViewController::viewDidLoad()
{
    setTitle(QStringLiteral("意见反馈"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    TRKNavigationButtonItem::buttonItemCustomWithImageName(QStringLiteral("icon50_back"), this,
                                                           &QSIdeaViewController::dismiss, 0);
    QFont font;
    font.setPixelSize(18);

    textView = new QTextEdit(this);
    textView->setObjectName(QStringLiteral("textView"));
    textView->setFont(font);
    textView->setAcceptRichText(false);
    textView->setGeometry(textViewFrame(screenWidth(), screenHeight()));
    textView->setStyleSheet(QStringLiteral("QTextEdit { border: none; background: white; color: rgb(51,51,51); }"));
    textView->installEventFilter(this);
    connect(textView, &QTextEdit::textChanged, this, &QSIdeaViewController::textViewDidChange);

    // The placeholder is a disabled line edit inside the text view that lets mouse events through,
    // so taps still reach the text.
    textViewPlaceHolder = new QLineEdit(textView);
    textViewPlaceHolder->setObjectName(QStringLiteral("textViewPlaceHolder"));
    textViewPlaceHolder->setGeometry(6, 4, 310, 30);
    textViewPlaceHolder->setFont(font);
    textViewPlaceHolder->setPlaceholderText(QStringLiteral("请文明发言"));
    textViewPlaceHolder->setEnabled(false);
    textViewPlaceHolder->setFrame(false);
    textViewPlaceHolder->setAttribute(Qt::WA_TransparentForMouseEvents);
    textViewPlaceHolder->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    textView->show();

    // The button has no parent yet. placeSendButton moves it onto the bar, and the destructor
    // deletes it wherever it sits.
    btn_post = new QPushButton(QStringLiteral("提交"));
    btn_post->setObjectName(QStringLiteral("btn_post"));
    QFont buttonFont;
    buttonFont.setPixelSize(16);
    btn_post->setFont(buttonFont);
    btn_post->setCursor(Qt::PointingHandCursor);
    // As every bar button: a tap sends, the keys stay in the text.
    btn_post->setFocusPolicy(Qt::NoFocus);
    btn_post->setStyleSheet(QStringLiteral("QPushButton { color: white; border: none; background: transparent; }"));
    connect(btn_post, &QPushButton::clicked, this, &QSIdeaViewController::cancelButtonClicked);
}

void QSIdeaViewController::placeSendButton()
{
    qh::NavigationStack *stack = navigationStack();
    // Without a stack or the button, nothing is placed.
    if (!stack || !btn_post)
        return;
    qh::NavigationBar *bar = stack->navigationBar();
    const int top = int(qh::ScreenMetrics::kStatusBarHeight);
    // When the page's host put an item on the right, the button goes left of it.
    int right = screenWidth() - 10;
    if (QWidget *item = rightBarItem(); item && item->isVisibleTo(bar))
        right = item->geometry().left() - 6;
    btn_post->setParent(bar);
    // The button is 40 square and ends at right: on a 375-wide screen with no right item, it spans
    // x 325 to 365.
    btn_post->setGeometry(right - 40, top + 2, 40, 40);
    btn_post->show();
    btn_post->raise();
}

void QSIdeaViewController::viewWillAppear(bool animated)
{
    qh::Page::viewWillAppear(animated);
    // Focus goes to the text, so typing starts at once.
    if (textView)
        textView->setFocus();
    placeSendButton();
    // The bar lays its items out as the page comes on; place the button again then.
    QMetaObject::invokeMethod(this, [this] { if (isAppearing()) placeSendButton(); }, Qt::QueuedConnection);
}

void QSIdeaViewController::viewWillDisappear(bool animated)
{
    if (btn_post) {
        btn_post->hide();
        // The button leaves the bar before the page goes, so the next page's bar does not show it,
        // and the page owns it again.
        btn_post->setParent(this);
    }
    qh::Page::viewWillDisappear(animated);
}

bool QSIdeaViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == textView && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Return ends the editing; it never enters a line break.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            textView->clearFocus();
            // Returning true swallows the key, so the editor never sees it.
            return true;
        }
    }
    return qh::Page::eventFilter(watched, event);
}

void QSIdeaViewController::textViewDidChange()
{
    if (!textView || !textViewPlaceHolder)
        return;
    // Text pasted or dropped in loses its line feeds too.
    const QString text = textView->toPlainText();
    if (text.contains(QLatin1Char('\n'))) {
        // Signals are blocked so that setPlainText does not rerun this handler. Pasting "a\nb"
        // leaves "ab" with the caret after b.
        QString flat = text;
        flat.remove(QLatin1Char('\n'));
        const QSignalBlocker block(textView);
        textView->setPlainText(flat);
        textView->moveCursor(QTextCursor::End);
    }
    // The placeholder text shows only while the editor is empty.
    textViewPlaceHolder->setPlaceholderText(textView->toPlainText().isEmpty() ? QStringLiteral("请文明发言") : QString());
}

void QSIdeaViewController::dismiss()
{
    if (textView)
        textView->clearFocus();
    // Focus is cleared before leaving, so no key lands in a page that is going.
    leave();
}

void QSIdeaViewController::leave()
{
    qh::NavigationStack *stack = navigationStack();
    if (!stack)
        return;
    // As the feedback kit's page it is the root of a stack of its own.
    if (stack->pages().size() > 1 && stack->pages().last() == this)
        stack->popPage(true);
    else if (stack->presentingPage())
        stack->dismissPage(true);
}

QString QSIdeaViewController::deviceString()
{
    struct utsname name;
    // If uname fails, the CPU architecture stands in for the machine name.
    if (uname(&name) != 0)
        return QSysInfo::currentCpuArchitecture();
    return QString::fromUtf8(name.machine);
}

QString QSIdeaViewController::versionName()
{
    const double system = QSysInfo::productVersion().toDouble();
    // The result is app version, machine, system version and device identifier, joined by commas.
    return QStringLiteral("%1,%2,%3,%4")
        .arg(qh::AppConfig::instance().appVersion(), deviceString(), QString::asprintf("%f", system),
             deviceIdentifier());
}

void QSIdeaViewController::cancelButtonClicked()
{
    if (!textView)
        return;
    const QString text = textView->toPlainText();
    // Empty text is refused with an error hud, and focus goes back to the editor.
    if (text.isEmpty()) {
        qh::ProgressHud::showError(QStringLiteral("请输入反馈内容!"), window());
        textView->setFocus();
        return;
    }
    textView->clearFocus();
    QSNChange::Order order;
    order.url = qh::AppConfig::instance().appWebUrl(QStringLiteral("Feedback&a=receive"));
    // The service gets a fixed devid, the plain text, and the versionName string.
    order.parameters = {{QStringLiteral("devid"), QStringLiteral("ios")},
                       {QStringLiteral("content"), text},
                       {QStringLiteral("versionName"), versionName()}};
    // One feedback out at a time: the same words sent again wait for its
    // answer (the service would have them twice); edited words wait until
    // it is in, so that "提交成功" is never said for words the user changed.
    order.key = QStringLiteral("Feedback&a=receive");
    order.page = this;
    order.form = true;
    order.wait = QStringLiteral("正在提交");
    QPointer<QSIdeaViewController> self(this);
    // The closure holds a guarded page and the text as sent, so a later answer can compare them
    // with the editor.
    order.acted = [self, text](const QSNChange::Outcome &outcome) {
        // Nothing happens here unless the service took the feedback.
        if (!outcome.taken())
            return;
        if (outcome.left)
            qCInfo(lcApp) << "feedback whose wait was left was received";
        // Words changed since they went out stay for another send.
        if (self && self->isVisible() && self->textView && self->textView->toPlainText() == text)
            self->leave();
    };
    // Maps the outcome to what the user is told: success when taken, the service's message (or a
    // default) when refused, a network message when failed.
    order.told = [](const QSNChange::Outcome &outcome) {
        switch (outcome.result) {
        case QSNChange::Result::Taken:
            return QSNChange::Told::success(QStringLiteral("提交成功"));
        case QSNChange::Result::Refused:
            // A reply that is not JSON says nothing was received.
            return QSNChange::Told::error(outcome.message.isEmpty() ? QStringLiteral("提交失败，请稍后再试")
                                                                    : outcome.message);
        case QSNChange::Result::Failed:
            break;
        }
        // A failed send, the one case that breaks out of the switch, ends here.
        return QSNChange::Told::error(QStringLiteral("提交失败，请检测网络是否连接正常!"));
    };
    QSNChange::send(std::move(order));
}

