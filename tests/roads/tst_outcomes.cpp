// What the user is told after a request or a write is what happened: a
// message the service took before its connection dropped is sent once and
// told as of unknown outcome, never as failed; a picture saved on a full
// disk is told as not saved and leaves no empty file behind.

#include "roadfixture.h"

#include "core/qsndefaultresult.h"
#include "core/qsnhttp.h"
#include "platform/views/appwindow.h"
#include "platform/widgets/actionsheet.h"
#include "platform/widgets/imageview.h"
#include "platform/widgets/progresshud.h"
#include "platform/widgets/webview.h"
#include "reading/article/qsntextcontentsviewcontroller.h"
#include "reading/gallery/qsalbumcell.h"
#include "reading/gallery/qsalbumcontroller.h"
#include "reading/gallery/qsalbumview.h"
#include "support/smalldisk.h"
#include "support/webwaits.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using qh::dev::Fault;

class TestOutcomes : public qh::test::RoadTest
{
    Q_OBJECT

    // The conversation with 清和晚报, reached from "我的" as a user does.
    bool openChat()
    {
        return logIn() && openMessages() && tapText(QStringLiteral("清和晚报"), 15000, true)
            && waitForPage(QStringLiteral("QSNMyMessageViewCotroller"))
            && waitFor(QStringLiteral("有新闻线索欢迎随时私信我们"));
    }

    // "首页", an article with pictures, its first picture tapped: the
    // gallery, its picture loaded.
    QSAlbumCell *openGallery()
    {
        qh::WebView *web = openArticle(QStringLiteral("周末去哪儿:城郊五条徒步路线推荐"));
        if (!web)
            return nullptr;
        auto *article = qobject_cast<QSNTextContentsViewController *>(topPage());
        if (!article || !QTest::qWaitFor([&] { return article->model()->imglist().size() == 3; }, 20000))
            return nullptr;
        const QPoint at = qh::test::elementCentre(web, QStringLiteral("article img"));
        if (at == QPoint(-1, -1))
            return nullptr;
        tapAt(web->mapTo(window(), at));
        if (!waitForPage(QStringLiteral("QSAlbumController")))
            return nullptr;
        auto *gallery = qobject_cast<QSAlbumController *>(topPage());
        QSAlbumCell *cell = nullptr;
        const bool loaded = QTest::qWaitFor(
            [&] {
                cell = gallery && gallery->isAppeared() ? gallery->albumView()->cellForIndex(0) : nullptr;
                return cell && !cell->loadedImage().isNull();
            },
            20000);
        return loaded ? cell : nullptr;
    }

    // A finger held on the picture until the sheet of choices shows, then
    // "保存到相册".
    bool saveByLongPress(QSAlbumCell *cell)
    {
        // A message overlay takes every touch while it shows: the user waits
        // for it to go.
        if (!QTest::qWaitFor([this] { return !qh::ProgressHud::isVisibleNow(window()); }, 15000))
            return false;
        QWidget *image = cell->imageView();
        const QPoint at = image->mapTo(window(), image->rect().center());
        QWindow *handle = window()->windowHandle();
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, at);
        const bool offered = QTest::qWaitFor(
            [] { return qh::ActionSheet::lastShown() && qh::ActionSheet::lastShown()->isVisible(); }, 15000);
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, at);
        return offered && tapText(QStringLiteral("保存到相册"), 15000, true);
    }

