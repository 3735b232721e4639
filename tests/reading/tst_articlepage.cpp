// The article page, its web bridge and the advertisement web page, driven
// offscreen against the development server with a real web engine.

#include "pageparts/web/qsnwebviewclick.h"
#include "reading/article/qsntextcontentsviewcontroller.h"
#include "reading/comments/qsncommentlistviewcontroller.h"
#include "reading/readingpages.h"
#include "pageparts/share/qsnshareview.h"
#include "pageparts/web/qsnwebprogressview.h"
#include "pageparts/web/qsnwebview.h"
#include "reading/web/qswebviewcontroller.h"

#include "core/appuserinformation.h"
#include "core/qsndefaultresult.h"
#include "platform/base/appconfig.h"
#include "platform/base/notificationcenter.h"
#include "platform/kits/analytics.h"
#include "platform/views/appwindow.h"
#include "platform/views/navigationstack.h"
#include "platform/views/pageregistry.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/progresshud.h"
#include "shell/qsnadvertisemodel.h"
#include "shell/qsnarticleopener.h"
#include "support/devserverfixture.h"
#include "support/login.h"
#include "support/pagewindow.h"
#include "support/replywaits.h"
#include "support/testsupport.h"
#include "support/webwaits.h"
#include "ui/badges.h"
#include "ui/qsresetview.h"
#include "ui/trkinputview.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

using qh::ProgressHud;
using qh::dev::Fault;

namespace {

// Scans every event the shared analytics recorder holds, and init resets it before each case, so a
// match can come from any earlier step of the same case; true on the first event whose id equals
// `id`, false on an empty log.
bool hasEvent(const QString &id)
{
    const auto events = qh::Analytics::shared()->events();
    return std::any_of(events.cbegin(), events.cend(), [&](const auto &e) { return e.id == id; });
}

} // namespace

// Each private slot is one QtTest case; QtTest calls init before and cleanup after every case, and
// once per data row for cases with a _data function, so each case starts logged out, with a fresh
// profile, a fresh recording login presenter, a new window and a new navigation stack.
class TestArticlePage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void opensByIdWithScriptObject();
    void followFromThePage();
    // QtTest runs followAfterLoginShowsTheAuthorFollowed once for each row this function adds; the
    // same pairing holds for the other _data slots below.
    void followAfterLoginShowsTheAuthorFollowed_data();
    void followAfterLoginShowsTheAuthorFollowed();
    void commandsFromThePage();
    void articleAndPayLinks();
    void foreignPageGetsNothing();
    void framesInsideTheArticleCommandNothing_data();
    void framesInsideTheArticleCommandNothing();
    void favourite();
    void commentBarStates_data();
    void commentBarStates();
    void linkTapHidesBarAndBackRestores();
    void failedRequestOffersReload();
    void pagePanels();
    void advertPage_data();
    void advertPage();

private:
    // Goes through the fixture, so it is only usable between initTestCase and cleanupTestCase,
    // while m_server is set.
    qh::dev::DevServer &server() { return m_server->server(); }
    QSNTextContentsViewController *openArticle(const QString &docid);
    bool waitForLoad(qh::WebView *view);
    QSNTextContentsViewController *topArticle() const
    {
        return qobject_cast<QSNTextContentsViewController *>(m_stack->topPage());
    }

    // Lives for the whole run: made in initTestCase, released in cleanupTestCase; its settings
    // file is reloaded into AppConfig after every case.
    std::unique_ptr<qh::test::DevServerFixture> m_server;
    // Pages registered in initTestCase read the user defaults: a profile
    // for the whole program, so nothing is read from HOME's folders.
    qh::test::TempProfile m_programProfile;
    // Replaced in init and released last in cleanup, after the logout and the settings reload.
    std::unique_ptr<qh::test::TempProfile> m_profile;
    // Shared with the presenter installed in init, which holds its own pointer to the same state,
    // so the presentation count and the kept login block stay readable here after the session
    // drops the presenter in cleanup.
    std::shared_ptr<qh::test::RecordingLoginPresenter::State> m_login;
    // Made in init and closed in cleanup, where the close is checked with QVERIFY.
    qh::AppWindow *m_window = nullptr;
    // The stack showStack puts into the window; every push and pop in the cases goes through it,
    // and topPage is how a case sees what a tap opened.
    qh::NavigationStack *m_stack = nullptr;
};

void TestArticlePage::initTestCase()
{
    m_server = std::make_unique<qh::test::DevServerFixture>();
    // A failure here fails initTestCase, and QtTest then runs none of the cases.
    QVERIFY(m_server->isReady());
    // The reading pages must be registered before any case pushes an article.
    registerReadingPages();
    // Stand-ins of the pages of other subsystems, recording what they get.
    for (const QString &name : {QSNWebViewClick::kPayPageClass, QSNWebViewClick::kGalleryPageClass,
                                QSNWebViewClick::kSpacePageClass})
        qh::PageRegistry::instance().registerPage(name, [] { return new qh::Page; });
}

void TestArticlePage::init()
{
    m_profile = std::make_unique<qh::test::TempProfile>();
    // Every case starts logged out; cases that need a session log in themselves with
    // loginSampleUser.
    AppUserInformation::logout();
    // Cases compare request counts such as exactly two Doc&a=info or none of Zone&a=follow, which
    // hold only if what the server recorded starts afresh here.
    server().reset();
    // lastKind and lastMessage are read from the HUD history, so a success left over from an
    // earlier case would satisfy those checks at once.
    ProgressHud::clearHistory();
    // Empties the recorder hasEvent reads, for the same reason.
    qh::Analytics::shared()->reset();
    // The fresh state starts with presented at 0, which framesInsideTheArticleCommandNothing
    // compares exactly.
    m_login = qh::test::RecordingLoginPresenter::install();
    m_window = new qh::AppWindow;
    // The page stack the cases push onto lives in this new window.
    m_stack = qh::test::showStack(m_window);
}

