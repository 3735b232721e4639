// Small things a user meets on the way: "我的" after a logout, the block
// list with nobody blocked, the comment list after a login, the theme
// panel's bar, the file dialogs, and the scanner coming on screen.

#include "roadfixture.h"

#include "account/usercentre/qsnmyviewcontroller.h"
#include "platform/base/appconfig.h"
#include "platform/base/clock.h"
#include "platform/base/qttranslations.h"
#include "platform/kits/phoneapplication.h"
#include "platform/views/appwindow.h"
#include "platform/views/page.h"
#include "platform/views/screenmetrics.h"
#include "platform/views/tableview.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/dimmedoverlay.h"
#include "ui/trkinputview.h"
#include "ui/trkrefreshnotdatasview.h"

#include <QAbstractButton>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QDir>
#include <QScopeGuard>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLocale>
#include <QPlainTextEdit>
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

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(prepare());
        // As the qinghe program does before anything shows.
        QVERIFY(qh::installQtTranslations());
        QVERIFY(launch());
        QVERIFY(activate());
    }
    // From home, with the window active: a file dialog a function before
    // put away may have left the window without the keyboard.
    void init()
    {
        home();
        QVERIFY(activate());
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
    // its first page again for what changed, and for nothing twice. Two
    // things race after the login, the answer to the comment (after which
    // the list asks for the page that shows it) and the list coming back on
    // screen as the login page slides away (where the refresh hook asks for
    // a page when the login changed what pages show). Each order is walked
    // on purpose: the slide waits while the clock stands still, the comment
    // while the server holds it. Answered first, the comment's page is all
    // the list needs; back first, the list asks once for the login and once
    // more for the comment.
    void commentListLoadsOnceAfterALogin_data()
    {
        QTest::addColumn<bool>("commentFirst");
        QTest::addColumn<int>("firstPagesAfterLogin");
        QTest::newRow("comment answered first") << true << 1;
        QTest::newRow("list back first") << false << 2;
    }
    void commentListLoadsOnceAfterALogin()
    {
        QFETCH(bool, commentFirst);
        QFETCH(int, firstPagesAfterLogin);
        QVERIFY(tapTab(QStringLiteral("首页")));
        QVERIFY(waitForPage(QStringLiteral("QSNFoundViewController")));
        QWidget *row = scrollTo(QStringLiteral("周末去哪儿:城郊五条徒步路线推荐"));
        QVERIFY(row);
        QVERIFY(tap(row));
        QVERIFY(waitForPage(QStringLiteral("QSNTextContentsViewController")));
        QVERIFY(waitIdle(60000));
        // The comment button opens the list once the article's record has
        // said that comments are open.
        QWidget *commentsButton = findNamed(QStringLiteral("icon50_comment"));
        QVERIFY(commentsButton);
        QH_TRY_VERIFY(server().lastRequest(QStringLiteral("Doc&a=info")) && commentsButton->isEnabled(), 60000);
        QVERIFY(tap(commentsButton));
        QVERIFY(waitForPage(QStringLiteral("QSNCommentListViewController")));
        QVERIFY(waitIdle());
        QVERIFY(tapText(QStringLiteral("写评论")));
        // The sheet rises over the keyboard: its button is tapped where it
        // rests, and the words go in once its field has the keyboard.
        QWidget *send = nullptr;
        auto risen = [&] {
            send = findButton(QStringLiteral("发送"));
            return send && window()->rect().contains(QRect(send->mapTo(window(), QPoint(0, 0)), send->size()));
        };
        QTRY_VERIFY_WITH_TIMEOUT(risen() && TRKInputView::shareView()->inputTextView()->hasFocus(), 30000);
        type(QStringLiteral("说得好"));
        QTRY_VERIFY_WITH_TIMEOUT(send->isEnabled() && risen(), 30000);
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
        // The comment's page goes out in the same turn that says "评论成功".
        const auto commentTaken = [this] { return messageTexts().contains(QStringLiteral("评论成功")); };
        const int beforeLogin = firstPages();
        qh::Clock *clock = qh::Clock::instance();
        const auto clockRuns = qScopeGuard([clock] { clock->setManual(false); });
        if (commentFirst)
            clock->setManual(true);
        else
            server().setFault(QStringLiteral("Comment&a=post"), qh::dev::Fault::hold());
        QVERIFY(tap(findButton(QStringLiteral("登录"))));
        if (commentFirst) {
            // The login page stays while its slide stands still; the comment
            // goes out with the new session and is answered meanwhile.
            QH_TRY_VERIFY(commentTaken() && firstPages() > beforeLogin, 60000);
            QCOMPARE(topClass(), QStringLiteral("QSLoginaViewController"));
            clock->setManual(false);
        } else {
            QVERIFY(waitForPage(QStringLiteral("QSNCommentListViewController"), 60000));
            QVERIFY(!commentTaken());
            server().setFault(QStringLiteral("Comment&a=post"), qh::dev::Fault());
        }
        QVERIFY(waitForPage(QStringLiteral("QSNCommentListViewController"), 60000));
        QH_TRY_VERIFY(commentTaken(), 60000);
        QVERIFY(waitIdle());
        QCOMPARE(findAll(QStringLiteral("说得好"), true).size(), 1);
        shot(QStringLiteral("small_comment_list_after_login_") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
        // The reader goes on to the next page, which only the reader asks
        // for: every first page the login brought went out before it.
        const auto nextPageAsked = [this] {
            for (const auto &r : server().requests(QStringLiteral("Comment&a=latest"))) {
                if (r.form.value(QStringLiteral("page")) == QLatin1String("2"))
                    return true;
            }
            return false;
        };
        // Wheeled past the end, the list loads on once the wheel rests.
        for (int notch = 0; notch < 60 && !find(QStringLiteral("释放加载数据")); ++notch)
            wheelList(-3);
        QTRY_VERIFY_WITH_TIMEOUT(nextPageAsked(), 30000);
        QVERIFY(waitIdle());
        QCOMPARE(firstPages() - beforeLogin, firstPagesAfterLogin);
    }

    // The theme panel's bar sits where every other page's bar is, below
    // the status bar's strip, though the page hides the status bar.
    void themePanelBarSitsWithTheOtherBars()
    {
        QVERIFY(logIn());
        // The service's rows join the menu after the login and move the rows
        // below them: "直播" is tapped where it rests.
        auto *mine = qobject_cast<QSNMyViewController *>(topPage());
        QVERIFY(mine);
        const auto servedRows = [mine] {
            for (const QVariantList &section : mine->setTexts()) {
                if (!section.isEmpty() && section.first().typeId() != QMetaType::QString)
                    return true;
            }
            return false;
        };
        QH_TRY_VERIFY(servedRows(), 60000);
        // Where "我的" shows its title.
        QWidget *mineTitle = find(QStringLiteral("我的"), true);
        QVERIFY(mineTitle);
        const QRect mineBar = QRect(mineTitle->mapTo(window(), QPoint(0, 0)), mineTitle->size());
        QVERIFY(tapText(QStringLiteral("直播"), 15000, true));
        QVERIFY(waitForPage(QStringLiteral("QSNStartLiveViewController")));
        QTRY_VERIFY_WITH_TIMEOUT(topPage()->isAppeared(), 10000);
        QVERIFY(tap(findButton(QStringLiteral("＋ 主题"))));
        QWidget *heading = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((heading = find(QStringLiteral("选择主题"), true)) != nullptr, 30000);
        // Up once its slide has ended.
        QWidget *panel = topPage()->findChild<QWidget *>(QStringLiteral("themePanel"));
        QVERIFY(panel);
        QTRY_COMPARE_WITH_TIMEOUT(panel->y(), 0, 30000);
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

    // A flood of notifications while the app runs (pushes, or starts
    // handing theirs over): one alert at a time, the newest, over the page
    // dimmed once; answered, it opens the newest one's article.
    void notificationsShowOneAtATime()
    {
        QVERIFY(waitIdle());
        const int shownBefore = qh::AlertView::shownCount();
        QVERIFY(qh::AlertView::visibleAlerts().isEmpty());
        const QPoint spot(window()->width() / 2, 8);
        const int bright = qGray(window()->grab().toImage().pixel(spot));
        constexpr int kFlood = 300;
        for (int i = 1; i <= kFlood; ++i)
            qh::PhoneApplication::sharedApplication()->deliverRemoteNotification(
                {{QStringLiteral("docid"), QString::number(i == kFlood ? 1002 : 1001)},
                 {QStringLiteral("title"), QStringLiteral("快讯 %1").arg(i)},
                 {QStringLiteral("summary"), QStringLiteral("第 %1 条").arg(i)}});
        QCOMPARE(qh::AlertView::shownCount(), shownBefore + kFlood);
        const QList<qh::AlertView *> shown = qh::AlertView::visibleAlerts();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first()->title(), QStringLiteral("快讯 %1").arg(kFlood));
        // One dimmed layer over the page, which still shows through it.
        QTRY_COMPARE_WITH_TIMEOUT(window()->findChildren<qh::DimmedOverlay *>().size(), 1, 10000);
        // (Each layer lets 60 % of what lies under it through.)
        const int dimmed = qGray(window()->grab().toImage().pixel(spot));
        QVERIFY2(qAbs(dimmed - bright * 6 / 10) <= 12, qPrintable(QStringLiteral("%1 under the alert, %2 without it")
                                                                       .arg(dimmed).arg(bright)));
        shot(QStringLiteral("small_notification_flood"));
        const qsizetype asked = server().requests(QStringLiteral("Doc&a=info")).size();
        QVERIFY(tapText(QStringLiteral("确定"), 15000, true));
        QVERIFY(waitForPage(QStringLiteral("QSNTextContentsViewController")));
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(QStringLiteral("Doc&a=info")).size(), asked + 1, 30000);
        QCOMPARE(server().lastRequest(QStringLiteral("Doc&a=info"))->form.value(QStringLiteral("id")), QStringLiteral("1002"));
        QVERIFY(qh::AlertView::visibleAlerts().isEmpty());
        QVERIFY(waitIdle());
        QCOMPARE(server().requests(QStringLiteral("Doc&a=info")).size(), asked + 1);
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
