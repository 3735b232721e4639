// The launch advertisement on a later start: a tap on an advert with an
// article opens the article over "首页", back leads to "首页"; an advert
// with a link opens its web page; an advert left alone closes itself.

#include "roadfixture.h"

#include "platform/widgets/imageview.h"
#include "shell/qsnadvertiseview.h"
#include "shell/timerview.h"
#include "shell/qsntabbarcontroller.h"
#include "platform/views/appwindow.h"

#include <QAbstractButton>
#include <QTest>


class TestAdvertRoads : public QObject, private qh::test::RoadFixture
{
    Q_OBJECT

    // The advert picture once it shows.
    QWidget *advertPicture()
    {
        QWidget *picture = nullptr;
        // The caller checks what was found.
        (void)QTest::qWaitFor(
            [&] {
                for (QSNAdvertiseView *view : window()->findChildren<QSNAdvertiseView *>()) {
                    auto *image = view->advertiseImageView();
                    if (view->isVisible() && image && image->isVisible() && !image->image().isNull())
                        picture = image;
                }
                return picture != nullptr;
            },
            20000);
        return picture;
    }

    void useAdvert(const QString &docid, const QString &link)
    {
        const QString base = server().baseUrl();
        server().setReply(
            QStringLiteral("Adv&a=startup"),
            QStringLiteral(R"({"errcode":0,"errmsg":"成功","nextreq":3600,"ads":[{"id":"7","docid":"%1","title":"地铁三号线开通",)"
                           R"("link":"%2","imgurl":"%3static/images/ad_l.png","mimgurl":"%3static/images/ad_m.png",)"
                           R"("simgurl":"%3static/images/ad_s.png","show_num":"3","style":"1","show_time":5,)"
                           R"("expired_time":1893456000,"menushare":1,"nativepay":0,"jsbridge":1}]})")
                .arg(docid, link, base)
                .toUtf8());
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(prepare()); }
    void cleanup() { endRun(); }
    void cleanupTestCase() { shutDown(); }

    void advertWithArticleOpensItThenHome()
    {
        useAdvert(QStringLiteral("1001"), QString());
        QVERIFY(launch(true));
        QWidget *picture = advertPicture();
        QVERIFY(picture);
        shot(QStringLiteral("advert_shown"));
        QVERIFY(tap(picture));
        QVERIFY(waitForPage(QStringLiteral("QSNTextContentsViewController"), 30000));
        QCOMPARE(window()->rootPage(), static_cast<qh::Page *>(tabs()));
        QVERIFY(waitIdle(60000));
        shot(QStringLiteral("advert_article"));
        QVERIFY(tapBack());
        QVERIFY(waitForPage(QStringLiteral("QSNFoundViewController")));
        QVERIFY(waitIdle());
        QVERIFY(waitFor(QStringLiteral("自媒体"), 20000, true));
        shot(QStringLiteral("advert_then_home"));
    }

    void advertWithLinkClosesItselfLeftAlone()
    {
        useAdvert(QString(), server().baseUrl() + QStringLiteral("static/index.html"));
        QVERIFY(launch(true));
        QVERIFY(advertPicture());
        QVERIFY(waitForPage(QStringLiteral("QSNFoundViewController"), 30000));
        QVERIFY(waitFor(QStringLiteral("自媒体"), 20000, true));
        shot(QStringLiteral("advert_link_closed_itself"));
    }

    // The tap opens the first web page of the run while the tap is still
    // being delivered.
    void advertWithLinkOpensItsPage()
    {
        useAdvert(QString(), server().baseUrl() + QStringLiteral("static/index.html"));
        QVERIFY(launch(true));
        QWidget *picture = advertPicture();
        QVERIFY(picture);
        QVERIFY(tap(picture));
        QVERIFY(waitForPage(QStringLiteral("QSWebViewController"), 30000));
        QVERIFY(waitForWeb());
        QVERIFY(waitIdle(60000));
        shot(QStringLiteral("advert_link_page"));
        // A web page's bar holds a back / close pair; nothing to walk back
        // to yet, so close it.
        QWidget *pair = topPage()->leftBarItem();
        QVERIFY(pair);
        QList<QAbstractButton *> buttons = pair->findChildren<QAbstractButton *>();
        buttons.removeIf([](const QAbstractButton *b) { return !b->isVisible(); });
        QVERIFY(!buttons.isEmpty());
        QVERIFY(tap(buttons.last()));
        QVERIFY(waitForPage(QStringLiteral("QSNFoundViewController")));
        shot(QStringLiteral("advert_link_then_home"));
    }
};

QTEST_MAIN(TestAdvertRoads)
#include "tst_advert.moc"
