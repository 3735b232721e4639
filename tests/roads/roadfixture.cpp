#include "roadfixture.h"

#include "app/wiring/appstart.h"
#include "core/appuserinformation.h"
#include "core/trkcache.h"
#include "pageparts/share/qsnshareview.h"
#include "platform/base/clock.h"
#include "platform/base/keychain.h"
#include "platform/base/profile.h"
#include "platform/base/userdefaults.h"
#include "platform/kits/phoneapplication.h"
#include "platform/kits/qrcodereader.h"
#include "platform/views/appwindow.h"
#include "platform/views/barbutton.h"
#include "platform/views/navigationstack.h"
#include "platform/views/page.h"
#include "platform/views/tabbar.h"
#include "platform/views/tableview.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/progresshud.h"
#include "platform/widgets/webview.h"
#include "shell/qsappdelegate.h"
#include "shell/qsnadvertiseviewcontroller.h"
#include "shell/qsnavigationcontroller.h"
#include "shell/qsntabbarcontroller.h"
#include "shell/qsnwelcomeviewcontroller.h"
#include "shell/timerview.h"
#include "support/lastwords.h"
#include "support/replywaits.h"
#include "support/webwaits.h"
#include "platform/views/desktopkeys.h"
#include "ui/activityindicatorview.h"
#include "ui/qsresetview.h"
#include "ui/rowkit.h"
#include "ui/trkloadmore.h"
#include "ui/trkpulltoloadmore.h"
#include "ui/trkpulltorefresh.h"
#include "ui/trkrefresh.h"
#include "ui/uiscrollviewtrkrefresh.h"

#include <QPointer>
#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QThread>
#include <QtTest/qtestspontaneevent.h>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <optional>

