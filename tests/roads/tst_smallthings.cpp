// Small things a user meets on the way: "我的" after a logout, the block
// list with nobody blocked, the comment list after a login, the theme
// panel's bar, the file dialogs, and the scanner coming on screen.

#include "roadfixture.h"

#include "account/usercentre/qsnmyviewcontroller.h"
#include "platform/base/appconfig.h"
#include "platform/base/qttranslations.h"
#include "platform/kits/phoneapplication.h"
#include "platform/views/appwindow.h"
#include "platform/views/page.h"
#include "platform/views/screenmetrics.h"
#include "platform/views/tableview.h"
#include "platform/widgets/alertview.h"
#include "ui/trkrefreshnotdatasview.h"

#include <QAbstractButton>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QDir>
#include <QScopeGuard>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

namespace {
QStringList g_warnings;
QtMessageHandler g_previous = nullptr;
void keepWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg)
        g_warnings << message;
    if (g_previous)
        g_previous(type, context, message);
}
} // namespace

class TestSmallThingsRoads : public qh::test::RoadTest
{
    Q_OBJECT

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(window()->windowHandle(), Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(prepare());
        // As the qinghe program does before anything shows.
        QVERIFY(qh::installQtTranslations());
        QVERIFY(launch());
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
    }

    // After "退出登录" the card shows the round avatar picture alone, as
    // before the login: no button frame round it.
    void mineAfterLogoutShowsThePlainAvatar()
    {
        QVERIFY(tapTab(QStringLiteral("我的")));
        QVERIFY(waitForPage(QStringLiteral("QSNMyViewController")));
        QVERIFY(waitIdle());
        auto *mine = qobject_cast<QSNMyViewController *>(topPage());
        QVERIFY(mine);
        QVERIFY(mine->pcView()->avatarButton());
        const QImage before = mine->pcView()->avatarButton()->grab().toImage();
        shot(QStringLiteral("small_mine_before_login"));

        QVERIFY(logIn());
        QWidget *arrow = findNamed(QStringLiteral("arrow"));
        QVERIFY(tap(arrow));
        QVERIFY(waitForPage(QStringLiteral("QSPersonalSettingsViewController")));
        QVERIFY(waitIdle());
        QVERIFY(tap(findButton(QStringLiteral("退出登录"))));
        QVERIFY(waitForPage(QStringLiteral("QSNMyViewController")));
        QVERIFY(waitFor(QStringLiteral("立即登录")));
        QVERIFY(waitIdle());
        QTRY_VERIFY_WITH_TIMEOUT(topPage()->isAppeared(), 10000);
        shot(QStringLiteral("small_mine_after_logout"));
        // The card is made anew for the logged-out user.
        QAbstractButton *avatar = mine->pcView()->avatarButton();
        QVERIFY(avatar);
        QVERIFY(!avatar->hasFocus());
        QCOMPARE(avatar->grab().toImage(), before);
    }

    // The block list of a user who blocked nobody says so.
    void blockListWithNobodyBlockedSaysSo()
    {
        QVERIFY(logIn());
        QVERIFY(openMessages());
        QVERIFY(tapText(QStringLiteral("屏蔽列表"), 5000, true));
        QVERIFY(waitForPage(QStringLiteral("QSNShieldindListViewController")));
        QTRY_VERIFY_WITH_TIMEOUT(server().lastRequest(QStringLiteral("SingleChat&a=blocklist")).has_value(), 15000);
        QVERIFY(waitIdle());
        QVERIFY(waitFor(TRKRefreshNotDatasView::textForType(TRKRefreshNotDatasView::NoData), 10000, true));
        shot(QStringLiteral("small_block_list_empty"));
    }

