// Who has the keyboard, moment by moment, on the toolkit's own pages: the
// page coming in has it from the start of its slide (push, pop, present,
// dismiss, a new root), a form has it in its first field, and focus that
// ends up on nothing (a closed layer, a rebuilt view) goes back to the
// page in front.

#include "platform/base/clock.h"
#include "platform/views/appwindow.h"
#include "platform/views/barbutton.h"
#include "platform/views/desktopkeys.h"
#include "platform/views/navigationstack.h"
#include "platform/views/page.h"
#include "platform/views/screenmetrics.h"
#include "platform/views/scrollview.h"
#include "platform/widgets/progresshud.h"
#include "support/waits.h"
#include "support/wheelinput.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QTest>
#include <QWindow>

using namespace qh;

namespace {

// A page of `fields` text fields one under the other, or a list when it
// has none (or when asked for one beside them, as a chat has).
class FormPage : public Page
{
public:
    explicit FormPage(const QString &name, int fields = 0, bool withList = false)
        : m_fields(fields)
        , m_withList(withList)
    {
        setTitle(name);
    }
    QList<QLineEdit *> fields;
    ScrollView *list = nullptr;

protected:
    void viewDidLoad() override
    {
        Page::viewDidLoad();
        if (!m_fields || m_withList) {
            list = new ScrollView(this);
            list->setGeometry(0, 0, 300, 400);
            list->setContentSize(QSizeF(300, 2000));
            list->show();
        }
        for (int i = 0; i < m_fields; ++i) {
            auto *field = new QLineEdit(this);
            field->setGeometry(10, 10 + 40 * i, 200, 30);
            field->show();
            fields.append(field);
        }
    }

private:
    int m_fields = 0;
    bool m_withList = false;
};

// A page filled by one button, counting its taps.
class ButtonPage : public Page
{
public:
    explicit ButtonPage(const QString &name) { setTitle(name); }
    QPushButton *button = nullptr;
    int taps = 0;

protected:
    void viewDidLoad() override
    {
        Page::viewDidLoad();
        button = new QPushButton(title(), this);
        button->setGeometry(0, 0, 375, 600);
        button->show();
        QObject::connect(button, &QPushButton::clicked, this, [this] { ++taps; });
    }
};

// Typed as the keyboard does: to whatever in the window has the focus.
void type(QWidget *window, const QString &text)
{
    for (QChar c : text) {
        QWidget *focus = window->focusWidget();
        QTest::keyClick(focus ? focus : window, c.toLatin1());
    }
}

bool holds(QWidget *page, QWidget *window)
{
    QWidget *focus = window->focusWidget();
    return focus && (focus == page || page->isAncestorOf(focus));
}

} // namespace

class TestFocus : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppWindow> m_window;

    // A window with a stack whose root is a form of one field.
    NavigationStack *stackWindow(FormPage *root)
    {
        m_window = std::make_unique<AppWindow>();
        auto *stack = new NavigationStack(root);
        m_window->setRootPage(stack);
        m_window->makeKeyAndVisible();
        m_window->activateWindow();
        return QTest::qWaitForWindowActive(m_window.get()) ? stack : nullptr;
    }

