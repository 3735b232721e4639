// The "报纸" tab, the news text page, the menu web page, the e-paper and
// light application pages against the development server's e-paper site,
// their rules by table, and the news item record.

#include "reading/newspaper/newspapersupport.h"
#include "reading/newspaper/qsdigitalviewcontroller.h"
#include "reading/newspaper/qslightapplicationviewcontroller.h"
#include "reading/newspaper/qsnmessageviewcontroller.h"
#include "reading/newspaper/qsnnewspapercontroller.h"
#include "reading/newspaper/qsnnewstextcontroller.h"
#include "reading/newspaper/qsnspeeknews.h"
#include "reading/newspaper/qspost.h"
#include "reading/readingpages.h"
#include "pageparts/share/qsnshareview.h"

#include "core/appuserinformation.h"
#include "platform/base/appconfig.h"
#include "platform/base/clock.h"
#include "platform/base/userdefaults.h"
#include "platform/kits/analytics.h"
#include "platform/views/appwindow.h"
#include "platform/views/navigationstack.h"
#include "platform/views/pageregistry.h"
#include "platform/widgets/actionsheet.h"
#include "platform/widgets/webview.h"
#include "support/devserverfixture.h"
#include "support/pagewindow.h"
#include "support/replywaits.h"
#include "support/testsupport.h"
#include "support/webwaits.h"

#include <QBuffer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Reads the shared cookie store once and looks for an exact name and value; callers poll it with
// QTRY_VERIFY, since cookies arrive some time after a page sets them.
bool hasCookie(const QByteArray &name, const QByteArray &value)
{
    const auto cookies = qh::WebView::cookies();
    return std::any_of(cookies.cbegin(), cookies.cend(),
                       [&](const QNetworkCookie &c) { return c.name() == name && c.value() == value; });
}

bool hasEvent(const QString &id)
{
    // Matches by id among the events recorded since init reset the analytics.
    const auto events = qh::Analytics::shared()->events();
    return std::any_of(events.cbegin(), events.cend(), [&](const auto &e) { return e.id == id; });
}

// A synthesizer that says nothing, so offers and taps stay silent.
class SilentSynthesizer : public QSNSpeechSynthesizer
{
public:
    // Always reports itself as neither speaking nor paused, so the speech manager sees an idle
    // voice.
    bool isSpeaking() const override { return false; }
    bool isPaused() const override { return false; }
    void speakUtterance(const QSNSpeechUtterance &) override {}
    void pauseSpeakingAtWordBoundary() override {}
    void continueSpeaking() override {}
    // Only stops are counted; the tab test expects exactly one after its news page is popped.
    void stopSpeakingImmediately() override { ++stops; }
    // Starts at 0 in each test, because init installs a new synthesizer.
    int stops = 0;
};

} // namespace

// The pay page of the account subsystem, recording the link it is given.
class PayPageStandIn : public qh::Page
{
    Q_OBJECT
public:
    // Q_INVOKABLE makes this callable by name through the meta-object system; tests read urlString
    // to see which address the pay hand-off passed on.
    Q_INVOKABLE void setURLString(const QString &url) { urlString = url; }
    QString urlString;
};

// The test object for QTEST_MAIN; Qt Test runs its private slots in the order declared, with init
// and cleanup around each one.
class TestNewspaper : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once: starts the server and registers the pages shared by every test.
    void initTestCase();
    // Runs around each test: a fresh profile, window, analytics and silent voice are set up, then
    // all of it is undone afterwards.
    void init();
    void cleanup();
    void cleanupTestCase();

    // The news item record.
    void prettyNumber_data();
    void prettyNumber();
    // Each slot ending in _data fills the rows that the slot of the same name runs once per row,
    // reading the columns with QFETCH or comparing them with QTEST.
    void prettyTime_data();
    void prettyTime();
    void mapping_data();
    void mapping();
    void archiveRoundTrip();

    // Rules.
    void shortScriptRule_data();
    void shortScriptRule();
    void payAddress_data();
    void payAddress();

    // Pages.
    void tabShowsEpaperAndOpensNewsText();
    void tabHandsArticleLinksToDispatcher();
    void newsTextPageShareTitle();
    void menuPageLinks_data();
    void menuPageLinks();
    void menuPagesGetTheScriptObject_data();
    void menuPagesGetTheScriptObject();
    void epaperPageAndSheet();
    void epaperGivesUpAfterSixtySeconds();
    void lightAppPayHandOff();
    void lightAppProgressStrip();

private:
    // The server's base URL with any trailing slashes removed, so "{{base}}/x" never holds a
    // double slash; a base ending in "/" loses that slash.
    QString base() const
    {
        QString url = m_server->baseUrl();
        while (url.endsWith(QLatin1Char('/')))
            url.chop(1);
        return url;
    }
    // Replaces every {{base}} in the text; callers that use {{host}} fill it separately with the
    // base's host and port.
    QString fill(QString text) const { return text.replace(QStringLiteral("{{base}}"), base()); }
    // Waits until the web view shows a complete page whose address holds `part`.
    template<typename T>
    T *top() const { return qobject_cast<T *>(m_stack->topPage()); }

    // Started once for the run and stopped in cleanupTestCase; every address the tests load comes
    // from it.
    std::unique_ptr<qh::test::DevServerFixture> m_server;
    // Pages registered in initTestCase read the user defaults: a profile
    // for the whole program, so nothing is read from HOME's folders.
    qh::test::TempProfile m_programProfile;
    // A profile for each test: init makes it before reloading the user defaults, and cleanup drops
    // it last, after the window is closed.
    std::unique_ptr<qh::test::TempProfile> m_profile;
    // Made in init and closed in cleanup through closeWindow, which must succeed.
    qh::AppWindow *m_window = nullptr;
    // Set by each page test to the stack it shows and null otherwise; top() reads the page on top
    // of it.
    qh::NavigationStack *m_stack = nullptr;
    // Non-owning: after init moves the synthesizer into the speech manager, the manager holds it,
    // and this pointer only reads its stop count.
    SilentSynthesizer *m_speech = nullptr;
};