namespace qh::test {

namespace {

// Texts a page shows while it waits for something.
const QStringList kBusyTexts{QStringLiteral("正在加载"), QStringLiteral("加载中"), QStringLiteral("正在登录"),
                             QStringLiteral("数据处理"), QStringLiteral("正在刷新"), QStringLiteral("请稍候")};

// What a text field holds (the user's typing, or what the page put there),
// and whether `widget` is one.
std::optional<QString> fieldText(const QWidget *widget)
{
    if (auto *field = qobject_cast<const QLineEdit *>(widget))
        return field->text();
    if (auto *area = qobject_cast<const QTextEdit *>(widget))
        return area->toPlainText();
    if (auto *area = qobject_cast<const QPlainTextEdit *>(widget))
        return area->toPlainText();
    return std::nullopt;
}

QString placeholderOf(const QWidget *widget)
{
    if (auto *field = qobject_cast<const QLineEdit *>(widget))
        return field->placeholderText();
    if (auto *area = qobject_cast<const QTextEdit *>(widget))
        return area->placeholderText();
    if (auto *area = qobject_cast<const QPlainTextEdit *>(widget))
        return area->placeholderText();
    return {};
}

// What the page itself shows in `widget`. A field's content is not: what
// the user typed is on screen whatever the page does with it, so it can
// prove nothing the page shows. An empty field shows its placeholder.
QString shownText(const QWidget *widget)
{
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (auto *row = qobject_cast<const RowTextView *>(widget))
        return row->text();
    if (const std::optional<QString> held = fieldText(widget))
        return held->isEmpty() ? placeholderOf(widget) : QString();
    return {};
}

} // namespace

RoadFixture::RoadFixture() = default;

RoadFixture::~RoadFixture()
{
    shutDown();
}

bool RoadFixture::prepare()
{
    // The deadline of the settings handed to the app, not the two minutes
    // it ships with.
    m_server = std::make_unique<DevServerFixture>(QMap<QString, QString>{
        {QStringLiteral("service/requestDeadline"), QString::number(kRequestDeadlineMs / 1000.0)}});
    if (!m_server->isReady())
        return false;
    m_profile = std::make_unique<QTemporaryDir>();
    if (!m_profile->isValid())
        return false;
    return start(m_server->settingsFile(), m_profile->path());
}

bool RoadFixture::prepareOn(const QString &settingsFile, const QString &profileDir)
{
    return start(settingsFile, profileDir);
}

bool RoadFixture::start(const QString &settingsFile, const QString &profileDir)
{
    // The start the program makes, as if given --profile and --config.
    LaunchOptions options;
    options.profileDir = profileDir;
    options.configFile = settingsFile;
    m_start = std::make_unique<AppStart>(options);
    // Links to other apps and sites stay in the test.
    m_start->setOpensURLsExternally(false);
    if (!m_start->prepare()) {
        qWarning("RoadFixture: the app's start ended with code %d", m_start->exitCode());
        return false;
    }
    UserDefaults::standard()->setValue(QSNWelcomeViewController::kFristStartKey,
                                       QSNWelcomeViewController::kFristStartKey);
    return true;
}

bool RoadFixture::launch(bool advert)
{
    beginBound();
    if (!m_start)
        return false;
    if (!advert && m_server)
        server().setReply(QStringLiteral("Adv&a=startup"), R"({"errcode":0,"errmsg":"成功","ads":[]})");
    m_start->launch();
    // Both come for certain; a loaded machine (a display of the test's own
    // and its window manager among the work) only makes them late.
    AppWindow *w = window();
    if (!w || !QTest::qWaitForWindowExposed(w, kCertainMs)) {
        qWarning("RoadFixture: the app's window %s", w ? "was never exposed" : "was not made");
        return false;
    }
    if (!advert && !QTest::qWaitFor([w] { return w->rootPage() == tabs(); }, kCertainMs)) {
        qWarning("RoadFixture: the tab bar never came; in front: %s",
                 w->rootPage() ? w->rootPage()->metaObject()->className() : "nothing");
        return false;
    }
    return true;
}

bool RoadFixture::launchToWindow()
{
    if (!m_start)
        return false;
    m_start->launch();
    AppWindow *w = window();
    return w && QTest::qWaitForWindowExposed(w, kCertainMs);
}

void RoadFixture::endRun()
{
    if (!m_start || !m_start->delegate())
        return;
    ProgressHud::dismissAll();
    for (AlertView *alert : AlertView::visibleAlerts())
        alert->dismiss();
    // The share panel goes with the pages popped under it below, at once:
    // a user closes it before leaving them.
    if (QSNShareView *panel = QSNShareView::shareManager(); panel->isShown())
        panel->hide();
    if (AppWindow *w = m_start->delegate()->window()) {
        w->setRootPage(nullptr);
        delete w;
    }
    m_start->endLaunch();
    delete QSNAdvertiseViewController::initAdvertise();
    QSNAdvertiseViewController::releaseShared();
    delete QSNWelcomeViewController::firstStartManager();
    QSNWelcomeViewController::releaseShared();
    timerView::releaseShared();
    // A later start is a new process: what it reads from the cache comes
    // from the disk, not from what this run held in memory.
    TRKCache::sharedCache()->removeMemoryAllData();
}

void RoadFixture::shutDown()
{
    endRun();
    // The profile's lock and socket go before its folder.
    m_start.reset();
    m_server.reset();
    if (m_profile) {
        // The web engine keeps writing its cache there until the
        // application object is gone.
        m_profile->setAutoRemove(false);
        removeAtExit(m_profile->path());
        m_profile.reset();
        Profile::setRoot({});
        Keychain::setStore(nullptr);
    }
}

namespace {

// The file dialogs a function still meant to answer.
const QString kFileDialogAnswer = QStringLiteral("roadFileDialogAnswer");

// While it lives, a modal wait that opens (a page's confirm, a dialog of
// the toolkit) is left as a user leaves it: nothing of a function before
// holds the one after in a loop of its own.
class ModalWaitsLeft
{
public:
    ModalWaitsLeft()
        : m_baseLevel(QThread::currentThread()->loopLevel())
    {
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            if (QThread::currentThread()->loopLevel() <= m_baseLevel)
                return;
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (auto *dialog = qobject_cast<QDialog *>(top); dialog && dialog->isVisible())
                    dialog->reject();
            }
            for (AlertView *alert : AlertView::visibleAlerts())
                alert->dismiss();
        });
        m_timer.start();
    }

private:
    int m_baseLevel;
    QTimer m_timer;
};

} // namespace