void TestArticlePage::cleanup()
{
    // Runs even after a failed QVERIFY ended the case early, so a HUD left up by that case does
    // not carry over.
    ProgressHud::dismissAll();
    // The share view is a shared manager, not owned by any page; a case that stopped before its
    // dimss call would leave it shown for the next case.
    if (QSNShareView::shareManager()->isShown())
        QSNShareView::shareManager()->hide();
    // A window that does not close fails the current case from here.
    QVERIFY(qh::test::closeWindow(m_window));
    AppUserInformation::logout();
    // Removes the recorder from the session; its State stays alive through m_login until the next
    // init replaces it.
    AppUserInformation::setLoginPresenter(nullptr);
    // Reloading the fixture's settings undoes setValue calls made by foreignPageGetsNothing and
    // advertPage for the content, pay and e-paper hosts.
    qh::AppConfig::instance().load(m_server->settingsFile());
    m_profile.reset();
}

void TestArticlePage::cleanupTestCase()
{
    // Stops the development server after the last case.
    m_server.reset();
}

bool TestArticlePage::waitForLoad(qh::WebView *view)
{
    // The article's own request comes first, and on a loaded machine it
    // alone may take seconds.
    QSignalSpy finished(view, &qh::WebView::didFinishLoad);
    // Only a didFinishLoad emitted after the spy exists is counted; false if none comes within
    // kCertainMs.
    return finished.wait(qh::test::kCertainMs);
}

// Returns null when the push is refused, when the top page is not an article page or has no web
// view, or when no load finishes in time; callers QVERIFY the result.
QSNTextContentsViewController *TestArticlePage::openArticle(const QString &docid)
{
    if (!QSNArticleOpener::pushArticle(m_stack, docid))
        return nullptr;
    // topArticle casts whatever page is on top, so this is null if the push left some other page
    // there.
    auto *page = topArticle();
    if (!page || !page->webView())
        return nullptr;
    if (!waitForLoad(page->webView()))
        return nullptr;
    return page;
}

void TestArticlePage::opensByIdWithScriptObject()
{
    QSNTextContentsViewController *page = openArticle(QStringLiteral("1006"));
    QVERIFY(page);
    // Logged out, the article's info request must have carried id 1006 and an empty token.
    const auto info = server().lastRequest(QStringLiteral("Doc&a=info"));
    QVERIFY(info.has_value());
    QCOMPARE(info->form.value(QStringLiteral("id")), QStringLiteral("1006"));
    QCOMPARE(info->form.value(QStringLiteral("token")), QString());

    // Once loaded, the page takes its title from the author in its model.
    QCOMPARE(page->title(), page->model()->author());
    QVERIFY(!page->title().isEmpty());
    QVERIFY(!page->commentsView()->isHidden());
    // 44 is the bottom space kept while the comment bar shows; commentBarStates expects 0 when the
    // bar is hidden.
    QCOMPARE(page->bottomConstrain(), 44);
    // The loading overlay goes away after a successful load; failedRequestOffersReload covers the
    // case where it stays.
    QVERIFY(page->loadingBackgroundView()->isHidden());

    qh::WebView *web = page->webView();
    // The script object qsapp is in place, with the app's version, installed flag, a logged-out
    // user with an empty token, and a user_space function.
    QCOMPARE(qh::test::evaluate(web, QStringLiteral("typeof qsapp")).toString(), QStringLiteral("object"));
    QCOMPARE(qh::test::evaluate(web, QStringLiteral("qsapp.version")).toString(), qh::AppConfig::instance().appVersion());
    QCOMPARE(qh::test::evaluate(web, QStringLiteral("qsapp.installed")).toInt(), 1);
    QCOMPARE(qh::test::evaluate(web, QStringLiteral("qsapp.user.is_logined")).toInt(), 0);
    QCOMPARE(qh::test::evaluate(web, QStringLiteral("qsapp.user.token")).toString(), QString());
    QCOMPARE(qh::test::evaluate(web, QStringLiteral("typeof qsapp.user.user_space")).toString(), QStringLiteral("function"));

    // The picture list is read from the page after loading.
    QH_TRY_COMPARE(page->model()->imglist().size(), 3, qh::test::kCertainMs);
    // Waits for the harvest to end so the screenshot below is not taken mid-read.
    QH_TRY_VERIFY(!page->isHarvesting(), qh::test::kCertainMs);
    // pagePainted requires a complete document, every image loaded, two animation frames drawn and
    // a grab that is not one flat colour.
    QVERIFY(qh::test::pagePainted(web));
    qh::test::saveScreen(m_window, QStringLiteral("article_page"));
}

void TestArticlePage::followFromThePage()
{
    // Logging in before opening means the bridge reports is_logined 1 and the same token the
    // follow request must carry.
    const QString token = qh::test::loginSampleUser();
    QVERIFY(!token.isEmpty());
    QSNTextContentsViewController *page = openArticle(QStringLiteral("1001"));
    QVERIFY(page);
    qh::WebView *web = page->webView();
    QCOMPARE(qh::test::evaluate(web, QStringLiteral("qsapp.user.is_logined")).toInt(), 1);
    QCOMPARE(qh::test::evaluate(web, QStringLiteral("qsapp.user.token")).toString(), token);

    // A real mouse click in the page, so the page's own follow command reaches the app as a
    // navigation.
    QVERIFY(qh::test::clickElement(web, QStringLiteral("#follow")));
    QTRY_VERIFY_WITH_TIMEOUT(server().lastRequest(QStringLiteral("Zone&a=follow")).has_value(), 5000);
    const auto sent = server().lastRequest(QStringLiteral("Zone&a=follow"));
    // 20001 is the uid the follow request carries for the author of article 1001;
    // commandsFromThePage finds the same uid on the author space page.
    QCOMPARE(sent->form.value(QStringLiteral("uid")), QStringLiteral("20001"));
    QCOMPARE(sent->form.value(QStringLiteral("token")), token);
    QVERIFY(hasEvent(QStringLiteral("Detail_webview_follow")));
    // The follow's reply ends in a success HUD, polled for up to 5 s.
    QTRY_COMPARE_WITH_TIMEOUT(ProgressHud::lastKind(), ProgressHud::Kind::Success, 5000);
    // The command never loads: the article stays.
    QVERIFY(web->url().toString().contains(QLatin1String("article.html")));
}