void TestNewspaper::initTestCase()
{
    // Set before the server starts or any web view is made.
    qh::WebView::setOffTheRecord(true);
    m_server = std::make_unique<qh::test::DevServerFixture>();
    QVERIFY(m_server->isReady());
    // Registers the reading pages, so tests can create them by class name.
    registerReadingPages();
    qh::PageRegistry::instance().registerPage(QStringLiteral("QSPayViewController"),
                                              [] { return static_cast<qh::Page *>(new PayPageStandIn); });
}

void TestNewspaper::init()
{
    // The new profile must exist before the reload, so the defaults come from this test's own
    // profile.
    m_profile = std::make_unique<qh::test::TempProfile>();
    qh::UserDefaults::standard()->reload();
    // Every test starts signed out.
    AppUserInformation::logout();
    // Clears earlier events, so hasEvent sees only this test's.
    qh::Analytics::shared()->reset();
    // A fresh silent voice for each test; m_speech keeps a raw pointer so the test can still read
    // stops after ownership moves to the manager.
    auto speech = std::make_unique<SilentSynthesizer>();
    m_speech = speech.get();
    QSNSpeekNews::speekManager()->setSynthesizer(std::move(speech));
    m_window = new qh::AppWindow;
    m_stack = nullptr;
}

void TestNewspaper::cleanup()
{
    // A share panel left shown by a share test is hidden before its window closes.
    if (QSNShareView::shareManager()->isShown())
        QSNShareView::shareManager()->hide();
    QVERIFY(qh::test::closeWindow(m_window));
    // Detaches this test's synthesizer from the shared speech manager.
    QSNSpeekNews::speekManager()->setSynthesizer(nullptr);
    // Tests that made the clock manual (prettyTime, the e-paper timeout, the progress strip) get
    // real time back here, even after a failed check.
    if (qh::Clock::instance()->isManual())
        qh::Clock::instance()->setManual(false);
    // Reloads the app configuration from the server fixture's settings file before the next test.
    qh::AppConfig::instance().load(m_server->settingsFile());
    m_profile.reset();
}

void TestNewspaper::cleanupTestCase()
{
    m_server.reset();
}

// --- The news item record ---------------------------------------------------

void TestNewspaper::prettyNumber_data()
{
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("text");
    // Below 10000 the number is shown as is. From 10000 it is counted in 万 with one decimal (15600
    // is 1.56, shown as 1.6万), and that unit holds up to 99999999, which rounds to 10000.0万. From
    // 100000000 it switches to 亿, so 123456789 gives 1.2亿; negatives stay plain.
    QTest::newRow("0") << qint64(0) << QStringLiteral("0");
    QTest::newRow("9999") << qint64(9999) << QStringLiteral("9999");
    QTest::newRow("10000") << qint64(10000) << QStringLiteral("1.0万");
    QTest::newRow("15600") << qint64(15600) << QStringLiteral("1.6万");
    QTest::newRow("99999999") << qint64(99999999) << QStringLiteral("10000.0万");
    QTest::newRow("100000000") << qint64(100000000) << QStringLiteral("1.0亿");
    QTest::newRow("123456789") << qint64(123456789) << QStringLiteral("1.2亿");
    QTest::newRow("negative") << qint64(-5) << QStringLiteral("-5");
}

void TestNewspaper::prettyNumber()
{
    QFETCH(qint64, n);
    QFETCH(QString, text);
    QCOMPARE(QSPost::prettyNumber(n), text);
}

void TestNewspaper::prettyTime_data()
{
    // Ages in seconds before "now" (a moment that is exact in single
    // precision, so the float reading loses nothing).
    QTest::addColumn<QString>("input");
    QTest::addColumn<qint64>("age");
    QTest::addColumn<QString>("text");
    // An empty input gives an empty text. In prettyTime, the marker "age" is replaced by a
    // timestamp that many seconds before the clock: 0 and 19 s read as just now, and 30 s already
    // reads as one minute. Minutes, hours and days follow up to 29 days, and at 40 days the full
    // date and time are shown.
    QTest::newRow("empty") << QString() << qint64(0) << QString();
    QTest::newRow("now") << QStringLiteral("age") << qint64(0) << QStringLiteral("刚刚");
    QTest::newRow("19 s") << QStringLiteral("age") << qint64(19) << QStringLiteral("刚刚");
    QTest::newRow("30 s shows 1 minute") << QStringLiteral("age") << qint64(30) << QStringLiteral("1分钟前");
    QTest::newRow("59 min") << QStringLiteral("age") << qint64(59 * 60) << QStringLiteral("59分钟前");
    QTest::newRow("3 h") << QStringLiteral("age") << qint64(3 * 3600) << QStringLiteral("3小时前");
    QTest::newRow("2 days") << QStringLiteral("age") << qint64(2 * 86400) << QStringLiteral("2天前");
    QTest::newRow("29 days") << QStringLiteral("age") << qint64(29 * 86400) << QStringLiteral("29天前");
    QTest::newRow("40 days: the date") << QStringLiteral("age") << qint64(40 * 86400) << QStringLiteral("date");
}