void RoadFixture::closeLayers()
{
    ProgressHud::dismissAll();
    for (AlertView *alert : AlertView::visibleAlerts())
        alert->dismiss();
    if (QSNShareView *panel = QSNShareView::shareManager(); panel->isShown())
        panel->hide();
    // A sheet or panel over the window (the comment sheet, a menu) closes
    // as a user closes it, with Esc, and is let go by force if it does not.
    for (int guard = 0; guard < 8; ++guard) {
        QWidget *layer = DesktopKeys::frontLayerOf(window());
        if (!layer || DesktopKeys::isLeaving(layer))
            break;
        press(Qt::Key_Escape);
        const QPointer<QWidget> pressed(layer);
        if (!QTest::qWaitFor(
                [this, pressed] {
                    return !pressed || !pressed->isVisible() || DesktopKeys::isLeaving(pressed)
                        || DesktopKeys::frontLayerOf(window()) != pressed;
                },
                5000)) {
            qWarning("road: %s stays in front after Esc; hidden", pressed->metaObject()->className());
            pressed->hide();
        }
    }
    ProgressHud::dismissAll();
}

void RoadFixture::beginBound()
{
    // QTest's report of the end names the function and row in progress.
    lastwords::armWatchdog();
}

void RoadFixture::home()
{
    beginBound();
    // What a function before left, whether it passed or failed at any line,
    // goes before this one starts. The app's clock runs; the routes it held
    // answer, and what those answers do (an alert, a page, a message) lands
    // now, not in the middle of this function; then every layer, wait,
    // alert and page it opened closes.
    ModalWaitsLeft leftWaits;
    Clock::instance()->setManual(false);
    for (QObject *answer : qApp->findChildren<QObject *>(kFileDialogAnswer, Qt::FindDirectChildrenOnly))
        delete answer;
    server().clearFaults();
    (void)repliesHandled(kClaimMs);
    closeLayers();
    // What a page presented (the feedback form over "我的") goes first.
    for (int guard = 0; guard < 8; ++guard) {
        Page *top = topPage();
        if (!top || !top->presentingPage())
            break;
        top->dismissPage(false);
    }
    for (QSNavigationController *stack : tabs()->viewControllers()) {
        for (int guard = 0; guard < 8 && stack->presentedPage(); ++guard)
            stack->dismissPage(false);
        stack->popToRootViewControllerAnimated(false);
        // Each root page's lists at their top, where a function before may
        // have scrolled them: what a function looks for first is where a
        // fresh start shows it.
        for (TableView *list : stack->findChildren<TableView *>())
            list->setContentOffset(list->minimumOffset());
    }
    if (tabs()->presentedPage())
        tabs()->dismissPage(false);
    AppUserInformation::logout();
    server().reset();
    tabs()->setSelectedIndex(0);
    QTRY_VERIFY_WITH_TIMEOUT(!topPage() || !topPage()->navigationStack()
                                 || !topPage()->navigationStack()->isTransitioning(),
                             10000);
    ProgressHud::clearHistory();
}

AppWindow *RoadFixture::window() const
{
    return m_start && m_start->delegate() ? m_start->delegate()->window() : nullptr;
}

QSNTabBarController *RoadFixture::tabs()
{
    return QSNTabBarController::shareTabBar();
}

Page *RoadFixture::topPage() const
{
    return window() ? window()->topMostPage() : nullptr;
}

QString RoadFixture::topClass() const
{
    Page *page = topPage();
    return page ? page->className() : QString();
}

int RoadFixture::depth() const
{
    QSNavigationController *stack = tabs()->selectedViewController();
    return stack ? stack->count() : 0;
}

bool RoadFixture::visibleInWindow(QWidget *widget) const
{
    AppWindow *w = window();
    if (!w || !widget || !widget->isVisible() || widget->window() != w)
        return false;
    // Clipped by every parent, as it is painted.
    QRect shown(widget->mapTo(w, QPoint(0, 0)), widget->size());
    for (QWidget *p = widget->parentWidget(); p; p = p->parentWidget())
        shown &= QRect(p->mapTo(w, QPoint(0, 0)), p->size());
    return !shown.isEmpty();
}

QList<QWidget *> RoadFixture::findAll(const QString &text, bool exact) const
{
    QList<QWidget *> found;
    AppWindow *w = window();
    if (!w)
        return found;
    for (QWidget *widget : w->findChildren<QWidget *>()) {
        const QString shown = shownText(widget);
        if (shown.isEmpty())
            continue;
        if (exact ? shown.trimmed() != text : !shown.contains(text))
            continue;
        if (visibleInWindow(widget))
            found.append(widget);
    }
    return found;
}

QString RoadFixture::textOf(const QWidget *widget)
{
    return shownText(widget);
}

