// The sample web pages load and run their script in a real web view.
#include "support/devserverfixture.h"
#include "support/testsupport.h"
#include "support/waits.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

class TestSamplePages : public QObject
{
    Q_OBJECT
private:
    // Created in initTestCase and dropped in cleanupTestCase, so every data row of both tests
    // shares one running server; baseUrl() is only usable between those two slots.
    std::unique_ptr<qh::test::DevServerFixture> m_fixture;

    // runJavaScript hands its result to the `done` callback that answerOf supplies; evaluate
    // returns what answerOf yields from that callback as a QVariant, so the tests can read script
    // values directly.
    static QVariant evaluate(QWebEnginePage *page, const QString &script)
    {
        return qh::test::answerOf([page, &script](auto done) { page->runJavaScript(script, done); });
    }

    // Returns true only when loadFinished fires within 20 seconds and its bool argument reports
    // success; a page that answers with an error or never finishes yields false.
    bool load(QWebEngineView &view, const QString &url)
    {
        // The spy is attached before load() so a loadFinished emitted early is not lost.
        QSignalSpy finished(&view, &QWebEngineView::loadFinished);
        view.load(QUrl(url));
        return finished.wait(20000) && finished.first().first().toBool();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_fixture = std::make_unique<qh::test::DevServerFixture>();
        QVERIFY(m_fixture->isReady());
    }
    void cleanupTestCase() { m_fixture.reset(); }

    void pages_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("screen");
        // `path` is appended to the fixture's baseUrl, `title` is the expected document.title, and
        // `screen` names the picture saveScreen writes.
        QTest::newRow("article") << "static/article.html?id=1003" << "秋季时令美食地图,这十家小店值得一去"
                                 << "devserver_article";
        QTest::newRow("circle author's article") << "static/article.html?id=5003" << "徒步翠竹谷第3站:穿越竹林"
                                                 << "devserver_article_circle";
        QTest::newRow("author's share link") << "static/article.html?id=space21001" << "山野行者"
                                             << "devserver_author_share";
        QTest::newRow("e-paper") << "static/epaper/content_1001.html" << "市区地铁三号线今日正式开通运营"
                                 << "devserver_epaper";
        QTest::newRow("wallet") << "wallet/mlist" << "交易记录" << "devserver_wallet";
    }
    void pages()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QFETCH(QString, screen);
        QWebEngineView view;
        // Both tests use the same 375 by 667 view size, so pages lay out alike.
        view.resize(375, 667);
        // Shown here because the test checks and saves what the view draws;
        // articlePageTalksToTheApp never shows its view since it only runs script.
        view.show();
        QVERIFY(load(view, m_fixture->baseUrl() + path));
        QCOMPARE(evaluate(view.page(), QStringLiteral("document.title")).toString(), title);
        // The picture shows the page's words, not a blank first frame.
        QVERIFY(qh::test::showsInk(&view));
        qh::test::saveScreen(&view, screen);
    }

    // The article page leaves its own pictures where the app reads them and
    // reaches the app through the command links of the page script object,
    // "+ 关注" for the article's own author.
    void articlePageTalksToTheApp_data()
    {
        QTest::addColumn<QString>("docid");
        QTest::addColumn<int>("pictures");
        QTest::addColumn<QString>("author");
        QTest::newRow("sample world") << "1006" << 3 << "20002";
        QTest::newRow("sample world, second page") << "1018" << 3 << "20003";
        QTest::newRow("circle author") << "5003" << 2 << "21001";
    }
    void articlePageTalksToTheApp()
    {
        QFETCH(QString, docid);
        QFETCH(int, pictures);
        QFETCH(QString, author);
        QWebEngineView view;
        view.resize(375, 667);
        QVERIFY(load(view, m_fixture->baseUrl() + "static/article.html?id=" + docid));
        // `imglist` is a global the page script defines; it must hold `pictures` entries.
        const QVariantList shown = evaluate(view.page(), QStringLiteral("imglist")).toList();
        QCOMPARE(shown.size(), pictures);
        QVERIFY(shown.first().toString().startsWith(m_fixture->baseUrl() + "static/images/"));

        // A page script object that writes down what the page asks of it.
        evaluate(view.page(), QStringLiteral(
            "var asked=[]; var qsapp={user:{is_followd_author:0}};"
            "qsapp.follow=function(uid){asked.push('gz-'+uid);};"
            "qsapp.unfollow=function(uid){asked.push('cancel-'+uid);};"
            "qsapp.replaylist=function(id){asked.push('replaylist-'+id);};"));
        // Trace for row "sample world": the first click, with is_followd_author at 0, calls follow
        // and records "gz-20002"; the flag is then set to 1, so the second click calls unfollow
        // ("cancel-20002"); the comments link calls replaylist with the article id
        // ("replaylist-1006").
        const QString asked = evaluate(view.page(), QStringLiteral(
            "document.getElementById('follow').click(); qsapp.user.is_followd_author=1;"
            "document.getElementById('follow').click(); document.getElementById('comments').click();"
            "asked.join(' ')")).toString();
        QCOMPARE(asked, "gz-" + author + " cancel-" + author + " replaylist-" + docid);
    }
};

int main(int argc, char *argv[])
{
    // A QApplication rather than a core application is needed because QWebEngineView is a widget.
    QApplication app(argc, argv);
    TestSamplePages test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_samplepages.moc"