void TestNewspaper::prettyTime()
{
    QFETCH(QString, input);
    QFETCH(qint64, age);
    QFETCH(QString, text);
    // 1,700,000,000 is a multiple of 128: a float holds it exactly.
    const qint64 now = 1700003840;
    qh::Clock::instance()->setManual(true, QDateTime::fromSecsSinceEpoch(now));
    if (input == QLatin1String("age")) {
        // Ages land on float-exact moments (multiples of 128 s) or are
        // smaller than the clock's own rounding step.
        const qint64 moment = now - age;
        // Rounds the moment down to a multiple of 128 and moves the clock back by the remainder,
        // so the gap stays exactly age. Example: age 19 gives moment 1700003821, exact 1700003712
        // and shift 109; the clock then reads 1700003731, which is 19 s after exact.
        const qint64 exact = (moment / 128) * 128;
        const qint64 shift = moment - exact;
        qh::Clock::instance()->setNow(QDateTime::fromSecsSinceEpoch(now - shift));
        // The record receives the rounded moment as text, in seconds.
        input = QString::number(exact);
        // For the date row, the expected text is that moment in local time, formatted yyyy-MM-dd
        // HH:mm:ss.
        if (text == QLatin1String("date"))
            text = QDateTime::fromSecsSinceEpoch(exact).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    QCOMPARE(QSPost::prettyTime(input), text);
}

void TestNewspaper::mapping_data()
{
    QTest::addColumn<QVariantMap>("reply");
    QTest::addColumn<QString>("docid");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("replyCount");
    QTest::addColumn<QString>("praiseNum");
    QTest::addColumn<bool>("hasImglist");
    QTest::addColumn<QString>("newsStyle");

    // A common record: its own docid 11 and type 1, with a linked docid 22.
    const QVariantMap base{{QStringLiteral("docid"), QStringLiteral("11")}, {QStringLiteral("type"), QStringLiteral("1")},
                           {QStringLiteral("link_docid"), QStringLiteral("22")}};
    QVariantMap linked = base;
    linked.insert(QStringLiteral("link_doctype"), 2);
    // With link_doctype 2 given as a number, the record takes docid 22 and type "2" from the link.
    // A missing replyCount reads "0" and a missing praiseNum reads empty, while newsStyle defaults
    // to "1".
    QTest::newRow("link_doctype 2 takes the link fields")
        << linked << QStringLiteral("22") << QStringLiteral("2") << QStringLiteral("0") << QString() << false
        << QStringLiteral("1");
    QVariantMap zeroText = base;
    // link_doctype as the text "0" keeps the record's own fields, and imgstyle 3 becomes
    // newsStyle.
    zeroText.insert(QStringLiteral("link_doctype"), QStringLiteral("0"));
    zeroText.insert(QStringLiteral("imgstyle"), QStringLiteral("3"));
    QTest::newRow("link_doctype \"0\"") << zeroText << QStringLiteral("11") << QStringLiteral("1")
                                        << QStringLiteral("0") << QString() << false << QStringLiteral("3");
    QVariantMap nulls = base;
    // Null counts are read differently: replyCount reads "0" but praiseNum reads "null". An
    // imglist given as text does not count as a list.
    nulls.insert(QStringLiteral("replyCount"), QVariant::fromValue(nullptr));
    nulls.insert(QStringLiteral("praiseNum"), QVariant::fromValue(nullptr));
    nulls.insert(QStringLiteral("imglist"), QStringLiteral("a.png"));
    QTest::newRow("nulls and a text imglist") << nulls << QStringLiteral("11") << QStringLiteral("1")
                                              << QStringLiteral("0") << QStringLiteral("null") << false
                                              << QStringLiteral("1");
    QVariantMap full = base;
    // Numeric counts become text, and a real list sets hasImglist.
    full.insert(QStringLiteral("replyCount"), 12);
    full.insert(QStringLiteral("praiseNum"), 7);
    full.insert(QStringLiteral("imglist"), QVariantList{QStringLiteral("a.png"), QStringLiteral("b.png")});
    QTest::newRow("numbers and a list") << full << QStringLiteral("11") << QStringLiteral("1") << QStringLiteral("12")
                                        << QStringLiteral("7") << true << QStringLiteral("1");
}

void TestNewspaper::mapping()
{
    QFETCH(QVariantMap, reply);
    const QSPost post = QSPost::fromDictionary(reply);
    QTEST(post.docid, "docid");
    QTEST(post.type, "type");
    QTEST(post.replyCount, "replyCount");
    QTEST(post.praiseNum, "praiseNum");
    QTEST(post.hasImglist, "hasImglist");
    QTEST(post.newsStyle, "newsStyle");
    // Every mapped record gets a creation time and starts unread.
    QVERIFY(!post.cTime.isEmpty());
    QVERIFY(!post.isRead());
}

void TestNewspaper::archiveRoundTrip()
{
    // The reply has 25 fields; the archive keeps 22 entries of the record.
    const QVariantMap reply{
        {QStringLiteral("author"), QStringLiteral("记者")},       {QStringLiteral("digest"), QStringLiteral("摘要")},
        {QStringLiteral("docid"), QStringLiteral("9")},           {QStringLiteral("editor"), QStringLiteral("编辑")},
        {QStringLiteral("imglist"), QVariantList{QStringLiteral("p.png")}},
        {QStringLiteral("mtime"), QStringLiteral("1")},           {QStringLiteral("priority"), QStringLiteral("2")},
        {QStringLiteral("ptime"), QStringLiteral("1700000000")},  {QStringLiteral("replyCount"), QStringLiteral("3")},
        {QStringLiteral("source"), QStringLiteral("晨报")},       {QStringLiteral("tag"), QStringLiteral("要闻")},
        {QStringLiteral("title"), QStringLiteral("标题")},        {QStringLiteral("url"), QStringLiteral("http://x/1")},
        {QStringLiteral("channel_id"), QStringLiteral("4")},      {QStringLiteral("channel_name"), QStringLiteral("头条")},
        {QStringLiteral("channel_type"), QStringLiteral("5")},    {QStringLiteral("zhibo"), QStringLiteral("0")},
        {QStringLiteral("type"), QStringLiteral("6")},            {QStringLiteral("praiseNum"), QStringLiteral("8")},
        {QStringLiteral("link_url"), QStringLiteral("http://x/2")}, {QStringLiteral("title_img"), QStringLiteral("t.png")},
        {QStringLiteral("imgstyle"), QStringLiteral("3")},        {QStringLiteral("channel_show"), QStringLiteral("1")},
        {QStringLiteral("channel_color"), QStringLiteral("#fff")}, {QStringLiteral("hide_title"), QStringLiteral("1")},
    };
    QSPost post = QSPost::fromDictionary(reply);
    // contents and tag2 are set after mapping, and neither survives the archive.
    post.contents = QStringLiteral("正文");
    post.tag2 = 5;
    QByteArray bytes;
    {
        // Scoped so the writing stream is done with the bytes before a reading stream opens them.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        post.encodeWithCoder(out);
    }
    QDataStream in(bytes);
    const QSPost back = QSPost::initWithCoder(in);
    QCOMPARE(back.archiveDictionary(), post.archiveDictionary());
    QCOMPARE(post.archiveDictionary().size(), 22);
    QCOMPARE(back.imglist, QVariantList{QStringLiteral("p.png")});
    QCOMPARE(back.title_img, QStringLiteral("t.png"));
    // Fields outside the archive are lost.
    QCOMPARE(post.newsStyle, QStringLiteral("3"));
    QCOMPARE(post.channel_Show, QStringLiteral("1"));
    QVERIFY(back.newsStyle.isEmpty() && back.channel_Show.isEmpty() && back.channel_color.isEmpty()
            && back.hide_title.isEmpty() && back.contents.isEmpty() && back.tag2 == 0);
    // A damaged archive gives an empty record, not a crash.
    QDataStream broken(bytes.left(7));
    QVERIFY(QSPost::initWithCoder(broken).title.isEmpty());
}

// --- Rules --------------------------------------------------------------------

void TestNewspaper::shortScriptRule_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("notHome");
    QTest::addColumn<bool>("joins");
    // Tab pages (notHome false) never join, whatever the address. On a secondary page, only a
    // content_ page on the server's own host joins, over http or https. A content_ page on another
    // host, or one that merely names our host in its path, does not.
    QTest::newRow("tab front page") << "{{base}}/ipaper" << false << false;
    QTest::newRow("tab content page") << "{{base}}/ipaper/content_2001.html" << false << false;
    QTest::newRow("secondary content page") << "{{base}}/ipaper/content_2001.html" << true << true;
    QTest::newRow("secondary front page (no content_)") << "{{base}}/ipaper" << true << false;
    QTest::newRow("foreign content_ page") << "http://example.org/content_1.html" << true << false;
    QTest::newRow("foreign host naming ours in the path") << "http://example.org/{{host}}/content_1.html" << true
                                                           << false;
    QTest::newRow("https on a plain-http host") << "https://{{host}}/ipaper/content_2001.html" << true << true;
}

