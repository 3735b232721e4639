#pragma once

// What the account tests share: the development server, a fresh profile
// and the manual clock per test (the shell's fixture), a window with the
// tab bar as its root, the account pages registered, and small steps to
// drive pages the way a user does.

#include "shell/shelltestfixture.h"

#include "account/accountpages.h"
#include "account/qsloginaviewcontroller.h"
#include "core/appuserinformation.h"
#include "core/qsnupdatedatas.h"
#include "platform/kits/kitjournal.h"
#include "platform/kits/partnerapps.h"
#include "platform/kits/sociallogin.h"
#include "platform/views/appwindow.h"
#include "platform/views/pageregistry.h"
#include "platform/views/screenmetrics.h"
#include "platform/views/tabbar.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/progresshud.h"
#include "shell/qsbaseviewcontroller.h"
#include "shell/qsnavigationcontroller.h"
#include "shell/qsnappinitdata.h"
#include "shell/qsnloginpresenter.h"
#include "shell/qsntabbarcontroller.h"

#include <QAbstractButton>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace qh::test {

class AccountTestFixture : public ShellTestFixture
{
protected:
    bool setUpWindow()
    {
        if (!startServer())
            return false;
        registerAccountPages();
        QSNLoginPresenter::install();
        Clock::instance()->setManual(true, startTime());
        ScreenMetrics::reset();
        m_window = new AppWindow;
        m_window->setRootPage(tabs());
        m_window->makeKeyAndVisible();
        return QTest::qWaitForWindowExposed(m_window);
    }
    void tearDownWindow()
    {
        delete m_window;
        m_window = nullptr;
        Clock::instance()->setManual(false);
        stopServer();
    }
    void beginAccountTest()
    {
        beginTest();
        ScreenMetrics::reset();
        AppUserInformation::logout();
        QSNUpdateDatas::updateManager()->reset();
        QSNAppInitData::initDataManager()->reset();
        SocialLogin::shared()->reset();
        WeChatApi::reset();
        KitJournal::clear();
        dismissAll();
        ProgressHud::clearHistory();
    }
    void endAccountTest()
    {
        dismissAll();
        // An alert a test left open would lie over the next test's pictures.
        for (AlertView *alert : AlertView::visibleAlerts())
            alert->dismiss();
        endTest();
    }

    QSNTabBarController *tabs() { return QSNTabBarController::shareTabBar(); }
    QSNavigationController *stack() { return tabs()->selectedViewController(); }
    // Lets navigation animations and delayed steps of the manual clock run.
    void settle(qint64 msecs = 600)
    {
        Clock::instance()->advance(msecs);
        QCoreApplication::processEvents();
    }
    // Closes whatever shows and goes back to the first tab's root.
    void dismissAll()
    {
        for (QSNavigationController *s : tabs()->viewControllers()) {
            while (s->presentedPage()) {
                s->dismissPage(false);
                settle();
            }
            s->popToRootViewControllerAnimated(false);
        }
        tabs()->setSelectedIndex(0);
        settle();
        ProgressHud::dismissAll();
    }

    // Pushes the page registered under `className` on the selected stack.
    template<typename T>
    T *push(const QString &className)
    {
        Page *page = PageRegistry::instance().create(className);
        stack()->pushViewController(page, false);
        settle();
        return qobject_cast<T *>(page);
    }

    // Logs a sample user in on the login page, as a user does, and waits
    // for the page to say so; back at the first tab's root afterwards.
    void logIn(const QString &mobile = QStringLiteral("13800000000"), const QString &password = QStringLiteral("123456"))
    {
        auto *page = push<QSLoginaViewController>(QStringLiteral("QSLoginaViewController"));
        QVERIFY(page);
        type(page->logView()->account_tf, mobile);
        type(page->logView()->pw_tf, password);
        click(page->logView()->loginBtn);
        QTRY_VERIFY(AppUserInformation::isLogin());
        QVERIFY(waitForMessage(QStringLiteral("登陆成功"), ProgressHud::Kind::Success));
        dismissAll();
    }

    // Types into a field as a user would (focus first).
    static void type(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        field->clear();
        bool ascii = true;
        for (QChar c : text)
            ascii = ascii && c.unicode() < 128;
        if (ascii) {
            QTest::keyClicks(field, text);
            return;
        }
        // Chinese comes from the input method as committed text.
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(field, &commit);
    }
    static void click(QAbstractButton *button) { QTest::mouseClick(button, Qt::LeftButton); }
    // Taps a tab of the bar along the bottom, as a finger would.
    void tapTab(int index)
    {
        TabBar *bar = tabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->itemRect(index).center());
        settle();
    }
    // The modal overlay no longer stands between the user and the page.
    static bool overlayGone(QWidget *window = nullptr)
    {
        return ProgressHud::currentKind(window) != ProgressHud::Kind::Spinner;
    }

    // The message the overlay showed last, once a reply came.
    static bool waitForMessage(const QString &text, ProgressHud::Kind kind, int timeout = 15000)
    {
        return QTest::qWaitFor(
            [&] { return ProgressHud::lastMessage() == text && ProgressHud::lastKind() == kind; }, timeout);
    }

    int requestCount(const QString &route) { return int(server().requests(route).size()); }
    QMap<QString, QString> lastForm(const QString &route)
    {
        const auto request = server().lastRequest(route);
        return request ? request->form : QMap<QString, QString>();
    }

    AppWindow *m_window = nullptr;
};

} // namespace qh::test