QWidget *RoadFixture::findField(const QString &text) const
{
    AppWindow *w = window();
    if (!w)
        return nullptr;
    for (QWidget *widget : w->findChildren<QWidget *>()) {
        const std::optional<QString> held = fieldText(widget);
        if (held && held->contains(text) && visibleInWindow(widget))
            return widget;
    }
    return nullptr;
}

QWidget *RoadFixture::find(const QString &text, bool exact) const
{
    const QList<QWidget *> all = findAll(text, exact);
    // What the user sees on top: the one Qt finds at its own middle.
    for (QWidget *widget : all) {
        QWidget *hit = window()->childAt(centreOf(widget));
        if (hit && (hit == widget || widget->isAncestorOf(hit) || hit->isAncestorOf(widget)))
            return widget;
    }
    return all.isEmpty() ? nullptr : all.first();
}

QWidget *RoadFixture::findButton(const QString &text) const
{
    for (QWidget *widget : findAll(text, true)) {
        if (qobject_cast<QAbstractButton *>(widget))
            return widget;
    }
    return nullptr;
}

QWidget *RoadFixture::findNamed(const QString &objectName) const
{
    AppWindow *w = window();
    if (!w)
        return nullptr;
    for (QWidget *widget : w->findChildren<QWidget *>(objectName)) {
        if (visibleInWindow(widget))
            return widget;
    }
    return nullptr;
}

QWidget *RoadFixture::scrollTo(const QString &text, int maxNotches, bool towardsTop, bool exact)
{
    auto whole = [this](QWidget *widget) {
        // Whole inside the list that shows it, and on top there.
        const QRect r(widget->mapTo(window(), QPoint(0, 0)), widget->size());
        for (QWidget *p = widget->parentWidget(); p; p = p->parentWidget()) {
            if (qobject_cast<ScrollView *>(p))
                return QRect(p->mapTo(window(), QPoint(0, 0)), p->size()).contains(r);
        }
        return true;
    };
    for (int i = 0; i <= maxNotches; ++i) {
        QWidget *widget = nullptr;
        // A short look after each notch; what it found is checked at once,
        // and a widget not yet whole gets another notch.
        (void)QTest::qWaitFor([&] { return (widget = find(text, exact)) != nullptr && whole(widget); },
                              i == 0 ? 5000 : 150);
        if (widget && whole(widget))
            return widget;
        if (tables().isEmpty())
            return nullptr;
        wheelList(towardsTop ? 1 : -1);
    }
    return nullptr;
}

bool RoadFixture::inSight(const QString &text) const
{
    (void)QTest::qWaitFor([this] { return !ProgressHud::isVisibleNow(window()); }, 15000);
    for (QWidget *widget : findAll(text)) {
        const QRect r(widget->mapTo(window(), QPoint(0, 0)), widget->size());
        for (const QPoint &at : {r.center(), QPoint(r.left() + 2, r.center().y()), QPoint(r.right() - 2, r.center().y()),
                                 QPoint(r.center().x(), r.top() + 2)}) {
            QWidget *hit = window()->childAt(at);
            if (hit && (hit == widget || widget->isAncestorOf(hit) || hit->isAncestorOf(widget)))
                return true;
        }
    }
    return false;
}

QWidget *RoadFixture::waitFor(const QString &text, int timeout, bool exact)
{
    QWidget *widget = nullptr;
    // The caller checks what was found.
    (void)QTest::qWaitFor([&] { return (widget = find(text, exact)) != nullptr; }, timeout);
    return widget;
}

bool RoadFixture::waitForPage(const QString &className, int timeout)
{
    return QTest::qWaitFor(
        [&] {
            Page *page = topPage();
            if (!page || page->className() != className)
                return false;
            NavigationStack *stack = page->navigationStack();
            return page->isAppeared() && (!stack || !stack->isTransitioning());
        },
        timeout);
}

void RoadFixture::shot(const QString &name)
{
    // Pending paints and pictures first.
    QCoreApplication::processEvents();
    if (AppWindow *w = window())
        saveScreen(w, QStringLiteral("roads_") + name);
}

QPoint RoadFixture::centreOf(QWidget *widget) const
{
    return widget->mapTo(window(), widget->rect().center());
}