void TestNewspaper::shortScriptRule()
{
    QFETCH(QString, url);
    QFETCH(bool, notHome);
    QFETCH(bool, joins);
    // {{host}} becomes the base's authority, meaning its host and port.
    url = fill(url).replace(QStringLiteral("{{host}}"), QUrl(base()).authority());
    // The e-paper host setting is a bare host: http and https both count.
    QCOMPARE(notHome && NewspaperSupport::joinsShortScript(QUrl(url)), joins);
}

void TestNewspaper::payAddress_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("pay");
    // Only plain http to the server's own host and the path /api.php counts, with or without a
    // query. https, another host, another path, our address inside another host's query, and our
    // host:port placed as user info before "@" (so the real host is another one) are all rejected.
    QTest::newRow("pay link") << "{{base}}/api.php?m=Zorfipay&a=index&uid=1" << true;
    QTest::newRow("api.php without query") << "{{base}}/api.php" << true;
    QTest::newRow("https") << "https://{{host}}/api.php?m=Zorfipay" << false;
    QTest::newRow("other host") << "http://example.org/api.php?m=Zorfipay" << false;
    QTest::newRow("our address in another host's query") << "http://example.org/x?u={{base}}/api.php" << false;
    QTest::newRow("other path") << "{{base}}/static/api.php" << false;
    QTest::newRow("user info trick") << "http://{{host}}@example.org/api.php" << false;
}

void TestNewspaper::payAddress()
{
    QFETCH(QString, url);
    QFETCH(bool, pay);
    url = fill(url).replace(QStringLiteral("{{host}}"), QUrl(base()).authority());
    QCOMPARE(QSLightApplicationViewController::isPayAddress(QUrl(url)), pay);
}

// --- Pages ----------------------------------------------------------------------

