// What the user is told after a request or a write is what happened: a
// chat message or a comment whose connection dropped is read back from
// the service, shown once when it was taken (the input empty), and back
// where it was typed when it was not; never told as failed when it went;
// a picture saved on a full disk is told as not saved and leaves no empty
// file behind.

#include "roadfixture.h"

#include "core/qsnchange.h"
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
#include "ui/trkinputview.h"
#include "support/replywaits.h"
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

    // The comments of an article from "首页", the sheet open with `words`
    // typed, its "发送" in reach.
    QWidget *commentSheetWith(const QString &words)
    {
        if (!activate() || !logIn() || !openArticle(QStringLiteral("周末去哪儿:城郊五条徒步路线推荐")))
            return nullptr;
        QWidget *comments = findNamed(QStringLiteral("icon50_comment"));
        if (!comments || !QTest::qWaitFor([&] { return comments->isEnabled(); }, 60000) || !tap(comments)
            || !waitForPage(QStringLiteral("QSNCommentListViewController")) || !waitIdle()
            || !tapText(QStringLiteral("写评论")))
            return nullptr;
        return typedInSheet(words);
    }
    // The sheet risen with its text focused, `words` typed: its "发送".
    QWidget *typedInSheet(const QString &words)
    {
        TRKInputView *sheet = TRKInputView::shareView();
        QWidget *send = nullptr;
        const auto risen = [&] {
            send = findButton(QStringLiteral("发送"));
            return send && window()->rect().contains(QRect(send->mapTo(window(), QPoint(0, 0)), send->size()));
        };
        if (!QTest::qWaitFor([&] { return risen() && sheet->inputTextView()->hasFocus(); }, 30000))
            return nullptr;
        type(words);
        return QTest::qWaitFor([&] { return risen() && send->isEnabled(); }, 30000) ? send : nullptr;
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
    // The connection of a message drops, after the service stored it or
    // before: the chat reads its newest page back. Stored, it shows once,
    // the input is empty, and a second Return sends nothing; not stored,
    // the words are still in the input and the user reads that it was not
    // sent, then sends it once. Never "failed" for what went, nor left as
    // unknown once read back.
    void chatMessageWithoutAnAnswerIsReadBack_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("kept");
        QTest::newRow("kept, then the connection dropped") << Fault::takeAndClose() << true;
        QTest::newRow("dropped before it was kept") << Fault::close() << false;
    }
    void chatMessageWithoutAnAnswerIsReadBack()
    {
        QFETCH(Fault, fault);
        QFETCH(bool, kept);
        const QString kSend = QStringLiteral("SingleChat&a=send");
        const QString words = QStringLiteral("周六上午见");
        QVERIFY(openChat());
        QWidget *input = findNamed(QStringLiteral("intputTextView"));
        QVERIFY(input);
        QVERIFY(tap(input));
        type(words);
        server().setFault(kSend, fault);
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!server().requests(kSend).isEmpty(), 15000);
        QVERIFY(qh::test::repliesHandled());
        QVERIFY(waitIdle());
        server().clearFaults();
        auto *field = qobject_cast<QPlainTextEdit *>(input);
        QVERIFY(field);
        QVERIFY2(!messageTexts().contains(QSNHttp::outcomeUnknownText()), qPrintable(messageTexts().join('\n')));
        QVERIFY(!messageTexts().contains(QStringLiteral("错误:\n网络连接已中断。")));
        if (kept) {
            QTRY_VERIFY_WITH_TIMEOUT(find(words, true), 15000);
            QVERIFY2(field->toPlainText().isEmpty() || field->toPlainText() == QStringLiteral("说点什么"),
                     qPrintable(field->toPlainText()));
            shot(QStringLiteral("outcome_chat_read_back_kept"));
            // Nothing left to send twice.
            QTRY_VERIFY_WITH_TIMEOUT(!qh::ProgressHud::isVisibleNow(window()), 15000);
            QVERIFY(tap(input));
            press(Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(messageTexts().contains(QStringLiteral("请您输入内容")), 15000);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(messageTexts().contains(QSNChange::kNotTaken), 15000);
            QCOMPARE(field->toPlainText(), words);
            QVERIFY(!find(words, true));
            shot(QStringLiteral("outcome_chat_read_back_not_kept"));
            // Sent again, once.
            QVERIFY(waitIdle());
            QTRY_VERIFY_WITH_TIMEOUT(!qh::ProgressHud::isVisibleNow(window()), 15000);
            QVERIFY(tap(input));
            press(Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(find(words, true), 15000);
        }
        QVERIFY(qh::test::repliesHandled());
        QVERIFY(waitIdle());
        QCOMPARE(findAll(words, true).size(), 1);
        QCOMPARE(server().requests(kSend).size(), kept ? 1 : 2);
    }

    // The connection of a comment drops, after the service took it or
    // before: the article's newest comments are read back. Taken, it shows
    // once in the list and the sheet is not offered with it again; not
    // taken, the sheet is back with the words, as typed, and the user reads
    // that it was not sent; sent from there, it is posted once.
    void commentWithoutAnAnswerIsReadBack_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("taken");
        QTest::newRow("taken, then the connection dropped") << Fault::takeAndClose() << true;
        QTest::newRow("dropped before it was taken") << Fault::close() << false;
    }
    void commentWithoutAnAnswerIsReadBack()
    {
        QFETCH(Fault, fault);
        QFETCH(bool, taken);
        const QString kPost = QStringLiteral("Comment&a=post");
        const QString words = QStringLiteral("路线三最好走");
        QWidget *send = commentSheetWith(words);
        QVERIFY(send);
        server().setFault(kPost, fault);
        QVERIFY(tap(send));
        QTRY_VERIFY_WITH_TIMEOUT(!server().requests(kPost).isEmpty(), 15000);
        QVERIFY(qh::test::repliesHandled());
        QVERIFY(waitIdle());
        server().clearFaults();
        TRKInputView *sheet = TRKInputView::shareView();
        QVERIFY2(!messageTexts().contains(QSNHttp::outcomeUnknownText()), qPrintable(messageTexts().join('\n')));
        if (taken) {
            QTRY_VERIFY_WITH_TIMEOUT(messageTexts().contains(QStringLiteral("评论成功")), 15000);
            QTRY_VERIFY_WITH_TIMEOUT(find(words, true), 15000);
            QVERIFY(!sheet->isOpen());
            shot(QStringLiteral("outcome_comment_read_back_taken"));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(messageTexts().contains(QSNChange::kNotTaken), 15000);
            QTRY_VERIFY_WITH_TIMEOUT(sheet->isOpen(), 15000);
            QCOMPARE(sheet->inputTextView()->toPlainText(), words);
            QVERIFY(sheet->inputTextView()->hasFocus());
            shot(QStringLiteral("outcome_comment_read_back_not_taken"));
            QTRY_VERIFY_WITH_TIMEOUT(!qh::ProgressHud::isVisibleNow(window()), 15000);
            QVERIFY(tap(findButton(QStringLiteral("发送"))));
            QTRY_VERIFY_WITH_TIMEOUT(messageTexts().contains(QStringLiteral("评论成功")), 15000);
            QTRY_VERIFY_WITH_TIMEOUT(find(words, true), 15000);
        }
        QVERIFY(qh::test::repliesHandled());
        QVERIFY(waitIdle());
        QCOMPARE(findAll(words, true).size(), 1);
        QCOMPARE(server().requests(kPost).size(), taken ? 1 : 2);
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