void RoadFixture::waitForMessageToGo()
{
    // A message overlay takes every touch while it shows; a user waits
    // for it to go. A spinner is not waited for: a tap then is lost.
    if (ProgressHud::isVisibleNow(window()) && ProgressHud::currentKind(window()) != ProgressHud::Kind::Spinner
        && ProgressHud::currentKind(window()) != ProgressHud::Kind::Progress
        && !QTest::qWaitFor([this] { return !ProgressHud::isVisibleNow(window()); }, 15000))
        qWarning("road: a message still shows; the next tap goes to it");
}

void RoadFixture::tapAt(QPoint windowPos)
{
    waitForMessageToGo();
    QWindow *handle = window()->windowHandle();
    QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, windowPos);
    QCoreApplication::processEvents();
}

bool RoadFixture::tap(QWidget *target)
{
    QPointer<QWidget> widget(target);
    const QString text = widget ? shownText(widget) : QString();
    // A user waits for a message to go and then looks again: a reply that
    // landed meanwhile may have rebuilt the rows, and the label found
    // before then shows another row now (the "我的" menu grows a row when
    // the badge configuration comes).
    waitForMessageToGo();
    if (!text.isEmpty() && (!widget || shownText(widget) != text || !visibleInWindow(widget))) {
        widget = nullptr;
        for (QWidget *shown : findAll(text, true)) {
            if (visibleInWindow(shown)) {
                widget = shown;
                break;
            }
        }
    }
    if (!widget || !visibleInWindow(widget)) {
        qWarning("road: nothing to tap (%s)", text.isEmpty() ? "null" : qPrintable(text));
        return false;
    }
    const QPoint at = centreOf(widget);
    QWidget *hit = window()->childAt(at);
    if (hit && hit != widget && !widget->isAncestorOf(hit) && !hit->isAncestorOf(widget)) {
        qWarning("road: %s \"%s\" is covered by %s at (%d, %d)", widget->metaObject()->className(),
                 qPrintable(shownText(widget)), hit->metaObject()->className(), at.x(), at.y());
        return false;
    }
    tapAt(at);
    return true;
}

bool RoadFixture::tapText(const QString &text, int timeout, bool exact)
{
    QWidget *widget = waitFor(text, timeout, exact);
    if (!widget) {
        qWarning("road: \"%s\" does not show", qPrintable(text));
        return false;
    }
    return tap(widget);
}

bool RoadFixture::tapTab(const QString &title)
{
    TabBar *bar = tabs()->tabBar();
    const QStringList titles = QSNTabBarController::titles();
    const int index = int(titles.indexOf(title));
    if (index < 0 || !bar || !visibleInWindow(bar))
        return false;
    tapAt(bar->mapTo(window(), bar->itemRect(index).center()));
    return QTest::qWaitFor([&] { return tabs()->selectedIndex() == index; }, 15000);
}

QWidget *RoadFixture::backButton() const
{
    Page *page = topPage();
    if (!page)
        return nullptr;
    if (QWidget *item = page->leftBarItem(); item && visibleInWindow(item)) {
        // A back / close pair: its back button, the leftmost one.
        if (qobject_cast<QAbstractButton *>(item))
            return item;
        QAbstractButton *back = nullptr;
        for (QAbstractButton *button : item->findChildren<QAbstractButton *>()) {
            if (visibleInWindow(button) && (!back || centreOf(button).x() < centreOf(back).x()))
                back = button;
        }
        return back ? back : item;
    }
    // Pages with a bar of their own: the button at the top left.
    const QRect corner(0, 0, 80, 80);
    for (QAbstractButton *button : page->findChildren<QAbstractButton *>()) {
        if (visibleInWindow(button) && corner.contains(centreOf(button)))
            return button;
    }
    return nullptr;
}

bool RoadFixture::tapBack()
{
    Page *page = topPage();
    if (!page)
        return false;
    NavigationStack *stack = page->navigationStack();
    QWidget *back = backButton();
    if (!back) {
        qWarning("road: %s shows no back button", qPrintable(page->className()));
        return false;
    }
    const int before = stack ? stack->count() : 0;
    if (!tap(back))
        return false;
    return QTest::qWaitFor(
        [&] {
            if (topPage() == page)
                return false;
            return !stack || stack->count() < before ? !stack || !stack->isTransitioning() : true;
        },
        10000);
}