void TestNewspaper::tabShowsEpaperAndOpensNewsText()
{
    // Created by class name through the registry, then made the root of a new stack shown in the
    // window.
    auto *tab = qobject_cast<QSNNewspaperController *>(qh::PageRegistry::instance().create(QStringLiteral("QSNNewspaperController")));
    QVERIFY(tab);
    m_stack = new qh::NavigationStack(tab);
    m_window->setRootPage(m_stack);
    m_window->makeKeyAndVisible();
    QVERIFY(tab->webView());
    QCOMPARE(tab->title(), QStringLiteral("报纸"));
    // The tab has recorded its visit event by the time it is shown.
    QVERIFY(hasEvent(QStringLiteral("Epaper_visit")));
    // The right bar item starts disabled and is enabled only after the e-paper page loads.
    QVERIFY(tab->rightBarItem() && !tab->rightBarItem()->isEnabled());
    QVERIFY(qh::test::pageLoaded(tab->webView(), QStringLiteral("/ipaper")));
    QTRY_VERIFY(tab->rightBarItem()->isEnabled());
    // The tab's own page gets no script object and no cookies.
    QCOMPARE(qh::test::evaluate(tab->webView(), QStringLiteral("typeof qsapp")).toString(), QStringLiteral("undefined"));
    QVERIFY(qh::test::pagePainted(tab->webView()));
    qh::test::saveScreen(m_window, QStringLiteral("newspaper_tab"));

    // Cookies are cleared before the tap, so the device cookie found later can only come from the
    // news text page.
    qh::WebView::deleteAllCookies();
    // Tapping an e-paper content link pushes a news text page with that address, while the tab's
    // own web view stays on /ipaper.
    QVERIFY(qh::test::clickElement(tab->webView(), QStringLiteral("#c2001")));
    QTRY_VERIFY(top<QSNNewsTextController>());
    auto *text = top<QSNNewsTextController>();
    QCOMPARE(text->url().toString(), fill(QStringLiteral("{{base}}/ipaper/content_2001.html")));
    QVERIFY(tab->webView()->url().path().endsWith(QLatin1String("/ipaper")));
    QVERIFY(qh::test::pageLoaded(text->qsWebView()->webView(), QStringLiteral("content_2001")));
    // A content page of the e-paper gets the short script object and the
    // wallet cookies, and is offered for reading aloud.
    QH_TRY_COMPARE(qh::test::evaluate(text->qsWebView()->webView(), QStringLiteral("document.getElementById('reader').textContent"))
                       .toString()
                       .left(5),
                   QStringLiteral("客户端读者"), 5000);
    // The reading-aloud button shows in this window, and the manager holds the page's text.
    QTRY_VERIFY(QSNSpeekNews::speekManager()->speechBtn()
                && QSNSpeekNews::speekManager()->speechBtn()->window() == m_window
                && QSNSpeekNews::speekManager()->speechBtn()->isVisible());
    QCOMPARE(QSNSpeekNews::speekManager()->newsStr().left(7), QStringLiteral("市区地铁三号线"));
    // The news text page sets the device cookie.
    QTRY_VERIFY(hasCookie("device", "ios"));
    QTRY_VERIFY(text->rightBarItem() && text->rightBarItem()->isEnabled());
    QVERIFY(qh::test::pagePainted(text->qsWebView()->webView()));
    qh::test::saveScreen(m_window, QStringLiteral("newspaper_news_text"));

    // A short text hides the button: the next page has only "短讯".
    QPointer<QPushButton> button = QSNSpeekNews::speekManager()->speechBtn();
    m_stack->popPage(false);
    QTRY_VERIFY(m_stack->topPage() == tab);
    QCOMPARE(m_speech->stops, 1); // the tab stopped the reading when the page came over it
    QVERIFY(qh::test::clickElement(tab->webView(), QStringLiteral("#c2003")));
    QTRY_VERIFY(top<QSNNewsTextController>());
    QVERIFY(qh::test::pageLoaded(top<QSNNewsTextController>()->qsWebView()->webView(), QStringLiteral("content_2003")));
    QTRY_COMPARE(QSNSpeekNews::speekManager()->newsStr(), QStringLiteral("短讯"));
    // A short text hides the button, or the button is gone; the QPointer taken earlier also counts
    // as hidden once the button is deleted.
    QVERIFY(!QSNSpeekNews::speekManager()->speechBtn() || QSNSpeekNews::speekManager()->speechBtn()->isHidden());
    QVERIFY(!button || button->isHidden());
}

void TestNewspaper::tabHandsArticleLinksToDispatcher()
{
    // Made directly rather than through the registry.
    auto *tab = new QSNNewspaperController;
    m_stack = new qh::NavigationStack(tab);
    m_window->setRootPage(m_stack);
    m_window->makeKeyAndVisible();
    QVERIFY(qh::test::pageLoaded(tab->webView(), QStringLiteral("/ipaper")));
    // An article link goes to the dispatcher, which pushes a text contents page for docid 1001;
    // that page is checked by class name and is not a news text page.
    QVERIFY(qh::test::clickElement(tab->webView(), QStringLiteral("#article")));
    QTRY_COMPARE(m_stack->topPage()->className(), QStringLiteral("QSNTextContentsViewController"));
    QVERIFY(!top<QSNNewsTextController>());
    QCOMPARE(m_stack->topPage()->property("docid").toString(), QStringLiteral("1001"));
    QVERIFY(tab->webView()->url().path().endsWith(QLatin1String("/ipaper")));
}

void TestNewspaper::newsTextPageShareTitle()
{
    m_stack = qh::test::showStack(m_window);
    // A news text page opened directly on the short content page, without the tab.
    auto *page = new QSNNewsTextController;
    page->setUrl(QUrl(fill(QStringLiteral("{{base}}/ipaper/content_2003.html"))));
    m_stack->pushPage(page, false);
    QVERIFY(qh::test::pageLoaded(page->qsWebView()->webView(), QStringLiteral("content_2003")));
    // Shows the share panel with the paper's title, its subtitle and the page's address.
    page->__showShare();
    QTRY_VERIFY(QSNShareView::shareManager()->isShown());
    QCOMPARE(QSNShareView::shareManager()->shareTitle(), QStringLiteral("青禾晨报"));
    QCOMPARE(QSNShareView::shareManager()->subTitle(), QStringLiteral("分享自 @青禾晨报 手机客户端"));
    QVERIFY(QSNShareView::shareManager()->url().contains(QLatin1String("content_2003")));
}