private Q_SLOTS:
    void init()
    {
        ScreenMetrics::reset();
        // Slides stand still until the test moves the clock.
        Clock::instance()->setManual(true, QDateTime::fromSecsSinceEpoch(1'700'000'000));
    }
    void cleanup()
    {
        m_window.reset();
        Clock::instance()->setManual(false);
    }

    // Typed while a pushed page slides in: the incoming page's, not the
    // covered page's, from its first moment; popped, the covered page has
    // its field back as it starts to come out.
    void keysDuringAPushAndAPopGoToThePageComingIn()
    {
        auto *root = new FormPage(QStringLiteral("根"), 1);
        NavigationStack *stack = stackWindow(root);
        QVERIFY(stack);
        QCOMPARE(m_window->focusWidget(), root->fields.value(0));
        type(m_window.get(), QStringLiteral("ab"));
        auto *form = new FormPage(QStringLiteral("表单"), 2);
        stack->pushPage(form, true);
        QVERIFY(stack->isTransitioning());
        type(m_window.get(), QStringLiteral("138"));
        QCOMPARE(form->fields.at(0)->text(), QStringLiteral("138"));
        QCOMPARE(root->fields.at(0)->text(), QStringLiteral("ab"));
        // Moved on during the slide, it stays where the user put it.
        form->fields.at(1)->setFocus();
        Clock::instance()->advance(400);
        QVERIFY(!stack->isTransitioning());
        QCOMPARE(m_window->focusWidget(), form->fields.at(1));

        stack->popPage(true);
        QVERIFY(stack->isTransitioning());
        type(m_window.get(), QStringLiteral("c"));
        QCOMPARE(root->fields.at(0)->text(), QStringLiteral("abc"));
        Clock::instance()->advance(400);
        QCOMPARE(m_window->focusWidget(), root->fields.at(0));
    }

    // A list page pushed over a form: the list has the keys as it slides in.
    void aListTakesTheKeysAsItSlidesIn()
    {
        auto *root = new FormPage(QStringLiteral("根"), 1);
        NavigationStack *stack = stackWindow(root);
        QVERIFY(stack);
        auto *list = new FormPage(QStringLiteral("列表"));
        stack->pushPage(list, true);
        QCOMPARE(m_window->focusWidget(), list->list);
        type(m_window.get(), QStringLiteral("x"));
        QCOMPARE(root->fields.at(0)->text(), QString());
    }

    // Presented and dismissed modal pages, and a new root, likewise.
    void keysDuringAPresentADismissAndARootChange()
    {
        m_window = std::make_unique<AppWindow>();
        auto *root = new FormPage(QStringLiteral("根"), 1);
        m_window->setRootPage(root);
        m_window->makeKeyAndVisible();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        type(m_window.get(), QStringLiteral("a"));
        auto *modal = new FormPage(QStringLiteral("登录"), 2);
        root->presentPage(modal, true);
        type(m_window.get(), QStringLiteral("13800"));
        QCOMPARE(modal->fields.at(0)->text(), QStringLiteral("13800"));
        QCOMPARE(root->fields.at(0)->text(), QStringLiteral("a"));
        Clock::instance()->advance(400);
        QCOMPARE(m_window->focusWidget(), modal->fields.at(0));

        root->dismissPage(true);
        type(m_window.get(), QStringLiteral("b"));
        QCOMPARE(root->fields.at(0)->text(), QStringLiteral("ab"));
        QCOMPARE(modal->fields.at(0)->text(), QStringLiteral("13800"));
        Clock::instance()->advance(400);
        QVERIFY(!root->presentedPage());

        auto *next = new FormPage(QStringLiteral("新根"), 1);
        m_window->setRootPage(next);
        type(m_window.get(), QStringLiteral("z"));
        QCOMPARE(next->fields.at(0)->text(), QStringLiteral("z"));
    }

    // A page whose purpose is typing needs to name no field: its first one,
    // in the order they were made, has the keys; a page that names one
    // keeps its choice.
    void aFormFocusesItsFirstField()
    {
        auto *root = new FormPage(QStringLiteral("根"));
        NavigationStack *stack = stackWindow(root);
        QVERIFY(stack);
        QCOMPARE(m_window->focusWidget(), root->list);
        auto *form = new FormPage(QStringLiteral("修改密码"), 3);
        stack->pushPage(form, false);
        QCOMPARE(m_window->focusWidget(), form->fields.at(0));
        auto *named = new FormPage(QStringLiteral("修改手机号"), 3);
        named->loadViewIfNeeded();
        named->setFocusOnAppear(named->fields.at(2));
        stack->pushPage(named, false);
        QCOMPARE(m_window->focusWidget(), named->fields.at(2));
    }

    // A page that came in front before anything in it could take the keys
    // (its list comes with a reply) holds them itself; the first key goes
    // to the list that came meanwhile, which keeps them.
    void aKeyOnAPageWithoutContentGoesToTheContentThatCame()
    {
        auto *root = new FormPage(QStringLiteral("根"), 1);
        NavigationStack *stack = stackWindow(root);
        QVERIFY(stack);
        auto *later = new Page;
        later->setTitle(QStringLiteral("圈子"));
        stack->pushPage(later, false);
        QCOMPARE(m_window->focusWidget(), later);
        auto *list = new ScrollView(later);
        list->setGeometry(0, 0, 300, 400);
        list->setContentSize(QSizeF(300, 2000));
        list->show();
        QTest::keyClick(m_window->windowHandle(), Qt::Key_End);
        QCOMPARE(m_window->focusWidget(), list);
        QCOMPARE(list->contentOffset().y(), list->maximumOffset().y());
        QTest::keyClick(m_window->windowHandle(), Qt::Key_Home);
        QCOMPARE(list->contentOffset().y(), list->minimumOffset().y());
        QCOMPARE(root->fields.at(0)->text(), QString());
    }

    // A page sliding out takes no taps (what it would open comes after it
    // has gone): pushed over, the covered page's strip still in sight is
    // dead; popped, a tap on the leaving page reaches the page beneath.
    void aPageSlidingOutTakesNoTaps()
    {
        m_window = std::make_unique<AppWindow>();
        auto *root = new ButtonPage(QStringLiteral("根"));
        auto *stack = new NavigationStack(root);
        m_window->setRootPage(stack);
        m_window->makeKeyAndVisible();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        const QPoint left(20, 300);
        auto *next = new ButtonPage(QStringLiteral("文章"));
        stack->pushPage(next, true);
        Clock::instance()->advance(150);
        QVERIFY(stack->isTransitioning());
        QVERIFY(next->mapTo(m_window.get(), QPoint(0, 0)).x() > left.x());
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, Qt::NoModifier, left);
        QCOMPARE(root->taps, 0);
        Clock::instance()->advance(400);
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, Qt::NoModifier, left);
        QCOMPARE(next->taps, 1);

        stack->popPage(true);
        Clock::instance()->advance(150);
        QVERIFY(stack->isTransitioning());
        const QPoint onLeaving = next->mapTo(m_window.get(), QPoint(20, 300));
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, Qt::NoModifier, onLeaving);
        QCOMPARE(next->taps, 1);
        QCOMPARE(root->taps, 1);
        Clock::instance()->advance(400);
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, Qt::NoModifier, left);
        QCOMPARE(root->taps, 2);
    }

    // A login leaving while another comes in over the same pages (a tap
    // as the first slid away asked for it again): the pages it covers take
    // no taps until the second has come in, however the slides overlap.
    void aPageALoginSlidesOverTakesNoTapsWhileTheSlidesOverlap()
    {
        m_window = std::make_unique<AppWindow>();
        auto *root = new ButtonPage(QStringLiteral("发现"));
        auto *stack = new NavigationStack(root);
        m_window->setRootPage(stack);
        m_window->makeKeyAndVisible();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        root->presentPage(new FormPage(QStringLiteral("登录"), 2), false);
        root->dismissPage(true);
        auto *space = new ButtonPage(QStringLiteral("空间"));
        stack->pushPage(space, false);
        Clock::instance()->advance(200);
        auto *second = new FormPage(QStringLiteral("登录"), 2);
        space->presentPage(second, true);
        // The first has gone; the second is on its way in.
        Clock::instance()->advance(120);
        QVERIFY(!root->presentedPage());
        const QPoint above(20, 100);
        QVERIFY(second->mapTo(m_window.get(), QPoint(0, 0)).y() > above.y());
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, Qt::NoModifier, above);
        QCOMPARE(space->taps, 0);
        Clock::instance()->advance(400);
        QCOMPARE(m_window->topMostPage(), second);
        second->dismissPage(false);
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, Qt::NoModifier, above);
        QCOMPARE(space->taps, 1);
    }

    // Back, like every key, is the page's that has the keys: pressed as a
    // login slides away, it goes back, once the login is gone, from the
    // page that came in, not a second time from the login (whose cancel has
    // run already).
    void backAsALoginLeavesGoesBackFromThePageComingIn()
    {
        auto *root = new FormPage(QStringLiteral("发现"));
        NavigationStack *stack = stackWindow(root);
        QVERIFY(stack);
        QPointer<FormPage> article = new FormPage(QStringLiteral("文章"));
        stack->pushPage(article, false);
        auto *login = new FormPage(QStringLiteral("登录"), 2);
        auto *modal = new NavigationStack(login);
        int cancels = 0;
        auto *cancel = new BarButton(QStringLiteral("取消"));
        QObject::connect(cancel, &QAbstractButton::clicked, login, [login, &cancels] {
            ++cancels;
            login->dismissPage(true);
        });
        login->loadViewIfNeeded();
        login->setLeftBarItem(cancel);
        article->presentPage(modal, false);
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        QCOMPARE(cancels, 1);
        QCOMPARE(m_window->focusWidget(), article->list);
        QTest::keyClick(m_window->focusWidget(), Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(cancels, 1);
        QCOMPARE(stack->topPage(), article.data());
        Clock::instance()->advance(400);
        QTRY_VERIFY(stack->isTransitioning());
        QCOMPARE(cancels, 1);
        QCOMPARE(stack->topPage(), root);
        QCOMPARE(m_window->focusWidget(), root->list);
        Clock::instance()->advance(400);
        QVERIFY(!article || !article->presentedPage() || !article->isVisible());
        QCOMPARE(m_window->focusWidget(), root->list);
    }

    // What a page presents once its stack let it go (a reply after a
    // pop, a tap as it left) is presented by the page in front: it never
    // covers the window with its presenter gone.
    void whatALeavingPagePresentsThePageInFrontPresents()
    {
        auto *root = new FormPage(QStringLiteral("根"), 1);
        NavigationStack *stack = stackWindow(root);
        QVERIFY(stack);
        QPointer<FormPage> leaving = new FormPage(QStringLiteral("文章"), 0);
        stack->pushPage(leaving, false);
        stack->popPage(true);
        QVERIFY(stack->isTransitioning());
        auto *login = new FormPage(QStringLiteral("登录"), 1);
        leaving->presentPage(login, true);
        QCOMPARE(login->presentingPage(), root);
        QCOMPARE(root->presentedPage(), login);
        Clock::instance()->advance(400);
        QTRY_VERIFY(leaving.isNull());
        QCOMPARE(m_window->topMostPage(), login);
        QCOMPARE(m_window->focusWidget(), login->fields.at(0));
        login->dismissPage(false);
        QVERIFY(!root->presentedPage());

        // Presented from a page being dismissed: nothing is left over the
        // window once it has gone.
        auto *modal = new FormPage(QStringLiteral("分享"), 0);
        root->presentPage(modal, false);
        modal->dismissPage(true);
        QPointer<FormPage> second = new FormPage(QStringLiteral("登录"), 1);
        modal->presentPage(second, false);
        Clock::instance()->advance(400);
        QVERIFY(qh::test::nextTurn());
        for (QObject *child : m_window->children()) {
            auto *page = qobject_cast<Page *>(child);
            QVERIFY2(!page || !page->isVisible() || page == m_window->rootPage() || page->presentingPage(),
                     qPrintable(page->title()));
        }
        if (second && !second->presentingPage())
            delete second.data();
    }

    // A page its stack lets go while it presents one (a reply popped it
    // under the login page): the modal page stays within reach, presented
    // by the page in front beneath it, and closes back to it.
    void aModalOutlivesThePageThatPresentedIt()
    {
        auto *root = new FormPage(QStringLiteral("根"), 1);
        NavigationStack *stack = stackWindow(root);
        QVERIFY(stack);
        QPointer<FormPage> article = new FormPage(QStringLiteral("文章"), 0);
        stack->pushPage(article, false);
        auto *login = new FormPage(QStringLiteral("登录"), 1);
        article->presentPage(login, false);
        QCOMPARE(m_window->topMostPage(), login);
        stack->popPage(false);
        QTRY_VERIFY(article.isNull());
        QCOMPARE(login->presentingPage(), root);
        QCOMPARE(m_window->topMostPage(), login);
        login->dismissPage(false);
        QCOMPARE(m_window->topMostPage(), root);
        QVERIFY(qh::test::nextTurn());
        QCOMPARE(m_window->focusWidget(), root->fields.at(0));
    }

    // A page pushed onto a stack while a page lower in it presents one (a
    // link followed behind an open login, a reply) goes in beneath that
    // modal page, which a user still sees: the keys stay in front, and
    // back in the modal page gives them to the page it uncovers there.
    void aModalStaysInFrontOfAPagePushedUnderIt()
    {
        auto *root = new FormPage(QStringLiteral("发现"));
        NavigationStack *stack = stackWindow(root);
        QVERIFY(stack);
        auto *login = new FormPage(QStringLiteral("登录"), 2);
        auto *modal = new NavigationStack(login);
        root->presentPage(modal, false);
        auto *reset = new FormPage(QStringLiteral("找回密码"), 1);
        modal->pushPage(reset, false);
        QCOMPARE(m_window->focusWidget(), reset->fields.at(0));

        auto *article = new FormPage(QStringLiteral("文章"));
        stack->pushPage(article, false);
        QCOMPARE(stack->topPage(), article);
        QCOMPARE(m_window->focusWidget(), reset->fields.at(0));

        // Back from the reset page: the login it uncovers has the keys
        // from the start of the slide, under a message that shows meanwhile.
        modal->popPage(true);
        QVERIFY(modal->isTransitioning());
        ProgressHud::showError(QStringLiteral("请先安装微信!"), m_window.get());
        QVERIFY(qh::test::nextTurn());
        QCOMPARE(m_window->focusWidget(), login->fields.at(0));
        QCOMPARE(m_window->topMostPage(), login);
        type(m_window.get(), QStringLiteral("13800"));
        QCOMPARE(login->fields.at(0)->text(), QStringLiteral("13800"));
        QCOMPARE(reset->fields.at(0)->text(), QString());
        Clock::instance()->advance(400);
        QVERIFY(!modal->isTransitioning());
        QCOMPARE(m_window->focusWidget(), login->fields.at(0));

        // The login closed, the page pushed beneath it is in front.
        root->dismissPage(true);
        QCOMPARE(m_window->focusWidget(), article->list);
        Clock::instance()->advance(400);
        QVERIFY(!root->presentedPage());
        QCOMPARE(m_window->topMostPage(), article);
        QCOMPARE(m_window->focusWidget(), article->list);
        ProgressHud::dismiss(m_window.get());
    }

    // A page closes its field to typing (a reply says the other side
    // blocks the user): the keys go to its list, never back into the
    // closed field, whether the field was the one it names, or the one it
    // had when it was covered.
    void aFieldClosedToTypingGivesTheKeysToTheList_data()
    {
        QTest::addColumn<bool>("covered");
        QTest::addRow("closed in front, as it slides in") << false;
        QTest::addRow("closed while covered") << true;
    }
    void aFieldClosedToTypingGivesTheKeysToTheList()
    {
        QFETCH(bool, covered);
        auto *root = new FormPage(QStringLiteral("私信"));
        NavigationStack *stack = stackWindow(root);
        QVERIFY(stack);
        auto *chat = new FormPage(QStringLiteral("聊天"), 1, true);
        chat->loadViewIfNeeded();
        chat->setFocusOnAppear(chat->fields.at(0));
        stack->pushPage(chat, true);
        QCOMPARE(m_window->focusWidget(), chat->fields.at(0));
        if (covered) {
            Clock::instance()->advance(400);
            stack->pushPage(new FormPage(QStringLiteral("资料")), false);
            QVERIFY(!holds(chat, m_window.get()));
        }
        QLineEdit *field = chat->fields.at(0);
        const bool hadKeys = field->hasFocus();
        field->setReadOnly(true);
        field->setFocusPolicy(Qt::NoFocus);
        if (hadKeys) {
            field->clearFocus();
            Page::focusFrontPage(chat);
            QCOMPARE(m_window->focusWidget(), chat->list);
        }
        if (covered) {
            stack->popPage(true);
            QVERIFY(stack->isTransitioning());
            QCOMPARE(m_window->focusWidget(), chat->list);
        }
        Clock::instance()->advance(400);
        QVERIFY(qh::test::nextTurn());
        QCOMPARE(m_window->focusWidget(), chat->list);
    }

    // The keys the page beneath a login had (a tap on it as the login slid
    // in) go when a page is pushed over it there (the tap opened an
    // author's space): the login in front takes them, not nothing.
    void keysLostUnderAModalGoToIt()
    {
        auto *root = new FormPage(QStringLiteral("发现"));
        NavigationStack *stack = stackWindow(root);
        QVERIFY(stack);
        auto *login = new FormPage(QStringLiteral("登录"), 2);
        root->presentPage(new NavigationStack(login), true);
        QCOMPARE(m_window->focusWidget(), login->fields.at(0));
        root->list->setFocus();
        auto *space = new FormPage(QStringLiteral("空间"));
        stack->pushPage(space, true);
        QVERIFY(qh::test::nextTurn());
        QCOMPARE(m_window->focusWidget(), login->fields.at(0));
        QCOMPARE(m_window->topMostPage(), login);
        Clock::instance()->advance(400);
        QVERIFY(qh::test::nextTurn());
        QCOMPARE(m_window->focusWidget(), login->fields.at(0));
    }

    // Keys that land in a page behind the one in front (a page sliding
    // away, a web page taking them as it loads) go to the page in front,
    // also while a message or sheet shows over it.
    void keysInAPageBehindGoToTheFrontPageUnderALayer()
    {
        auto *root = new FormPage(QStringLiteral("根"), 1);
        NavigationStack *stack = stackWindow(root);
        QVERIFY(stack);
        auto *list = new FormPage(QStringLiteral("列表"));
        stack->pushPage(list, true);
        auto *message = new QWidget(m_window.get());
        message->setGeometry(100, 300, 175, 60);
        DesktopKeys::addLayer(message);
        DesktopKeys::setLeavesKeys(message, true);
        message->show();
        root->fields.at(0)->setFocus();
        QVERIFY(qh::test::nextTurn());
        QVERIFY(qh::test::nextTurn());
        QCOMPARE(m_window->focusWidget(), list->list);
        delete message;
    }

    // A message that only waits out its time leaves the keys to the page
    // in front: keys that went nowhere while it shows (a tap on the tab
    // bar), or that came to it, go to the page, not to the message, where
    // End and the arrows would move nothing until it went.
    void aMessageLeavesKeysThatWentNowhereToThePage_data()
    {
        QTest::addColumn<bool>("inMessage");
        QTest::newRow("nowhere") << false;
        QTest::newRow("in the message") << true;
    }
    void aMessageLeavesKeysThatWentNowhereToThePage()
    {
        QFETCH(bool, inMessage);
        auto *root = new FormPage(QStringLiteral("列表"));
        QVERIFY(stackWindow(root));
        QVERIFY(qh::test::nextTurn());
        QCOMPARE(m_window->focusWidget(), root->list);
        auto *message = new QWidget(m_window.get());
        message->setFocusPolicy(Qt::StrongFocus);
        message->setGeometry(100, 300, 175, 60);
        DesktopKeys::addLayer(message);
        DesktopKeys::setLeavesKeys(message, true);
        message->show();
        if (inMessage)
            message->setFocus();
        else
            root->list->clearFocus();
        QVERIFY(qh::test::nextTurn());
        QVERIFY(qh::test::nextTurn());
        QCOMPARE(QApplication::focusWidget(), root->list);
        delete message;
    }

    // A layer in front (a share panel: nothing in it takes keys) has the
    // keys from the moment it shows: the keys that move a list and the
    // wheel turned over it reach nothing behind it, also when it lies
    // inside the list's own view (a page whose view is its list); Esc
    // still closes it, and then the same input moves the list again.
    void aLayerInFrontHasTheKeysAndTheWheel_data()
    {
        QTest::addColumn<int>("key"); // 0: a turn of the wheel
        QTest::addColumn<bool>("inList");
        const QList<QPair<const char *, int>> inputs{{"Down", Qt::Key_Down},
                                                     {"PageDown", Qt::Key_PageDown},
                                                     {"Space", Qt::Key_Space},
                                                     {"End", Qt::Key_End},
                                                     {"wheel", 0}};
        for (const auto &[name, key] : inputs) {
            QTest::addRow("%s, layer over the window", name) << key << false;
            QTest::addRow("%s, layer inside the list", name) << key << true;
        }
    }
    void aLayerInFrontHasTheKeysAndTheWheel()
    {
        QFETCH(int, key);
        QFETCH(bool, inList);
        auto *root = new FormPage(QStringLiteral("列表"));
        NavigationStack *stack = stackWindow(root);
        QVERIFY(stack);
        ScrollView *list = root->list;
        QVERIFY(qh::test::nextTurn());
        QCOMPARE(m_window->focusWidget(), list);
        const auto press = [this, key, list] {
            // As the keyboard sends it: to the window, for whatever has the focus.
            if (key)
                QTest::keyClick(m_window->windowHandle(), Qt::Key(key));
            else
                qh::test::wheelTurnAt(m_window.get(), list->mapTo(m_window.get(), list->rect().center()), -3);
            // Whatever the list does, it has done it once its slide is over.
            Clock::instance()->advance(2000);
        };

        QPointer<QWidget> layer = new QWidget(inList ? static_cast<QWidget *>(list) : m_window.get());
        layer->setGeometry(layer->parentWidget()->rect());
        int closes = 0;
        DesktopKeys::addLayer(layer, [&closes, layer] {
            ++closes;
            layer->hide();
        });
        layer->show();
        layer->raise();
        QVERIFY(qh::test::nextTurn());
        QVERIFY(holds(layer, m_window.get()));
        const QPointF before = list->contentOffset();
        press();
        QCOMPARE(list->contentOffset(), before);
        QVERIFY(holds(layer, m_window.get()));

        QTest::keyClick(m_window->focusWidget(), Qt::Key_Escape);
        QCOMPARE(closes, 1);
        QVERIFY(qh::test::nextTurn());
        QCOMPARE(m_window->focusWidget(), list);
        press();
        QVERIFY(list->contentOffset() != before);
        delete layer;
    }

    // A layer inside a page (a menu the page opened) has the keys only
    // while its page is in front: the page pushed over it has them.
    void aLayerInACoveredPageLeavesTheKeysToThePageInFront()
    {
        auto *root = new FormPage(QStringLiteral("圈子"));
        NavigationStack *stack = stackWindow(root);
        QVERIFY(stack);
        auto *menu = new QWidget(root);
        menu->setGeometry(root->rect());
        DesktopKeys::addLayer(menu, [menu] { menu->hide(); });
        menu->show();
        QVERIFY(qh::test::nextTurn());
        QVERIFY(holds(menu, m_window.get()));

        auto *next = new FormPage(QStringLiteral("分类"), 1);
        stack->pushPage(next, true);
        QVERIFY(menu->isVisible());
        QVERIFY(qh::test::nextTurn());
        QCOMPARE(m_window->focusWidget(), next->fields.at(0));
        type(m_window.get(), QStringLiteral("ab"));
        QCOMPARE(next->fields.at(0)->text(), QStringLiteral("ab"));
    }

    // Something moves the keys into the page a push is covering (a reply
    // that arrived, the web engine), and the user's key comes in that same
    // turn, before the focus watcher's own turn: it reaches the page coming
    // in, not the covered page's field.
    void aKeyInTheTurnTheKeysWentAstrayReachesThePageInFront()
    {
        auto *root = new FormPage(QStringLiteral("登录"), 1);
        NavigationStack *stack = stackWindow(root);
        QVERIFY(stack);
        auto *regist = new FormPage(QStringLiteral("注册"), 1);
        stack->pushPage(regist, true);
        QVERIFY(stack->isTransitioning());
        QCOMPARE(m_window->focusWidget(), regist->fields.at(0));

        QLineEdit *behind = root->fields.at(0);
        QVERIFY(behind->isVisible());
        behind->setFocus();
        QCOMPARE(m_window->focusWidget(), behind);
        QTest::keyClick(m_window->focusWidget(), Qt::Key_A);
        QCOMPARE(behind->text(), QString());
        QCOMPARE(regist->fields.at(0)->text(), QStringLiteral("a"));
        QCOMPARE(m_window->focusWidget(), regist->fields.at(0));
        QVERIFY(qh::test::nextTurn());
        QCOMPARE(m_window->focusWidget(), regist->fields.at(0));
    }

    // A panel that had the keys starts to slide away (a share target was
    // picked): the page in front has them from that moment, also when the
    // pick showed a message over everything; Esc passes the panel by. Shown
    // again before its slide ended, it is in front again.
    void keysInALayerOnItsWayOutGoToThePageInFront_data()
    {
        QTest::addColumn<bool>("message");
        QTest::addRow("nothing over it") << false;
        QTest::addRow("a message over it") << true;
    }
    void keysInALayerOnItsWayOutGoToThePageInFront()
    {
        QFETCH(bool, message);
        auto *root = new FormPage(QStringLiteral("设置"));
        NavigationStack *stack = stackWindow(root);
        QVERIFY(stack);
        auto *panel = new QWidget(m_window.get());
        panel->setFocusPolicy(Qt::StrongFocus);
        panel->setGeometry(m_window->rect());
        int closes = 0;
        DesktopKeys::addLayer(panel, [&closes] { ++closes; });
        panel->show();
        panel->setFocus();
        QVERIFY(qh::test::nextTurn());
        QCOMPARE(m_window->focusWidget(), panel);
        QCOMPARE(DesktopKeys::frontLayerOf(m_window.get()), panel);

        if (message)
            ProgressHud::showSuccess(QStringLiteral("复制链接成功!"), m_window.get());
        DesktopKeys::setLeaving(panel, true);
        QVERIFY(panel->isVisible());
        QVERIFY(qh::test::nextTurn());
        QCOMPARE(m_window->focusWidget(), root->list);
        if (!message) {
            QCOMPARE(DesktopKeys::frontLayerOf(m_window.get()), nullptr);
            QTest::keyClick(m_window->focusWidget(), Qt::Key_Escape);
            QCOMPARE(closes, 0);
        }

        DesktopKeys::setLeaving(panel, false);
        QCOMPARE(DesktopKeys::frontLayerOf(m_window.get()), panel);
        QTest::keyClick(m_window->focusWidget(), Qt::Key_Escape);
        QCOMPARE(closes, 1);
        ProgressHud::dismissAll();
        delete panel;
    }

    // The focused view goes (a reply rebuilt it, a layer that had the keys
    // closed): the page in front has them back without a click, unless a
    // layer lies in front.
    void focusLostToNothingGoesBackToTheFrontPage()
    {
        auto *root = new FormPage(QStringLiteral("根"));
        NavigationStack *stack = stackWindow(root);
        QVERIFY(stack);
        auto *page = new FormPage(QStringLiteral("圈子"), 0);
        stack->pushPage(page, false);
        QCOMPARE(m_window->focusWidget(), page->list);
        auto *rebuilt = new ScrollView(page);
        rebuilt->setGeometry(0, 0, 300, 400);
        rebuilt->setContentSize(QSizeF(300, 2000));
        rebuilt->show();
        delete page->list;
        page->list = rebuilt;
        QVERIFY(qh::test::nextTurn());
        QCOMPARE(m_window->focusWidget(), rebuilt);

        // With a layer in front, the keys are the layer's business.
        auto *layer = new QWidget(m_window.get());
        layer->setGeometry(m_window->rect());
        DesktopKeys::addLayer(layer, [layer] { layer->hide(); });
        layer->show();
        auto *button = new QLineEdit(layer);
        button->show();
        button->setFocus();
        delete button;
        QVERIFY(qh::test::nextTurn());
        QVERIFY(!holds(page, m_window.get()));
        delete layer;
        QVERIFY(qh::test::nextTurn());
        QVERIFY(holds(page, m_window.get()));
    }
};

QTEST_MAIN(TestFocus)
#include "tst_focus.moc"