void RoadFixture::wheelAt(QPoint windowPos, int notches, Qt::Orientation orientation)
{
    AppWindow *w = window();
    QWidget *target = w->childAt(windowPos);
    if (!target)
        target = w;
    const QPoint local = target->mapFrom(w, windowPos);
    const QPoint delta = orientation == Qt::Vertical ? QPoint(0, 120 * notches) : QPoint(120 * notches, 0);
    QWheelEvent event(local, target->mapToGlobal(local), QPoint(), delta, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // As from the window system: what the widget under the pointer does
    // not take goes on to its parents. Only a spontaneous event travels up,
    // and sendEvent() would clear the mark, so it goes through notify() as
    // QTest's own input does.
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(target, &event);
    QCoreApplication::processEvents();
}

void RoadFixture::wheelOver(QWidget *widget, int notches, Qt::Orientation orientation)
{
    wheelAt(centreOf(widget), notches, orientation);
}

QPoint RoadFixture::listPoint(ScrollView *list) const
{
    // From the middle outwards, the first point where nothing else that
    // scrolls (a sideways row, a slide strip) lies between it and the list.
    const QRect area(list->mapTo(window(), QPoint(0, 0)), list->size());
    const int x = area.center().x();
    for (int step = 0; step < area.height() / 2; step += 10) {
        for (int y : {area.center().y() + step, area.center().y() - step}) {
            QWidget *hit = window()->childAt(QPoint(x, y));
            while (hit && hit != list && !qobject_cast<ScrollView *>(hit))
                hit = hit->parentWidget();
            if (hit == list)
                return QPoint(x, y);
        }
    }
    return area.center();
}

void RoadFixture::wheelList(int notches)
{
    const QList<TableView *> lists = tables();
    if (lists.isEmpty())
        return;
    // To the list under the pointer: what lies over it on the way is
    // walked by wheelAt(); here the list itself is what the user turns.
    TableView *list = lists.first();
    const QPoint local = list->mapFrom(window(), listPoint(list));
    QWheelEvent event(local, list->mapToGlobal(local), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::sendEvent(list, &event);
    QCoreApplication::processEvents();
}

void RoadFixture::restWheel()
{
    const QList<TableView *> lists = tables();
    if (lists.isEmpty())
        return;
    TableView *list = lists.first();
    const QPoint local = list->mapFrom(window(), listPoint(list));
    QWheelEvent event(local, list->mapToGlobal(local), QPoint(), QPoint(), Qt::NoButton, Qt::NoModifier,
                      Qt::ScrollEnd, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::sendEvent(list, &event);
    QCoreApplication::processEvents();
}

void RoadFixture::key(int key, Qt::KeyboardModifiers modifiers)
{
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : window(), Qt::Key(key), modifiers);
}

bool RoadFixture::activate()
{
    window()->activateWindow();
    return QTest::qWaitForWindowActive(window());
}

void RoadFixture::press(int key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(window()->windowHandle(), Qt::Key(key), modifiers);
    QCoreApplication::processEvents();
}

bool RoadFixture::toTheEnd(TableView *list)
{
    const auto atEnd = [list] { return list->contentOffset().y() >= list->maximumOffset().y() - 0.5; };
    for (int i = 0; i < 30 && !atEnd(); ++i) {
        press(Qt::Key_End);
        if (!nextTurn())
            return false;
    }
    return atEnd();
}

void RoadFixture::type(const QString &text)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return;
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 128;
    if (ascii) {
        QTest::keyClicks(focus, text);
        return;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(focus, &commit);
}

void RoadFixture::drag(QPoint from, QPoint to, int steps)
{
    QWindow *handle = window()->windowHandle();
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= steps; ++i) {
        const QPoint at = from + (to - from) * i / steps;
        QTest::mouseMove(handle, at, 16);
    }
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, to, 16);
    QCoreApplication::processEvents();
}

void RoadFixture::swipeBack()
{
    const int y = window()->height() / 2;
    drag(QPoint(4, y), QPoint(window()->width() * 3 / 4, y), 12);
}

WebView *RoadFixture::waitForWeb(int timeout)
{
    WebView *view = nullptr;
    // The caller checks what was found.
    (void)QTest::qWaitFor(
        [&] {
            view = nullptr;
            if (Page *page = topPage()) {
                for (WebView *candidate : page->findChildren<WebView *>()) {
                    if (visibleInWindow(candidate))
                        view = candidate;
                }
            }
            return view && !view->isLoading() && view->url().isValid() && !view->url().isEmpty();
        },
        timeout);
    return view && !view->isLoading() ? view : nullptr;
}