void TestNewspaper::menuPageLinks_data()
{
    QTest::addColumn<int>("jsbridge");
    QTest::addColumn<int>("nativepay");
    // Both rows keep nativepay 1; only jsbridge changes what a plain link does.
    QTest::newRow("jsbridge 1 opens children") << 1 << 1;
    QTest::newRow("jsbridge 0 follows in place") << 0 << 1;
}

void TestNewspaper::menuPageLinks()
{
    QFETCH(int, jsbridge);
    QFETCH(int, nativepay);
    m_stack = qh::test::showStack(m_window);
    auto *menu = qobject_cast<QSNMessageViewController *>(
        qh::PageRegistry::instance().create(QStringLiteral("QSNMessageViewController")));
    QVERIFY(menu);
    // All four settings go through the property system before the push, and myTitle becomes the
    // page title.
    menu->setProperty("url", QUrl(fill(QStringLiteral("{{base}}/ipaper/content_2001.html"))));
    menu->setProperty("jsbridge", jsbridge);
    menu->setProperty("nativepay", nativepay);
    menu->setProperty("myTitle", QStringLiteral("数字报"));
    qh::WebView::deleteAllCookies();
    m_stack->pushPage(menu, false);
    QCOMPARE(menu->title(), QStringLiteral("数字报"));
    QVERIFY(qh::test::pageLoaded(menu->webView(), QStringLiteral("content_2001")));
    // The short object whatever the flags; the first page sets no cookies.
    QCOMPARE(qh::test::evaluate(menu->webView(), QStringLiteral("typeof qsapp")).toString(), QStringLiteral("object"));
    // The cookie store takes cookies in order: once one set now is there,
    // any the page had set when it started loading would be too.
    qh::WebView::setCookie(QStringLiteral("127.0.0.1"), QStringLiteral("/"), QStringLiteral("qhProbe"), QStringLiteral("1"));
    // Seeing the probe arrive, then exactly one cookie in the store, shows that the page set none
    // of its own.
    QTRY_VERIFY(hasCookie("qhProbe", "1"));
    QCOMPARE(qh::WebView::cookies().size(), 1);
    // Emptied again, so the cookies checked later are the ones a child page sets.
    qh::WebView::deleteAllCookies();
    QTRY_VERIFY(qh::WebView::cookies().isEmpty());

    // A link the dispatcher refuses (a pay link) opens no child.
    QVERIFY(qh::test::clickElement(menu->webView(), QStringLiteral("#pay")));
    QTRY_VERIFY(top<PayPageStandIn>());
    m_stack->popPage(false);
    QTRY_VERIFY(m_stack->topPage() == menu);

    // #next leads to content_2002.
    QVERIFY(qh::test::clickElement(menu->webView(), QStringLiteral("#next")));
    if (jsbridge == 1) {
        // With jsbridge 1, the link opens a new child menu page that carries the parent's jsbridge
        // and nativepay, has no title and is marked as not the home page. That child sets the
        // device cookie while the parent stays on content_2001.
        QTRY_VERIFY(top<QSNMessageViewController>() && top<QSNMessageViewController>() != menu);
        auto *child = top<QSNMessageViewController>();
        QVERIFY(child->isNotHomePage());
        QCOMPARE(child->nativepay(), nativepay);
        QCOMPARE(child->jsbridge(), jsbridge);
        QVERIFY(child->myTitle().isEmpty());
        QVERIFY(qh::test::pageLoaded(child->webView(), QStringLiteral("content_2002")));
        QTRY_VERIFY(hasCookie("device", "ios"));
        QVERIFY(menu->webView()->url().toString().contains(QLatin1String("content_2001")));
        // Back leaves the child (no history of its own).
        child->__back();
        QTRY_VERIFY(m_stack->topPage() == menu);
    } else {
        // With jsbridge 0, the same page follows the link.
        QVERIFY(qh::test::pageLoaded(menu->webView(), QStringLiteral("content_2002")));
        QVERIFY(m_stack->topPage() == menu);
        // Back walks the web history first.
        menu->__back();
        QVERIFY(qh::test::pageLoaded(menu->webView(), QStringLiteral("content_2001")));
        QVERIFY(m_stack->topPage() == menu);
    }
}

void TestNewspaper::menuPagesGetTheScriptObject_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("wallet") << "{{base}}/wallet/";
    QTest::newRow("activities") << "{{base}}/static/index.html";
    QTest::newRow("e-paper front page") << "{{base}}/ipaper";
}

// The menu rows' pages ("我的钱包", "青禾活动") live on our hosts and talk to
// the app: each load gets the short script object, whatever its path.
void TestNewspaper::menuPagesGetTheScriptObject()
{
    QFETCH(QString, url);
    m_stack = qh::test::showStack(m_window);
    auto *menu = qobject_cast<QSNMessageViewController *>(
        qh::PageRegistry::instance().create(QStringLiteral("QSNMessageViewController")));
    QVERIFY(menu);
    // Each row uses jsbridge 0, so the script object cannot depend on that flag.
    menu->setProperty("url", QUrl(fill(url)));
    menu->setProperty("jsbridge", 0);
    m_stack->pushPage(menu, false);
    // Waits on the URL's path: /wallet/, /static/index.html or /ipaper.
    QVERIFY(qh::test::pageLoaded(menu->webView(), QUrl(fill(url)).path()));
    QH_TRY_COMPARE(qh::test::evaluate(menu->webView(), QStringLiteral("typeof qsapp")).toString(), QStringLiteral("object"), 5000);
    // installed reads 1, and the object has no follow function.
    QCOMPARE(qh::test::evaluate(menu->webView(), QStringLiteral("qsapp.installed")).toInt(), 1);
    QCOMPARE(qh::test::evaluate(menu->webView(), QStringLiteral("typeof qsapp.follow")).toString(),
             QStringLiteral("undefined"));
    // Spaces in the data tag become underscores in the screenshot name.
    qh::test::saveScreen(m_window, QStringLiteral("menu_page_%1").arg(QTest::currentDataTag()).replace(' ', '_'));
}