void TestArticlePage::followAfterLoginShowsTheAuthorFollowed_data()
{
    // Decides which held request the case answers first.
    QTest::addColumn<bool>("recordFirst");
    // The fresh article's record and the follow's answer race; either way
    // the page shows the author as the service has it after the follow.
    QTest::newRow("record answered first") << true;
    QTest::newRow("follow answered first") << false;
}

// A follow tapped while logged out: after the login the page this one
// replaces goes, the follow still goes out, and the fresh page shows the
// author followed.
void TestArticlePage::followAfterLoginShowsTheAuthorFollowed()
{
    QFETCH(bool, recordFirst);
    QSNTextContentsViewController *page = openArticle(QStringLiteral("1002"));
    QVERIFY(page);
    // A QPointer turns null once the page is destroyed, which is how the case sees the login
    // replace it.
    QPointer<QSNTextContentsViewController> asked(page);
    QVERIFY(qh::test::clickElement(page->webView(), QStringLiteral("#follow")));
    // The click, made logged out, must reach the recording presenter exactly once before anything
    // else happens.
    QTRY_COMPARE_WITH_TIMEOUT(m_login->presented, 1, 10000);

    // Both requests are held at the server so the case picks the order they are answered in.
    server().setFault(QStringLiteral("Doc&a=info"), Fault::hold());
    server().setFault(QStringLiteral("Zone&a=follow"), Fault::hold());
    // The login itself goes through home/login, which is not held.
    QVERIFY(!qh::test::loginSampleUser().isEmpty());
    // Running the kept block stands for a completed login; right after it the fresh article page
    // is already on top.
    m_login->loginBlock();
    QSNTextContentsViewController *fresh = topArticle();
    QVERIFY(fresh && fresh != page);
    // The page that asked for the follow is destroyed once the fresh one replaces it.
    QTRY_VERIFY_WITH_TIMEOUT(!asked, 10000);
    // The follow still goes out after its page is gone, with the author of article 1002 as uid
    // 20002.
    QTRY_VERIFY_WITH_TIMEOUT(server().lastRequest(QStringLiteral("Zone&a=follow")).has_value(), 10000);
    QCOMPARE(server().lastRequest(QStringLiteral("Zone&a=follow"))->form.value(QStringLiteral("uid")),
             QStringLiteral("20002"));
    // Two info requests: one from the first page and one from the fresh page, still held.
    QTRY_VERIFY_WITH_TIMEOUT(server().requests(QStringLiteral("Doc&a=info")).size() == 2, 10000);

    const QString followText = QStringLiteral("document.getElementById('follow').textContent");
    if (recordFirst) {
        // releaseHeld returns how many held requests it let through; exactly one info request must
        // have been waiting.
        QCOMPARE(server().releaseHeld(QStringLiteral("Doc&a=info")), 1);
        // The record is in, the follow not yet answered: the article does
        // not wait for it, and shows the author as the record has him.
        QVERIFY(qh::test::pageLoaded(fresh->webView(), QStringLiteral("article.html")));
        // The follow label still reads as not followed, and the model agrees, while the follow's
        // answer is held.
        QCOMPARE(qh::test::evaluate(fresh->webView(), followText).toString(), QStringLiteral("+ 关注"));
        QVERIFY(fresh->loadingBackgroundView()->isHidden());
        QVERIFY(!fresh->model()->followed());
        // Only now does the follow's answer go out, after the page has shown the record.
        QCOMPARE(server().releaseHeld(QStringLiteral("Zone&a=follow")), 1);
    } else {
        // Here the follow is answered first: its success message appears before the record is
        // released.
        QCOMPARE(server().releaseHeld(QStringLiteral("Zone&a=follow")), 1);
        QTRY_COMPARE_WITH_TIMEOUT(ProgressHud::lastMessage(), QStringLiteral("关注成功"), 10000);
        QCOMPARE(server().releaseHeld(QStringLiteral("Doc&a=info")), 1);
    }
    // Once both are in, the page shows the author followed.
    QTRY_VERIFY_WITH_TIMEOUT(fresh->model()->followed(), 10000);
    // The page's follow label changes to the followed text; given up to 20 s since it follows the
    // model.
    QH_TRY_COMPARE(qh::test::evaluate(fresh->webView(), followText).toString(), QStringLiteral("已关注"), 20000);
    QVERIFY(qh::test::pageLoaded(fresh->webView(), QStringLiteral("article.html")));
    // The bridge reports the author followed as well, and the last HUD message is still the
    // follow's success.
    QCOMPARE(qh::test::evaluate(fresh->webView(), QStringLiteral("qsapp.user.is_followd_author")).toInt(), 1);
    QCOMPARE(ProgressHud::lastMessage(), QStringLiteral("关注成功"));
    // Reached only when every check above has passed.
    server().clearFaults();
}