private Q_SLOTS:
    // The service stores the message and its connection drops before the
    // answer, on a connection the chat's pages went over: the message is
    // sent once (one Return, one message), the text stays in the input, and
    // the user reads that the outcome is unknown, not that it failed.
    void chatMessageTakenBeforeTheConnectionDropsGoesOnce()
    {
        QVERIFY(openChat());
        QWidget *input = findNamed(QStringLiteral("intputTextView"));
        QVERIFY(input);
        QVERIFY(tap(input));
        type(QStringLiteral("周六上午见"));
        server().setFault(QStringLiteral("SingleChat&a=send"), Fault::takeAndClose());
        const int told = messagesShown();
        press(Qt::Key_Return);
        QH_TRY_VERIFY(messagesShown() > told, qh::test::kClaimMs);
        shot(QStringLiteral("outcome_unknown_chat_message"));
        QVERIFY2(messageTexts().contains(QSNHttp::outcomeUnknownText()), qPrintable(messageTexts().join('\n')));
        QVERIFY(!messageTexts().contains(QStringLiteral("错误:\n网络连接已中断。")));
        // What was written stays, to be sent again once the user has looked.
        auto *field = qobject_cast<QPlainTextEdit *>(input);
        QVERIFY(field);
        QCOMPARE(field->toPlainText(), QStringLiteral("周六上午见"));
        // The conversation opened again asks for its messages after
        // anything the network layer could still send of the message.
        server().clearFaults();
        const int loads = server().requests(QStringLiteral("SingleChat&a=chatList")).size();
        QVERIFY(tapBack());
        QVERIFY(waitForPage(QStringLiteral("QSMessagerListViewController")));
        QVERIFY(tapText(QStringLiteral("清和晚报"), 15000, true));
        QVERIFY(waitForPage(QStringLiteral("QSNMyMessageViewCotroller")));
        QH_TRY_VERIFY(server().requests(QStringLiteral("SingleChat&a=chatList")).size() > loads,
                      qh::test::kClaimMs);
        QCOMPARE(server().requests(QStringLiteral("SingleChat&a=send")).size(), 1);
    }

    // "保存到相册" with the Pictures folder on a full disk says it was not
    // saved and why, and leaves no file; with room again it saves a whole
    // picture.
    void pictureSavedOnAFullDiskIsToldAndLeavesNothing()
    {
        qh::test::SmallDisk disk;
        if (!disk.problem().isEmpty())
            QSKIP(qPrintable(disk.problem()));
        // The user's Pictures folder is on that disk.
        QTemporaryDir config;
        QVERIFY(config.isValid());
        const QString pictures = disk.path() + QStringLiteral("/Pictures");
        QVERIFY(QDir().mkpath(pictures));
        QFile dirs(config.filePath(QStringLiteral("user-dirs.dirs")));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_PICTURES_DIR=\"" + QFile::encodeName(pictures) + "\"\n");
        dirs.close();
        const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
        const bool hadConfigHome = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        auto restore = qScopeGuard([&] {
            if (hadConfigHome)
                qputenv("XDG_CONFIG_HOME", configHome);
            else
                qunsetenv("XDG_CONFIG_HOME");
        });
        QCOMPARE(QSAlbumCell::picturesFolder(), pictures);

        QSAlbumCell *cell = openGallery();
        QVERIFY(cell);
        QVERIFY(disk.fill());
        QVERIFY(saveByLongPress(cell));
        QH_TRY_VERIFY(qh::ProgressHud::lastKind() == qh::ProgressHud::Kind::Error, qh::test::kClaimMs);
        shot(QStringLiteral("outcome_picture_on_a_full_disk"));
        const QString told = messageTexts().join(QLatin1Char('\n'));
        QVERIFY2(told.contains(QStringLiteral("保存失败")), qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("磁盘已满")), qPrintable(told));
        QVERIFY2(!told.contains(QStringLiteral("保存成功")), qPrintable(told));
        const QStringList left = QDir(pictures).entryList(QDir::Files | QDir::Hidden);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));

        // Room again: the picture is saved whole.
        QVERIFY(QFile::remove(disk.path() + QStringLiteral("/filler")));
        qh::ProgressHud::clearHistory();
        QVERIFY(saveByLongPress(cell));
        QH_TRY_VERIFY(qh::ProgressHud::lastKind() == qh::ProgressHud::Kind::Success, qh::test::kClaimMs);
        QCOMPARE(qh::ProgressHud::lastMessage(), QStringLiteral("保存成功"));
        const QStringList saved = QDir(pictures).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(saved.size(), 1);
        QCOMPARE(QImage(QDir(pictures).filePath(saved.first())).size(), cell->loadedImage().size());
        press(Qt::Key_Escape);
    }
};

QTEST_MAIN(TestOutcomes)
#include "tst_outcomes.moc"