void TestNewspaper::epaperPageAndSheet()
{
    m_stack = qh::test::showStack(m_window);
    // Opened directly on a plain stack, not inside the tab.
    auto *epaper = new QSDigitalViewController;
    m_stack->pushPage(epaper, false);
    QCOMPARE(epaper->title(), QStringLiteral("青禾晨报"));
    // 375 wide and 667 - 64 - 49 = 554 high, starting at the top of the page.
    QCOMPARE(epaper->webView()->geometry(), QRect(0, 0, 375, 667 - 64 - 49));
    QVERIFY(qh::test::pageLoaded(epaper->webView(), QStringLiteral("/ipaper")));
    // Once the page is shown, the web cache settings are written to the user defaults: cache model
    // 0, a disk image cache key present, and the offline application cache off.
    QTRY_COMPARE(qh::UserDefaults::standard()->value(QStringLiteral("WebKitCacheModelPreferenceKey")).toInt(), 0);
    QVERIFY(qh::UserDefaults::standard()->contains(QStringLiteral("WebKitDiskImageCacheEnabled")));
    QCOMPARE(qh::UserDefaults::standard()->value(QStringLiteral("WebKitOfflineWebApplicationCacheEnabled")).toBool(), false);

    // Three buttons, with cancel at index 2; pressing 2 closes the sheet.
    qh::ActionSheet *sheet = epaper->showActionSheet();
    QCOMPARE(sheet->buttonTitles(),
             (QStringList{QStringLiteral("刷新"), QStringLiteral("用 Safari 打开"), QStringLiteral("取消")}));
    QCOMPARE(sheet->cancelButtonIndex(), 2);
    QVERIFY(sheet->isVisible());
    QVERIFY(qh::test::pagePainted(epaper->webView()));
    qh::test::saveScreen(m_window, QStringLiteral("epaper_sheet"));
    sheet->pressButton(2);

    // A link tap opens a light application page; the e-paper stays put.
    QVERIFY(qh::test::clickElement(epaper->webView(), QStringLiteral("#c2002")));
    // The pushed light page carries the tapped link's address as text.
    QTRY_VERIFY(top<QSLightApplicationViewController>());
    QCOMPARE(top<QSLightApplicationViewController>()->url(), fill(QStringLiteral("{{base}}/ipaper/content_2002.html")));
    QVERIFY(epaper->webView()->url().path().endsWith(QLatin1String("/ipaper")));

    // Shared from the e-paper in front: the panel comes with the page's answer.
    m_stack->popPage(false);
    QCOMPARE(m_stack->topPage(), epaper);
    // The share subtitle ends with the download path followed by " )".
    epaper->showMoreContent();
    QTRY_VERIFY(QSNShareView::shareManager()->isShown());
    QCOMPARE(QSNShareView::shareManager()->shareTitle(), QStringLiteral("青禾晨报"));
    QVERIFY(QSNShareView::shareManager()->subTitle().endsWith(QStringLiteral("/download/qsapp.php )")));
    QVERIFY(QSNShareView::shareManager()->subTitle().contains(QStringLiteral(" (分享自@青禾晨报 手机客户端")));
}