void TestArticlePage::commandsFromThePage()
{
    // The token is not checked here; the comment post below must carry it.
    const QString token = qh::test::loginSampleUser();
    QSNTextContentsViewController *page = openArticle(QStringLiteral("1001"));
    QVERIFY(page);
    qh::WebView *web = page->webView();

    // Gallery at the picture's index, once the page's pictures were read
    // (the harvest stops when the page goes off screen).
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->imglist().size(), 1, 5000);
    // With a single harvested picture, tapping it opens the gallery at index 0.
    QVERIFY(qh::test::clickElement(web, QStringLiteral("#pictures img")));
    QTRY_VERIFY_WITH_TIMEOUT(m_stack->topPage() != page, 5000);
    qh::Page *gallery = m_stack->topPage();
    QCOMPARE(gallery->property("index").toInt(), 0);
    QCOMPARE(gallery->property("imagesDict").toMap().value(QStringLiteral("imglist")).toList().size(), 1);
    // Esc closes the gallery, as its back button does (once it has slid in).
    QTRY_VERIFY(!m_stack->isTransitioning());
    // Sent to the window, not to the gallery, as a user's key press would be.
    QTest::keyClick(m_window, Qt::Key_Escape);
    QTRY_COMPARE(m_stack->topPage(), page);
    // Back on the loaded article no finished load line stays under the bar.
    QTRY_VERIFY(!page->progressView() || !page->progressView()->isVisible());
    // Saved only after the progress line is gone, so the picture shows the article without it.
    qh::test::saveScreen(m_window, QStringLiteral("article_back_from_gallery"));

    // Comment list of the article.
    QVERIFY(qh::test::clickElement(web, QStringLiteral("#comments")));
    // The comment list must open for the same docid and record its analytics event.
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QSNCommentListViewController *>(m_stack->topPage()), 5000);
    QCOMPARE(m_stack->topPage()->property("docid").toString(), QStringLiteral("1001"));
    QVERIFY(hasEvent(QStringLiteral("Detail_comment_look")));
    // Removes the comment list so the article is on top again for the next tap.
    m_stack->popPage(false);
    QTRY_COMPARE(m_stack->topPage(), page);

    // Reply to amy.
    QVERIFY(qh::test::clickElement(web, QStringLiteral(".hot .c a")));
    // The input sheet is shared; the reply link opens it instead of pushing a page.
    TRKInputView *sheet = TRKInputView::shareView();
    QTRY_VERIFY_WITH_TIMEOUT(sheet->isOpen(), 5000);
    sheet->inputTextView()->setPlainText(QStringLiteral("hi"));
    // Sends what was typed, as the sheet's own complete button does.
    sheet->compeleteButtonResposeEvent();
    QTRY_VERIFY_WITH_TIMEOUT(server().lastRequest(QStringLiteral("Comment&a=post")).has_value(), 5000);
    const auto post = server().lastRequest(QStringLiteral("Comment&a=post"));
    // The reply command prefixes the typed text with the addressee: "hi" to amy is sent as "@amy
    // hi".
    QCOMPARE(post->form.value(QStringLiteral("comment")), QStringLiteral("@amy hi"));
    QCOMPARE(post->form.value(QStringLiteral("docid")), QStringLiteral("1001"));
    QCOMPARE(post->form.value(QStringLiteral("token")), token);
    QTRY_COMPARE_WITH_TIMEOUT(ProgressHud::lastKind(), ProgressHud::Kind::Success, 5000);

    // Author space of the article's author.
    QVERIFY(qh::test::clickElement(web, QStringLiteral("#space")));
    QTRY_VERIFY_WITH_TIMEOUT(m_stack->topPage() != page, 5000);
    QCOMPARE(m_stack->topPage()->property("uid").toString(), QStringLiteral("20001"));
}

void TestArticlePage::articleAndPayLinks()
{
    QSNTextContentsViewController *page = openArticle(QStringLiteral("1001"));
    QVERIFY(page);
    qh::WebView *web = page->webView();

    // The related link opens article 1002 as a new page pushed on the stack.
    QVERIFY(qh::test::clickElement(web, QStringLiteral("#related")));
    QTRY_VERIFY_WITH_TIMEOUT(topArticle() && topArticle() != page, 5000);
    QCOMPARE(topArticle()->docid(), QStringLiteral("1002"));
    // The first page's web view stays on article 1001; the link did not load in place.
    QVERIFY(web->url().toString().contains(QLatin1String("article.html?id=1001")));
    m_stack->popPage(false);
    QTRY_COMPARE(m_stack->topPage(), page);

    QVERIFY(qh::test::clickElement(web, QStringLiteral("#donate")));
    QTRY_VERIFY_WITH_TIMEOUT(m_stack->topPage() != page, 5000);
    qh::Page *pay = m_stack->topPage();
    QVERIFY(pay->property("URLString").toString().contains(QLatin1String("/api.php?m=Zorfipay")));
    QCOMPARE(pay->title(), page->model()->author());
    QVERIFY(hasEvent(QStringLiteral("Detail_webview_donate")));
}

void TestArticlePage::foreignPageGetsNothing()
{
    // The article's own address (127.0.0.1) is not a configured host here.
    const QUrl base(m_server->baseUrl());
    const QString elsewhere = QStringLiteral("localhost:%1").arg(base.port());
    qh::AppConfig &config = qh::AppConfig::instance();
    // Content, pay and e-paper hosts all point elsewhere; cleanup's settings reload puts them
    // back.
    config.setValue(QStringLiteral("service/content"), QStringLiteral("http://%1/").arg(elsewhere));
    config.setValue(QStringLiteral("wallet/payhost"), elsewhere);
    config.setValue(QStringLiteral("epaper/host"), elsewhere);
    QVERIFY(!qh::test::loginSampleUser().isEmpty());

    QSNTextContentsViewController *page = openArticle(QStringLiteral("1001"));
    QVERIFY(page);
    qh::WebView *web = page->webView();
    QVERIFY(web->url().host() == QLatin1String("127.0.0.1"));
    // No script object is given to a page from an unrecognised host.
    QCOMPARE(qh::test::evaluate(web, QStringLiteral("typeof qsapp")).toString(), QStringLiteral("undefined"));

    // Set once the reply command's navigation has been seen; the OR keeps it true once set.
    bool replySeen = false;
    const QMetaObject::Connection watch =
        connect(web, &qh::WebView::requestSeen, this, [&](const qh::NavigationRequest &r, bool) {
            replySeen = replySeen || r.url.toString().contains(QLatin1String("replay-5-amy"));
        });
    // Two commands sent as page navigations: a follow and a reply to amy.
    qh::test::evaluate(web, QStringLiteral("location.href = 'guangzu-gz-20001'"));
    qh::test::evaluate(web, QStringLiteral("location.href = 'replay-5-amy'"));
    // The app has decided on the last command, and whatever it sent for
    // either has been answered.
    QTRY_VERIFY_WITH_TIMEOUT(replySeen, 10000);
    // The lambda captures a local by reference and its context is this test object, which outlives
    // the case; without the disconnect a later requestSeen would write to a dead variable.
    disconnect(watch);
    QVERIFY(qh::test::repliesHandled());
    // Neither command acted: no follow request reached the server and no reply sheet opened.
    QVERIFY(server().requests(QStringLiteral("Zone&a=follow")).isEmpty());
    QVERIFY(!TRKInputView::shareView()->isOpen());
}

