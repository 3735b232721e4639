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
    std::unique_ptr<qh::test::DevServerFixture> m_fixture;

    static QVariant evaluate(QWebEnginePage *page, const QString &script)
    {
        return qh::test::answerOf([page, &script](auto done) { page->runJavaScript(script, done); });
    }

    bool load(QWebEngineView &view, const QString &url)
    {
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
        QTest::newRow("article") << "static/article.html?id=1003" << "秋季时令美食地图,这十家小店值得一去"
                                 << "devserver_article";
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
        view.resize(375, 667);
        view.show();
        QVERIFY(load(view, m_fixture->baseUrl() + path));
        QCOMPARE(evaluate(view.page(), QStringLiteral("document.title")).toString(), title);
        // The picture shows the page's words, not a blank first frame.
        QVERIFY(qh::test::showsInk(&view));
        qh::test::saveScreen(&view, screen);
    }

    // The article page leaves its pictures where the app reads them and
    // reaches the app through the command links of the page script object.
    void articlePageTalksToTheApp()
    {
        QWebEngineView view;
        view.resize(375, 667);
        QVERIFY(load(view, m_fixture->baseUrl() + "static/article.html?id=1006"));
        const QVariantList pictures = evaluate(view.page(), QStringLiteral("imglist")).toList();
        QCOMPARE(pictures.size(), 3);
        QVERIFY(pictures.first().toString().startsWith(m_fixture->baseUrl() + "static/images/"));

        evaluate(view.page(), QStringLiteral(
            "var qsapp={}; qsapp.user={}; qsapp.user.is_followd_author=0;"
            "qsapp.follow=function(uid){window.location.href='guangzu-'+'gz-'+uid;};"
            "qsapp.unfollow=function(uid){window.location.href='guangzu-'+'cancel-'+uid;};"));
        QSignalSpy changed(&view, &QWebEngineView::urlChanged);
        evaluate(view.page(), QStringLiteral("document.getElementById('follow').click()"));
        QVERIFY(changed.wait(5000));
        QVERIFY2(view.url().toString().endsWith("guangzu-gz-20002"), qPrintable(view.url().toString()));
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestSamplePages test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_samplepages.moc"