    // Logged in from the comment list to send a comment: the list asks for
    // its first page once after the login.
    void commentListLoadsOnceAfterALogin()
    {
        QVERIFY(tapTab(QStringLiteral("首页")));
        QVERIFY(waitForPage(QStringLiteral("QSNFoundViewController")));
        QWidget *row = scrollTo(QStringLiteral("周末去哪儿:城郊五条徒步路线推荐"));
        QVERIFY(row);
        QVERIFY(tap(row));
        QVERIFY(waitForPage(QStringLiteral("QSNTextContentsViewController")));
        QVERIFY(waitIdle(60000));
        QWidget *commentsButton = findNamed(QStringLiteral("icon50_comment"));
        QVERIFY(tap(commentsButton));
        QVERIFY(waitForPage(QStringLiteral("QSNCommentListViewController")));
        QVERIFY(waitIdle());
        QVERIFY(tapText(QStringLiteral("写评论")));
        // The sheet rises over the keyboard: its button is tapped where it rests.
        QWidget *send = nullptr;
        auto risen = [&] {
            send = findButton(QStringLiteral("发送"));
            return send && window()->rect().contains(QRect(send->mapTo(window(), QPoint(0, 0)), send->size()));
        };
        QTRY_VERIFY_WITH_TIMEOUT(risen(), 5000);
        type(QStringLiteral("说得好"));
        QTRY_VERIFY_WITH_TIMEOUT(send->isEnabled() && risen(), 5000);
        QVERIFY(tap(send));
        // The service wants a login first.
        QVERIFY(waitForPage(QStringLiteral("QSLoginaViewController")));
        QVERIFY(waitIdle());
        QVERIFY(tapText(QStringLiteral("请输入手机号码")));
        type(QStringLiteral("13800000000"));
        QVERIFY(tapText(QStringLiteral("请输入密码")));
        type(QStringLiteral("123456"));
        const auto firstPages = [this] {
            int n = 0;
            for (const auto &r : server().requests(QStringLiteral("Comment&a=latest")))
                n += r.form.value(QStringLiteral("page")) == QLatin1String("1") ? 1 : 0;
            return n;
        };
        const int beforeLogin = firstPages();
        QVERIFY(tap(findButton(QStringLiteral("登录"))));
        QVERIFY(waitForPage(QStringLiteral("QSNCommentListViewController")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("说得好")), 15000);
        QVERIFY(waitIdle());
        // A pull afterwards: every first page the login brought came before it.
        const int afterLogin = firstPages();
        wheelList(3);
        QTRY_COMPARE_WITH_TIMEOUT(firstPages(), afterLogin + 1, 15000);
        QVERIFY(waitIdle());
        QCOMPARE(afterLogin - beforeLogin, 1);
        shot(QStringLiteral("small_comment_list_after_login"));
    }

    // The theme panel's bar sits where every other page's bar is, below
    // the status bar's strip, though the page hides the status bar.
    void themePanelBarSitsWithTheOtherBars()
    {
        QVERIFY(logIn());
        // Where "我的" shows its title.
        QWidget *mineTitle = find(QStringLiteral("我的"), true);
        QVERIFY(mineTitle);
        const QRect mineBar = QRect(mineTitle->mapTo(window(), QPoint(0, 0)), mineTitle->size());
        QVERIFY(tapText(QStringLiteral("直播"), 15000, true));
        QVERIFY(waitForPage(QStringLiteral("QSNStartLiveViewController")));
        QTRY_VERIFY_WITH_TIMEOUT(topPage()->isAppeared(), 10000);
        QVERIFY(tap(findButton(QStringLiteral("＋ 主题"))));
        QWidget *heading = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((heading = find(QStringLiteral("选择主题"), true)) != nullptr, 5000);
        // Up once its slide has ended.
        QWidget *panel = topPage()->findChild<QWidget *>(QStringLiteral("themePanel"));
        QVERIFY(panel);
        QTRY_COMPARE_WITH_TIMEOUT(panel->y(), 0, 5000);
        const QRect bar = QRect(heading->mapTo(window(), QPoint(0, 0)), heading->size());
        shot(QStringLiteral("small_theme_panel"));
        QVERIFY2(bar.top() >= int(qh::ScreenMetrics::kStatusBarHeight),
                 qPrintable(QStringLiteral("the heading starts at %1").arg(bar.top())));
        QVERIFY2(std::abs(bar.center().y() - mineBar.center().y()) <= 4,
                 qPrintable(QStringLiteral("%1 against %2").arg(bar.center().y()).arg(mineBar.center().y())));
    }