void TestArticlePage::framesInsideTheArticleCommandNothing_data()
{
    // Each row has the frame send one command by navigating; the second column is a word looked
    // for in the URL it sends.
    QTest::addColumn<QString>("frameScript"); // what the frame's own script does
    QTest::addColumn<QString>("command");     // a word of the command it sends
    QTest::newRow("follow from a sub-frame") << "location.href='guangzu-gz-20001'" << "guangzu";
    QTest::newRow("unfollow from a sub-frame") << "location.href='guangzu-cancel-20001'" << "guangzu";
    QTest::newRow("reply from a sub-frame") << "location.href='replay-5-mallory'" << "replay";
    QTest::newRow("comment list from a sub-frame") << "location.href='replaylist-1001'" << "replaylist";
    QTest::newRow("author space from a sub-frame") << "location.href='avatar'" << "avatar";
    // The only row that stays logged out, since the login command only shows something then.
    QTest::newRow("login from a sub-frame") << "location.href='action:unlogin'" << "unlogin";
    QTest::newRow("pay link from a sub-frame")
        << "location.href='/api.php?m=Zorfipay&a=index&uid=20001'" << "Zorfipay";
}

// An advert or embedded page inside our own article sends commands from its
// frame: the engine reports them as sub-frame navigations, and none acts.
void TestArticlePage::framesInsideTheArticleCommandNothing()
{
    QFETCH(QString, frameScript);
    QFETCH(QString, command);
    // Logged out, the login command would show the login page.
    if (command != QLatin1String("unlogin"))
        QVERIFY(!qh::test::loginSampleUser().isEmpty());
    QSNTextContentsViewController *page = openArticle(QStringLiteral("1001"));
    QVERIFY(page);
    qh::WebView *web = page->webView();
    // Set only by a navigation the engine reports as not from the main frame whose URL holds the
    // row's command word.
    bool sentFromTheFrame = false;
    const QMetaObject::Connection watch =
        connect(web, &qh::WebView::requestSeen, this, [&](const qh::NavigationRequest &r, bool) {
            if (!r.isMainFrame && r.url.toString().contains(command))
                sentFromTheFrame = true;
        });
    // srcdoc: the frame resolves relative commands against the article's
    // own address, as a frame of our host would.
    qh::test::evaluate(web, QStringLiteral("var f = document.createElement('iframe');"
                                           "f.srcdoc = \"<script>%1</script>\";"
                                           "document.body.appendChild(f); 1")
                                .arg(frameScript));
    // Up to 10 s for the frame to be created and send its command.
    QTRY_VERIFY_WITH_TIMEOUT(sentFromTheFrame, 10000);
    // Disconnected for the same reason as in foreignPageGetsNothing: the lambda writes a local
    // through a connection whose context outlives the case.
    disconnect(watch);
    // The app has decided on it; whatever it sent has been answered.
    QVERIFY(qh::test::repliesHandled());
    // None of the commands acted: no follow or unfollow, no reply sheet, no page pushed, no donate
    // event, no login shown, and the article is still on its own address.
    QVERIFY(server().requests(QStringLiteral("Zone&a=follow")).isEmpty());
    QVERIFY(server().requests(QStringLiteral("Zone&a=unfollow")).isEmpty());
    QVERIFY(!TRKInputView::shareView()->isOpen());
    QCOMPARE(m_stack->topPage(), page);
    QVERIFY(!hasEvent(QStringLiteral("Detail_webview_donate")));
    QCOMPARE(m_login->presented, 0);
    QVERIFY(web->url().toString().contains(QLatin1String("article.html?id=1001")));
}