void TestNewspaper::epaperGivesUpAfterSixtySeconds()
{
    // The server holds requests to /ipaper open, so the e-paper load never finishes on its own.
    m_server->server().setFault(QStringLiteral("/ipaper"), qh::dev::Fault::hold());
    // With a manual clock, the give-up timer fires only as advance() moves time.
    qh::Clock::instance()->setManual(true);
    m_stack = qh::test::showStack(m_window);
    auto *epaper = new QSDigitalViewController;
    m_stack->pushPage(epaper, false);
    QTRY_VERIFY(epaper->webView()->isLoading());
    // The manual clock fires what is due as it moves: a second short of the
    // minute the page still waits.
    qh::Timer *giveUp = nullptr;
    // The give-up timer is found among the page's timers by its interval, kTimeoutMs; if several
    // match, the last one is kept.
    for (qh::Timer *timer : epaper->findChildren<qh::Timer *>()) {
        if (timer->interval() == QSDigitalViewController::kTimeoutMs)
            giveUp = timer;
    }
    QVERIFY(giveUp && giveUp->isActive());
    // At 59000 ms the page is still waiting. Another 1000 ms, 60000 in total, fires the timer, and
    // the load must then stop within 5 s of real time.
    qh::Clock::instance()->advance(59000);
    QVERIFY(giveUp->isActive());
    // The engine has answered since: a stop asked of it would have ended
    // the load by now.
    QVERIFY(qh::test::evaluate(epaper->webView(), QStringLiteral("1")).isValid());
    QVERIFY(epaper->webView()->isLoading());
    qh::Clock::instance()->advance(1000);
    QVERIFY(!giveUp->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(!epaper->webView()->isLoading(), 5000);
    // Nothing is shown for it.
    QVERIFY(!qh::ActionSheet::lastShown() || !qh::ActionSheet::lastShown()->isVisible());
    // Clears the hold, so later tests load normally.
    m_server->server().reset();
}

void TestNewspaper::lightAppPayHandOff()
{
    m_stack = qh::test::showStack(m_window);
    auto *light = new QSLightApplicationViewController;
    // A light page opened directly on the weather app.
    light->setUrl(fill(QStringLiteral("{{base}}/ipaper/app_weather.html")));
    m_stack->pushPage(light, false);
    QVERIFY(qh::test::pageLoaded(light->webView(), QStringLiteral("app_weather")));
    // The share title comes from the loaded page.
    QTRY_COMPARE(light->shareTitle(), QStringLiteral("天气"));
    QVERIFY(qh::test::clickElement(light->webView(), QStringLiteral("#donate")));
    QVERIFY(qh::test::pageLoaded(light->webView(), QStringLiteral("app_donate")));
    QTRY_VERIFY(light->currentUrl().contains(QLatin1String("app_donate")));
    QVERIFY(qh::test::clickElement(light->webView(), QStringLiteral("#pay")));
    QTRY_VERIFY(top<PayPageStandIn>());
    QCOMPARE(top<PayPageStandIn>()->urlString, fill(QStringLiteral("{{base}}/api.php?m=Zorfipay&a=index&uid=3001")));
    QVERIFY(light->webView()->url().toString().contains(QLatin1String("app_donate")));
    // Any request the page itself makes to the pay address goes there, not
    // only link taps; a server's redirect to it neither pays nor loads,
    // although the engine names the page as the one that asked.
    m_stack->popPage(false);
    QTRY_VERIFY(m_stack->topPage() == light);
    // A request built by hand, in the form the engine would ask it.
    qh::NavigationRequest request;
    request.url = QUrl(fill(QStringLiteral("{{base}}/api.php?m=Zorfipay&uid=9")));
    request.type = qh::NavigationRequest::Type::Redirect;
    // As the engine asks once it has said which document asked: the page.
    request.initiator = QUrl(fill(QStringLiteral("{{base}}/")));
    request.initiatorKnown = true;
    // A redirect to the pay address is refused, left not held, and opens nothing.
    QVERIFY(!light->webViewShouldStartLoad(light->webView(), request));
    QVERIFY(!request.isHeld());
    QCOMPARE(m_stack->topPage(), light);
    request.type = qh::NavigationRequest::Type::Other;
    QVERIFY(!light->webViewShouldStartLoad(light->webView(), request));
    QTRY_VERIFY(top<PayPageStandIn>());
    QVERIFY(top<PayPageStandIn>()->urlString.endsWith(QLatin1String("uid=9")));
    // A redirect to any other address is allowed to load.
    request.url = QUrl(fill(QStringLiteral("{{base}}/ipaper/app_weather.html")));
    request.type = qh::NavigationRequest::Type::Redirect;
    QVERIFY(light->webViewShouldStartLoad(light->webView(), request));
}

void TestNewspaper::lightAppProgressStrip()
{
    m_stack = qh::test::showStack(m_window);
    auto *light = new QSLightApplicationViewController;
    // about:blank gives a finished load before the strip is checked.
    light->setUrl(QStringLiteral("about:blank"));
    m_stack->pushPage(light, false);
    QSignalSpy finished(light->webView(), &qh::WebView::didFinishLoad);
    // Waits for the finish signal and for loading to end.
    QTRY_VERIFY(!finished.isEmpty() && !light->webView()->isLoading());
    // The strip of that load has filled, faded and gone back to nothing.
    QTRY_VERIFY(light->progress() == 0.0 && light->progressView()->stripWidth() == 0.0
                && light->progressView()->alpha() == 1.0 && !light->isTimerRunning());
    // From here on, the strip moves only with the manual clock.
    qh::Clock::instance()->setManual(true);
    // A load start is reported by hand: progress resets to 0 and the tick timer starts running.
    light->webViewDidStartLoad(light->webView());
    QCOMPARE(light->progress(), 0.0);
    QVERIFY(light->isTimerRunning());
    // Each 100 ms tick adds 0.01: 0.01 after one tick and 0.40 after forty.
    qh::Clock::instance()->advance(100);
    QVERIFY(qAbs(light->progress() - 0.01) < 1e-9);
    qh::Clock::instance()->advance(100 * 39);
    QVERIFY(qAbs(light->progress() - 0.40) < 1e-6);
    // About 8 seconds to 0.8, then one step of +0.8 and the timer stops.
    for (int i = 0; i < 50 && light->isTimerRunning(); ++i)
        qh::Clock::instance()->advance(100);
    // The loop is capped at 50 more ticks, 5 s. Afterwards the timer has stopped and progress is
    // past 1.5, since 0.8 plus a last step of 0.8 gives 1.6.
    QVERIFY(!light->isTimerRunning());
    QVERIFY(light->progress() > 1.5);
    // The strip width is the view width times progress, even when progress is above 1.
    QTRY_COMPARE(light->progressView()->stripWidth(), light->progressView()->width() * light->progress());
    QVERIFY(light->progressView()->width() > 0);
    qh::test::saveScreen(m_window, QStringLiteral("lightapp_strip_full"));
    // Finish: full, then fade out and back to 0.
    light->setProgress(1.0, true);
    // Finishing animates to full and fades; then progress, width and alpha return to 0, 0 and 1.
    QTRY_COMPARE(light->progress(), 0.0);
    QCOMPARE(light->progressView()->stripWidth(), 0.0);
    QCOMPARE(light->progressView()->alpha(), 1.0);
}

// The moc include is needed because TestNewspaper and PayPageStandIn are Q_OBJECT classes declared
// in this .cpp file.
QTEST_MAIN(TestNewspaper)
#include "tst_newspaper.moc"