bool RoadFixture::tapLink(const QString &hrefPart)
{
    WebView *view = waitForWeb();
    if (!view)
        return false;
    const QPoint point = linkCentre(view, hrefPart);
    if (point == QPoint(-1, -1)) {
        qWarning("road: no link to \"%s\" on %s", qPrintable(hrefPart), qPrintable(view->url().toString()));
        return false;
    }
    tapAt(view->mapTo(window(), point));
    return true;
}

void RoadFixture::answerNextFileDialog(const QString &path)
{
    auto *poll = new QTimer(qApp);
    // Until it has answered: a function that ends before leaves it to home().
    poll->setObjectName(kFileDialogAnswer);
    poll->setInterval(100);
    auto deadline = std::make_shared<QDeadlineTimer>(30000);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, path, deadline] {
        QFileDialog *dialog = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *candidate = qobject_cast<QFileDialog *>(top); candidate && candidate->isVisible())
                dialog = candidate;
        }
        if (!dialog) {
            if (deadline->hasExpired()) {
                qWarning("road: no file dialog came");
                poll->deleteLater();
            }
            return;
        }
        poll->stop();
        poll->deleteLater();
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!name) {
            qWarning("road: the file dialog has no name field");
            dialog->reject();
            return;
        }
        // Once it closes, its window is active again, as the window system
        // makes it (this platform leaves no window active).
        QPointer<QWidget> owner(dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr);
        QObject::connect(dialog, &QDialog::finished, qApp, [owner] {
            QTimer::singleShot(0, qApp, [owner] {
                if (owner)
                    owner->activateWindow();
            });
        });
        // Pasted in one go: typed a key at a time, the dialog completes and
        // selects names on its own between the keys.
        name->setFocus();
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);
        // A dialog that did not take the name must not hold the test for good.
        QPointer<QFileDialog> open(dialog);
        QTimer::singleShot(10000, qApp, [open, name] {
            if (open && open->isVisible()) {
                qWarning("road: the file dialog did not take \"%s\"", qPrintable(name->text()));
                open->reject();
            }
        });
    });
    poll->start();
}

QString RoadFixture::qrPicture(const QString &text)
{
    if (!m_files)
        m_files = std::make_unique<QTemporaryDir>();
    static int serial = 0;
    const QString path = m_files->filePath(QStringLiteral("qr%1.png").arg(++serial));
    QRCodeImage::encode(text, 240).save(path);
    return path;
}

bool RoadFixture::logIn(const QString &mobile, const QString &password)
{
    if (!tapTab(QStringLiteral("我的")) || !waitForPage(QStringLiteral("QSNMyViewController")))
        return false;
    if (!tapText(QStringLiteral("立即登录")) || !waitForPage(QStringLiteral("QSLoginaViewController")))
        return false;
    if (!tapText(QStringLiteral("请输入手机号码")))
        return false;
    type(mobile);
    if (!tapText(QStringLiteral("请输入密码")))
        return false;
    type(password);
    QWidget *button = nullptr;
    // No button found fails the tap below.
    (void)QTest::qWaitFor([&] { return (button = findButton(QStringLiteral("登录"))) != nullptr; }, 15000);
    if (!tap(button))
        return false;
    return waitForPage(QStringLiteral("QSNMyViewController"), 30000) && waitIdle()
        && QTest::qWaitFor([] { return AppUserInformation::isLogin(); }, 10000);
}

bool RoadFixture::openMessages()
{
    QWidget *messages = nullptr;
    if (!QTest::qWaitFor([&] { return (messages = findNamed(QStringLiteral("messageButton"))) != nullptr; }, 15000))
        return false;
    return tap(messages) && waitForPage(QStringLiteral("QSMessagerListViewController")) && waitIdle();
}

bool RoadFixture::openSettings()
{
    if (!tapTab(QStringLiteral("我的")) || !waitForPage(QStringLiteral("QSNMyViewController")))
        return false;
    QWidget *settings = findNamed(QStringLiteral("settingsButton"));
    return settings && tap(settings) && waitForPage(QStringLiteral("QSSetViewController")) && waitIdle();
}