void TestArticlePage::favourite()
{
    QSNTextContentsViewController *page = openArticle(QStringLiteral("1003"));
    QVERIFY(page);
    // Article 1003 starts unfavoured, shown by the plain star icon.
    QCOMPARE(page->starImageName(), QStringLiteral("icon60_star"));

    // Logged out: the login page, nothing sent until the login; then the
    // favourite the user asked for is made.
    QTest::mouseClick(page->likeButton(), Qt::LeftButton);
    // The gate presents the login synchronously inside the click, and sends nothing yet.
    QCOMPARE(m_login->presented, 1);
    QVERIFY(server().requests(QStringLiteral("Favor&a=post")).isEmpty());
    QVERIFY(m_login->loginBlock);
    QVERIFY(!qh::test::loginSampleUser().isEmpty());
    // Running the kept block after the login sends exactly one favourite request, for docid 1003.
    m_login->loginBlock();
    QTRY_COMPARE_WITH_TIMEOUT(page->starImageName(), QStringLiteral("icon60_star_on"), 5000);
    QCOMPARE(server().requests(QStringLiteral("Favor&a=post")).size(), 1);
    QCOMPARE(server().lastRequest(QStringLiteral("Favor&a=post"))->form.value(QStringLiteral("docid")),
             QStringLiteral("1003"));
    QVERIFY(page->model()->favored());
    QVERIFY(hasEvent(QStringLiteral("Detail_collection")));

    // Logged in now, the second click cancels the favourite without a login.
    QTest::mouseClick(page->likeButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(page->starImageName(), QStringLiteral("icon60_star"), 5000);
    QVERIFY(server().lastRequest(QStringLiteral("Favor&a=cancel")).has_value());
    QVERIFY(!page->model()->favored());
}

void TestArticlePage::commentBarStates_data()
{
    // The server gives these fields as strings: replyneed decides whether the bar shows, replystat
    // whether its buttons work.
    QTest::addColumn<QString>("replyneed");
    QTest::addColumn<QString>("replystat");
    QTest::addColumn<int>("replycount");
    QTest::addColumn<bool>("barShown");
    QTest::addColumn<bool>("buttonsOn");

    // Example: in the "open" row the bar shows with enabled buttons and a badge reading 12.
    QTest::newRow("open") << "1" << "1" << 12 << true << true;
    QTest::newRow("closed for comments") << "1" << "0" << 3 << true << false;
    QTest::newRow("no comments wanted") << "0" << "1" << 0 << false << true;
}

void TestArticlePage::commentBarStates()
{
    QFETCH(QString, replyneed);
    QFETCH(QString, replystat);
    QFETCH(int, replycount);
    QFETCH(bool, barShown);
    QFETCH(bool, buttonsOn);

    // The record points the article at the server's static article page for docid 1004.
    const QString url = m_server->baseUrl() + QStringLiteral("static/article.html?id=1004");
    const QJsonObject data{{QStringLiteral("docid"), QStringLiteral("1004")},
                           {QStringLiteral("title"), QString::fromUtf8("本地科技企业发布新一代智能家居平台")},
                           {QStringLiteral("author"), QString::fromUtf8("科技前沿")},
                           {QStringLiteral("uid"), QStringLiteral("20004")},
                           {QStringLiteral("url"), url},
                           {QStringLiteral("replyneed"), replyneed},
                           {QStringLiteral("replystat"), replystat},
                           {QStringLiteral("replycount"), replycount},
                           {QStringLiteral("favored"), false},
                           {QStringLiteral("followed"), true}};
    // Replaces the server's answer to info requests, so the page is built from this row's values.
    server().setReply(QStringLiteral("Doc&a=info"),
                      QJsonDocument(QJsonObject{{QStringLiteral("errcode"), 0},
                                                {QStringLiteral("errmsg"), QStringLiteral("ok")},
                                                {QStringLiteral("data"), data}})
                          .toJson());
    QSNTextContentsViewController *page = openArticle(QStringLiteral("1004"));
    QVERIFY(page);
    QCOMPARE(!page->commentsView()->isHidden(), barShown);
    // 44 with the bar shown, 0 without, as in opensByIdWithScriptObject.
    QCOMPARE(page->bottomConstrain(), barShown ? 44 : 0);
    QCOMPARE(page->commentButton()->isEnabled(), buttonsOn);
    QCOMPARE(page->showCommentButton()->isEnabled(), buttonsOn);
    // The badge is hidden for counts below 1: "no comments wanted" with 0 hides it, "open" with 12
    // shows it reading 12.
    QCOMPARE(page->badgeView()->isHidden(), replycount < 1);
    if (replycount > 0)
        QCOMPARE(page->badgeView()->text(), QString::number(replycount));
    // followed is true in the record, so the bridge reports 1 in every row.
    QCOMPARE(qh::test::evaluate(page->webView(), QStringLiteral("qsapp.user.is_followd_author")).toInt(), 1);
    QVERIFY(qh::test::pagePainted(page->webView()));
    // The data tag with spaces replaced names the picture, e.g.
    // article_commentbar_closed_for_comments.
    qh::test::saveScreen(m_window, QStringLiteral("article_commentbar_") + QString::fromLatin1(QTest::currentDataTag())
                                       .replace(QLatin1Char(' '), QLatin1Char('_')));
}

void TestArticlePage::linkTapHidesBarAndBackRestores()
{
    QSNTextContentsViewController *page = openArticle(QStringLiteral("1001"));
    QVERIFY(page);
    qh::WebView *web = page->webView();
    // Made before the click so the in-place load it starts is counted.
    QSignalSpy finished(web, &qh::WebView::didFinishLoad);
    // The link loads another page inside the same web view; the comment bar hides and its bottom
    // space drops to 0.
    QVERIFY(qh::test::clickElement(web, QStringLiteral("#elsewhere")));
    QVERIFY(finished.wait(10000));
    QVERIFY(page->commentsView()->isHidden());
    QCOMPARE(page->bottomConstrain(), 0);
    QVERIFY(web->url().toString().endsWith(QLatin1String("static/index.html")));

    // With history in the web view, dismiss goes back inside it instead of leaving, which brings
    // the bar back at 44 with the page still on top.
    page->dismiss();
    QVERIFY(finished.wait(10000));
    QVERIFY(!page->commentsView()->isHidden());
    QCOMPARE(page->bottomConstrain(), 44);
    QCOMPARE(m_stack->topPage(), page);

    // Back at the article there is no more web history, so the next dismiss leaves the page.
    QTRY_VERIFY(!web->canGoBack());
    page->dismiss();
    // Leaving may animate, so it is polled for up to 10 s.
    QTRY_VERIFY_WITH_TIMEOUT(m_stack->topPage() != page, 10000);
}

void TestArticlePage::failedRequestOffersReload()
{
    server().setFault(QStringLiteral("Doc&a=info"), Fault::http500());
    // Pushed directly: openArticle would wait for a load that a failing info request does not
    // start.
    QVERIFY(QSNArticleOpener::pushArticle(m_stack, QStringLiteral("1002")));
    QSNTextContentsViewController *page = topArticle();
    QVERIFY(page);
    // The failed request ends in an error HUD.
    QTRY_COMPARE_WITH_TIMEOUT(ProgressHud::lastKind(), ProgressHud::Kind::Error, 5000);
    QSResetView *overlay = page->loadingBackgroundView();
    QVERIFY(!overlay->isHidden());
    // The overlay shows the failure logo until the user taps it.
    QCOMPARE(overlay->logoName(), QStringLiteral("logoload_failed.png"));
    // The page has slid in: the overlay covers the screen below the bar.
    QTRY_VERIFY_WITH_TIMEOUT(!m_stack->isTransitioning(), 5000);
    QVERIFY(overlay->isVisible());
    // Once the push is done, the overlay starts at the window's left edge and spans the window's
    // full width.
    QCOMPARE(overlay->mapTo(m_window, QPoint(0, 0)).x(), 0);
    QCOMPARE(overlay->width(), m_window->width());
    qh::test::saveScreen(m_window, QStringLiteral("article_reload"));

    // Faults are cleared before the tap so the reload it starts succeeds.
    server().clearFaults();
    QSignalSpy finished(page->webView(), &qh::WebView::didFinishLoad);
    QTest::mouseClick(overlay, Qt::LeftButton, Qt::NoModifier, overlay->rect().center());
    QVERIFY(finished.wait(10000));
    // Two info requests: the failed one and the reload from the tap, after which the overlay
    // hides.
    QCOMPARE(server().requests(QStringLiteral("Doc&a=info")).size(), 2);
    QVERIFY(overlay->isHidden());
}

void TestArticlePage::pagePanels()
{
    QSNTextContentsViewController *page = openArticle(QStringLiteral("1001"));
    QVERIFY(page);
    qh::WebView *web = page->webView();
    // Counts CLICK_OK notifications; only a pressed first button posts one.
    int clickOk = 0;
    // The observer is registered against this local owner, which lives until the case ends.
    QObject owner;
    qh::NotificationCenter::defaultCenter()->addObserver(&owner, QStringLiteral("CLICK_OK"),
                                                         [&](const qh::Notification &) { ++clickOk; });

    // Sent without waiting for a result, since the alert holds the page until it is answered; the
    // case polls for the alert instead.
    web->evaluateScript(QStringLiteral("alert('已收藏')"));
    QTRY_VERIFY_WITH_TIMEOUT(qh::AlertView::lastShown() && qh::AlertView::lastShown()->isVisible(), 5000);
    QCOMPARE(qh::AlertView::lastShown()->message(), QStringLiteral("已收藏"));
    // An alert has one button; pressing it posts CLICK_OK once.
    QCOMPARE(qh::AlertView::lastShown()->buttonTitles(), QStringList{QStringLiteral("确定")});
    QVERIFY(qh::AlertView::lastShown()->pressButton(0));
    QCOMPARE(clickOk, 1);

    // A confirm waits for its answer inside the engine's call, so the answer
    // is given from a timer. Closed without an answer it says no, whatever
    // the alert before it said.
    struct Seen
    {
        QString message;
        QStringList buttons;
    };
    // Polls every 20 ms for a shown alert other than the earlier one, records its text and
    // buttons, answers it, then stops and deletes itself; a negative button means closing without
    // pressing.
    auto answer = [](int button, std::shared_ptr<Seen> seen) {
        // The timer has no parent; it deletes itself via deleteLater once it has answered.
        auto *timer = new QTimer;
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, button, seen] {
            qh::AlertView *alert = qh::AlertView::lastShown();
            // Skips ticks until the confirm's own alert is the last one shown, so the first alert
            // is never answered twice.
            if (!alert || !alert->isVisible() || alert->message() == QStringLiteral("已收藏"))
                return;
            seen->message = alert->message();
            seen->buttons = alert->buttonTitles();
            if (button < 0)
                alert->dismiss();
            else
                alert->pressButton(button);
            timer->deleteLater();
            timer->stop();
        });
        timer->start();
    };
    auto seen = std::make_shared<Seen>();
    // Closed without an answer, confirm returns false, even though the alert before it was
    // answered with OK.
    answer(-1, seen);
    QCOMPARE(qh::test::evaluate(web, QStringLiteral("confirm('确定删除吗?')"), 10000), QVariant(false));
    QCOMPARE(seen->message, QStringLiteral("确定删除吗?"));
    // A confirm shows two buttons, the first of them the same as the alert's only button.
    QCOMPARE(seen->buttons, (QStringList{QStringLiteral("确定"), QStringLiteral("取消")}));

    seen = std::make_shared<Seen>();
    // Button 0 makes confirm return true and posts CLICK_OK, bringing the count to 2.
    answer(0, seen);
    QCOMPARE(qh::test::evaluate(web, QStringLiteral("confirm('再来一次?')"), 10000), QVariant(true));
    QCOMPARE(clickOk, 2);

    seen = std::make_shared<Seen>();
    // Button 1 makes confirm return false and posts nothing, so the count stays 2.
    answer(1, seen);
    QCOMPARE(qh::test::evaluate(web, QStringLiteral("confirm('取消吗?')"), 10000), QVariant(false));
    QCOMPARE(clickOk, 2);
}