    // The file dialog behind "头像": the window's width, in Chinese down to
    // its type column and dates.
    void fileDialogFitsTheWindowInChinese()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("相册")));
        QVERIFY(logIn());
        QVERIFY(tap(findNamed(QStringLiteral("arrow"))));
        QVERIFY(waitForPage(QStringLiteral("QSPersonalSettingsViewController")));
        QVERIFY(waitIdle());

        // Looked at while it shows (it holds the tap until it closes).
        QSize size;
        QString type;
        QString date;
        QString expectedDate;
        bool looked = false;
        auto *poll = new QTimer(this);
        poll->setInterval(50);
        connect(poll, &QTimer::timeout, this, [&] {
            QFileDialog *dialog = nullptr;
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (auto *candidate = qobject_cast<QFileDialog *>(top); candidate && candidate->isVisible())
                    dialog = candidate;
            }
            if (!dialog)
                return;
            if (dialog->directory().absolutePath() != QDir(folder.path()).absolutePath())
                dialog->setDirectory(folder.path());
            auto *view = dialog->findChild<QTreeView *>();
            auto *files = dialog->findChild<QFileSystemModel *>();
            if (!view || !files)
                return;
            const QModelIndex source = files->index(folder.filePath(QStringLiteral("相册")));
            if (!source.isValid() || !files->lastModified(source).isValid())
                return;
            const QModelIndex row = dialog->proxyModel() ? dialog->proxyModel()->mapFromSource(source) : source;
            type = view->model()->index(row.row(), 2, row.parent()).data().toString();
            date = view->model()->index(row.row(), 3, row.parent()).data().toString();
            expectedDate = QLocale(QLocale::Chinese, QLocale::China).toString(files->lastModified(source), QLocale::ShortFormat);
            if (type.isEmpty() || date.isEmpty())
                return;
            size = dialog->size();
            poll->stop();
            qh::test::saveScreen(dialog, QStringLiteral("roads_small_file_dialog"));
            looked = true;
            dialog->reject();
        });
        poll->start();
        QVERIFY(tapText(QStringLiteral("头像"), 5000, true));
        QTRY_VERIFY_WITH_TIMEOUT(looked, 30000);
        delete poll;
        QVERIFY2(size.width() <= window()->width(), qPrintable(QString::number(size.width())));
        QCOMPARE(type, QStringLiteral("文件夹"));
        QCOMPARE(date, expectedDate);
        QCOMPARE(topClass(), QStringLiteral("QSPersonalSettingsViewController"));
    }

    // The scanner comes on screen, again and again, without Qt warning
    // that its scan line's animation could not be resumed.
    void scannerAppearsWithoutAnimationWarnings()
    {
        QVERIFY(tapTab(QStringLiteral("首页")));
        QVERIFY(waitForPage(QStringLiteral("QSNFoundViewController")));
        QWidget *scan = findNamed(QStringLiteral("icon50_shao"));
        QVERIFY(scan);
        QTRY_VERIFY_WITH_TIMEOUT(scan->isEnabled(), 10000);
        g_warnings.clear();
        g_previous = qInstallMessageHandler(keepWarnings);
        const auto restore = qScopeGuard([] { qInstallMessageHandler(g_previous); });
        for (int i = 0; i < 2; ++i) {
            QVERIFY(tap(scan));
            QVERIFY(waitForPage(QStringLiteral("QSNScanCodeViewController")));
            QTRY_VERIFY_WITH_TIMEOUT(topPage()->isAppeared(), 10000);
            QVERIFY(tapBack());
            QVERIFY(waitForPage(QStringLiteral("QSNFoundViewController")));
            QTRY_VERIFY_WITH_TIMEOUT(topPage()->isAppeared(), 10000);
        }
        QVERIFY2(!g_warnings.join(QLatin1Char('\n')).contains(QStringLiteral("QAbstractAnimation")),
                 qPrintable(g_warnings.join(QLatin1Char('\n'))));
    }

    // A notification that arrives while the app runs: its summary shows
    // line by line, as it was written.
    void notificationSummaryKeepsItsLines()
    {
        qh::PhoneApplication::sharedApplication()->deliverRemoteNotification(
            {{QStringLiteral("docid"), QStringLiteral("1001")},
             {QStringLiteral("title"), QStringLiteral("地铁三号线")},
             {QStringLiteral("summary"), QStringLiteral("今日开通\n早晚高峰4分钟一班")}});
        QTRY_VERIFY_WITH_TIMEOUT(!qh::AlertView::visibleAlerts().isEmpty(), 10000);
        QWidget *message = qh::AlertView::lastShown()->widget()->findChild<QWidget *>(QStringLiteral("message"));
        QVERIFY(message);
        const int line = QFontMetrics(message->font()).lineSpacing();
        QVERIFY2(message->height() >= 2 * line, qPrintable(QStringLiteral("%1 < 2 x %2").arg(message->height()).arg(line)));
        shot(QStringLiteral("small_notification_lines"));
        press(Qt::Key_Escape);
        QVERIFY(qh::AlertView::visibleAlerts().isEmpty());
    }
};

QTEST_MAIN(TestSmallThingsRoads)
#include "tst_smallthings.moc"