WebView *RoadFixture::openArticle(const QString &title)
{
    if (!tapTab(QStringLiteral("首页")) || !waitForPage(QStringLiteral("QSNFoundViewController")))
        return nullptr;
    QWidget *row = scrollTo(title);
    if (!row || !tap(row) || !waitForPage(QStringLiteral("QSNTextContentsViewController")))
        return nullptr;
    WebView *web = waitForWeb();
    return web && waitIdle(60000) ? web : nullptr;
}

QStringList RoadFixture::busy() const
{
    QStringList found;
    AppWindow *w = window();
    if (!w)
        return found;
    const ProgressHud::Kind hud = ProgressHud::currentKind(w);
    if (ProgressHud::isVisibleNow(w) && (hud == ProgressHud::Kind::Spinner || hud == ProgressHud::Kind::Progress))
        found << QStringLiteral("overlay \"%1\"").arg(ProgressHud::forWindow(w)->text());
    for (QWidget *widget : w->findChildren<QWidget *>()) {
        // A refresh header is judged by its list: in the last frames of the
        // band's way up it is under a pixel high, and so hidden, while the
        // list is not yet at rest.
        if (auto *newer = qobject_cast<TRKRefresh *>(widget)) {
            // Until its band has gone back up: the list has answered and
            // told its footer (which ends "loading") a moment before.
            if (newer->isPullToRefresh() && visibleInWindow(newer->scrollView()))
                found << QStringLiteral("refresh header");
            continue;
        }
        if (auto *header = qobject_cast<TRKPullToRefresh *>(widget)) {
            // Its ring spins on until the band has gone back up.
            if ((header->refreshing() || header->progressView()->isAnimating())
                && visibleInWindow(header->scrollView()))
                found << QStringLiteral("refresh header");
            continue;
        }
        if (!visibleInWindow(widget))
            continue;
        if (auto *spinner = qobject_cast<ActivityIndicatorView *>(widget); spinner && spinner->isAnimating()) {
            found << QStringLiteral("spinner in %1").arg(QString::fromLatin1(
                         spinner->parentWidget() ? spinner->parentWidget()->metaObject()->className() : "window"));
        } else if (auto *reset = qobject_cast<QSResetView *>(widget); reset && reset->isLoading()) {
            found << QStringLiteral("loading picture");
        } else if (auto *footer = qobject_cast<TRKPullToLoadMore *>(widget); footer && footer->isLoading()) {
            found << QStringLiteral("load-more footer");
        } else if (auto *view = qobject_cast<ScrollView *>(widget); view && UIScrollViewTRKRefresh::loading(view)) {
            found << QStringLiteral("list loading");
        } else if (auto *label = qobject_cast<QLabel *>(widget)) {
            for (const QString &text : kBusyTexts) {
                if (label->text().contains(text))
                    found << QStringLiteral("text \"%1\"").arg(label->text());
            }
        }
    }
    return found;
}

bool RoadFixture::waitIdle(int timeout)
{
    if (QTest::qWaitFor([this] { return busy().isEmpty(); }, timeout))
        return true;
    qWarning("road: still busy: %s", qPrintable(busy().join(QStringLiteral(", "))));
    return false;
}

int RoadFixture::messagesShown() const
{
    int count = AlertView::shownCount();
    for (const ProgressHud::Entry &entry : ProgressHud::history()) {
        if (entry.kind == ProgressHud::Kind::Error || entry.kind == ProgressHud::Kind::Info
            || entry.kind == ProgressHud::Kind::Success)
            ++count;
    }
    return count;
}

QStringList RoadFixture::messageTexts() const
{
    QStringList texts;
    for (const ProgressHud::Entry &entry : ProgressHud::history()) {
        if (entry.kind != ProgressHud::Kind::Spinner && entry.kind != ProgressHud::Kind::Progress)
            texts << entry.text;
    }
    if (AlertView::shownCount() > 0)
        texts << AlertView::lastRecord().title + QLatin1Char(' ') + AlertView::lastRecord().message;
    return texts;
}

QList<TableView *> RoadFixture::tables() const
{
    QList<TableView *> found;
    Page *page = topPage();
    if (!page)
        return found;
    for (TableView *table : page->findChildren<TableView *>()) {
        if (visibleInWindow(table))
            found << table;
    }
    return found;
}

int RoadFixture::rowCount(TableView *table)
{
    int rows = 0;
    for (int section = 0; table && section < table->numberOfSections(); ++section)
        rows += table->numberOfRows(section);
    return rows;
}

} // namespace qh::test