void TestArticlePage::advertPage_data()
{
    QTest::addColumn<int>("menushare");
    QTest::addColumn<int>("nativepay");
    QTest::addColumn<int>("jsbridge");

    // Two rows: all three flags off, and all three on.
    QTest::newRow("plain") << 0 << 0 << 0;
    QTest::newRow("share, pay, bridge") << 1 << 1 << 1;
}

void TestArticlePage::advertPage()
{
    QFETCH(int, menushare);
    QFETCH(int, nativepay);
    QFETCH(int, jsbridge);

    // The e-paper site has a host of its own here, so its rule stays out.
    qh::AppConfig::instance().setValue(QStringLiteral("epaper/host"), QStringLiteral("paper.example.net"));
    // Cookies are cleared so the device cookie check only sees what this case's page set; the
    // deletion is polled until the store is empty.
    qh::WebView::deleteAllCookies();
    QTRY_VERIFY(qh::WebView::cookies().isEmpty());
    QVERIFY(!qh::test::loginSampleUser().isEmpty());
    // The result is parented to the page once the push succeeds, so the page's destruction frees
    // it.
    auto *advert = new QSNAdvertiseResult;
    advert->menushare = menushare;
    advert->nativepay = nativepay;
    advert->jsbridge = jsbridge;
    const QUrl link(m_server->baseUrl() + QStringLiteral("static/article.html?id=1003"));
    QVERIFY(QSNArticleOpener::pushAdvertPage(m_stack, link, advert));
    auto *page = qobject_cast<QSWebViewController *>(m_stack->topPage());
    QVERIFY(page);
    advert->setParent(page);
    qh::WebView *web = page->qsWebView()->webView();
    // The share button exists from the push on, only when menushare is set, and is enabled once
    // the page has loaded.
    if (menushare)
        QVERIFY(page->rightBarItem());
    else
        QVERIFY(!page->rightBarItem());
    QVERIFY(waitForLoad(web));
    if (menushare)
        QVERIFY(page->rightBarItem()->isEnabled());

    const QString kind = qh::test::evaluate(web, QStringLiteral("typeof qsapp")).toString();
    // jsbridge alone decides whether the page gets the script object.
    QCOMPARE(kind, jsbridge ? QStringLiteral("object") : QStringLiteral("undefined"));
    if (jsbridge) {
        QCOMPARE(qh::test::evaluate(web, QStringLiteral("qsapp.user.token")).toString(),
                 AppUserInformation::shareUserInformation()->GetToken());
        // The bridge given to an advert page carries the session token but no follow function.
        QCOMPARE(qh::test::evaluate(web, QStringLiteral("typeof qsapp.follow")).toString(), QStringLiteral("undefined"));
    }
    const auto cookies = qh::WebView::cookiesFor(QStringLiteral("127.0.0.1"));
    const bool hasDevice = std::any_of(cookies.cbegin(), cookies.cend(),
                                       [](const QNetworkCookie &c) { return c.name() == "device" && c.value() == "ios"; });
    // With nativepay a device cookie must appear within 10 s; without it the server's host has no
    // device=ios cookie.
    if (nativepay)
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(qh::WebView::cookies().cbegin(), qh::WebView::cookies().cend(),
                                             [](const QNetworkCookie &c) { return c.name() == "device"; }), 10000);
    else
        QVERIFY(!hasDevice);
    QVERIFY(qh::test::pagePainted(web));
    qh::test::saveScreen(m_window, QStringLiteral("advert_page_") + QString::number(menushare));

    if (menushare) {
        QSNShareView *share = QSNShareView::shareManager();
        // Fills the share manager with empty values first, so what is checked below can only come
        // from _showShare.
        share->postSNSWithTitle(QString(), QString(), QImage(), QString(), 0);
        page->_showShare();
        // The advert page's share uses theme 3, the page's current address and a fixed subtitle,
        // and shows the view.
        QTRY_COMPARE_WITH_TIMEOUT(share->theme(), 3, 5000);
        QCOMPARE(share->url(), web->url().toString());
        QCOMPARE(share->subTitle(), QStringLiteral("分享自青禾自媒体"));
        QVERIFY(!share->shareTitle().isEmpty());
        QVERIFY(share->isShown());
        qh::test::saveScreen(m_window, QStringLiteral("advert_page_share"));
        // Closes the share view before the link tap below.
        share->dimss();
    }

    // A link tap goes through the dispatcher: an article link opens the page.
    QVERIFY(qh::test::clickElement(web, QStringLiteral("#related")));
    // Tapping the related link in the advert pushes article 1002 on top.
    QTRY_VERIFY_WITH_TIMEOUT(topArticle(), 5000);
    QCOMPARE(topArticle()->docid(), QStringLiteral("1002"));
    // Covered by the article, the advert page keeps its page; back on top
    // it shows it again, with its back / close pair.
    const QUrl shown = web->url();
    QVERIFY(shown.toString().contains(QStringLiteral("article.html?id=1003")));
    // The back and close pair on the advert's left bar side, kept to compare after uncovering.
    auto *pair = page->leftBarItem();
    QVERIFY(pair);
    m_stack->popPage(false);
    QTRY_COMPARE_WITH_TIMEOUT(m_stack->topPage(), page, 5000);
    // Uncovered, the advert page still shows the same address and the same pair, which is visible
    // again.
    QCOMPARE(web->url(), shown);
    QCOMPARE(page->leftBarItem(), pair);
    QVERIFY(pair->isVisible());
    QVERIFY(qh::test::pagePainted(web));
    qh::test::saveScreen(m_window, QStringLiteral("advert_page_uncovered_") + QString::number(menushare));
    // Leaving the stack closes it: the pair goes with it.
    QPointer<QWidget> pairGuard(pair);
    // Popping the advert page takes its left item away at once; the pair widget itself is deleted
    // later, hence the poll on its guard.
    m_stack->popPage(false);
    QCOMPARE(page->leftBarItem(), nullptr);
    QTRY_VERIFY(!pairGuard);
}

int main(int argc, char *argv[])
{
    // The pages are widgets, so the tests need a QApplication.
    QApplication app(argc, argv);
    // Set before the test object and any web view exist.
    qh::WebView::setOffTheRecord(true);
    TestArticlePage test;
    // Runs every private slot of the test object in order, with QtTest's own command-line options.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_articlepage.moc"
