// The sample data and the state the server keeps, over HTTP as the app sees it.
#include "support/devserverfixture.h"
#include "support/testsupport.h"
#include "loopbackhttp.h"

#include "platform/base/appconfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QImage>
#include <QJsonArray>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <functional>

using namespace qh;
using namespace loopback;

// Each test talks to the dev server over HTTP through the URLs AppConfig builds; init resets the
// server before every test function, so favourites, follows, comments and sessions made in one
// test never reach another.
class TestSampleWorld : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<test::DevServerFixture> m_fixture;

    // Valid only between initTestCase and cleanupTestCase, while m_fixture holds a server.
    dev::DevServer &server() { return m_fixture->server(); }

    // Posts `fields` form-encoded to a content-service route and returns the parsed JSON reply; an
    // omitted field list sends an empty form.
    const QJsonObject content(const QString &route, std::initializer_list<std::pair<QString, QString>> fields = {})
    {
        return post(AppConfig::instance().contentUrl(route), form(fields)).json();
    }
    const QJsonObject message(const QString &action, std::initializer_list<std::pair<QString, QString>> fields)
    {
        return post(AppConfig::instance().messageUrl(action), form(fields)).json();
    }
    // Returns the session token found at data.token.token; a refused login has no such path, the
    // lookups yield undefined, and the result is an empty string, which the tests check with
    // isEmpty.
    QString login(const QString &mobile, const QString &password)
    {
        const QJsonObject reply = post(AppConfig::instance().accountUrl("home/login"),
                                       form({{"username", mobile}, {"passwd", password}})).json();
        return reply["data"]["token"]["token"].toString();
    }
    // Unlike content(), takes a QList so callers can build and change the field list at run time.
    // Both key and value are percent-encoded, so {{"keyword","地铁"},{"page","2"}} becomes
    // "keyword=%E5%9C%B0%E9%93%81&page=2".
    QJsonObject ask(const QString &route, const QList<std::pair<QString, QString>> &fields)
    {
        QByteArray body;
        for (const auto &[key, value] : fields) {
            // An '&' goes only between pairs, never before the first.
            if (!body.isEmpty())
                body += '&';
            body += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
        }
        return post(AppConfig::instance().contentUrl(route), body).json();
    }
    // Every page of a list, as load-more asks for them, until one comes back
    // empty; `rows` picks a page's rows out of its reply.
    QJsonArray allPages(const QString &route, QList<std::pair<QString, QString>> fields,
                        const std::function<QJsonArray(const QJsonObject &)> &rows)
    {
        QJsonArray all;
        // A page pair is appended last and only its value is rewritten on each pass; a caller's
        // field list should not already hold "page".
        fields.append({QStringLiteral("page"), QString()});
        // Caps the walk at 20 pages: a list that never returns an empty page logs a warning and
        // yields an empty array, so the caller's checks on its contents fail instead of the loop
        // running forever.
        for (int page = 1; page <= 20; ++page) {
            fields.last().second = QString::number(page);
            const QJsonArray some = rows(ask(route, fields));
            if (some.isEmpty())
                return all;
            for (const QJsonValue &row : some)
                all.append(row);
        }
        qWarning() << route << "never ends";
        return {};
    }
    // Adds each row's `key` value as a string. toVariant() first turns both 1003 and "1003" into
    // "1003". Rows without the key give an empty id and are skipped; repeated ids collapse in the
    // set.
    static void take(const QJsonArray &rows, const QString &key, QSet<QString> &into)
    {
        for (const QJsonValue &row : rows) {
            const QString id = row[key].toVariant().toString();
            if (!id.isEmpty())
                into.insert(id);
        }
    }
    // What the page at `url` shows as its title and author and whom its
    // "+ 关注" follows, as "title / author / uid"; the status when it fails.
    static QString pageShows(const QString &url)
    {
        // Any status other than 200 returns "HTTP <status>", so a missing page compares as "HTTP
        // 404".
        const Answer page = get(url);
        if (page.status != 200)
            return QStringLiteral("HTTP %1").arg(page.status);
        const QString html = QString::fromUtf8(page.body);
        // Each pattern's first capture group is taken; a pattern that does not match contributes
        // an empty string, so a page without an author span gives "Title /  / 20002".
        const auto part = [&html](const QString &pattern) {
            return QRegularExpression(pattern).match(html).captured(1);
        };
        // Values are read raw from the HTML, which is why callers HTML-escape the titles and names
        // they expect.
        return part(QStringLiteral("<h1 id=\"title\">([^<]*)</h1>")) + " / "
            + part(QStringLiteral("<span id=\"author\">([^<]*)</span>")) + " / "
            + part(QStringLiteral("<a id=\"follow\"[^>]* data-uid=\"([^\"]*)\""));
    }
    // Returns the first row whose `key`, read as a string, equals `value`; with no match an empty
    // object comes back, and reads from it give 0, false or an empty string.
    static QJsonObject findBy(const QJsonArray &rows, const QString &key, const QString &value)
    {
        for (const QJsonValue &row : rows) {
            if (row[key].toVariant().toString() == value)
                return row.toObject();
        }
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_fixture = std::make_unique<test::DevServerFixture>();
        QVERIFY(m_fixture->isReady());
    }
    // Runs before every test function, so each test starts from the sample data with no sessions;
    // tabBadgesAndReset shows a reset also drops tokens.
    void init() { server().reset(); }
    void cleanupTestCase() { m_fixture.reset(); }

    // What the start-up reads is there, in the shape the app reads it.
    void startupReplies_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("path"); // keys down to a value that must be present
        const AppConfig &c = AppConfig::instance();
        QTest::newRow("init lvb") << c.contentUrl("App&a=init") << QStringList{"data", "perm", "lvb"};
        QTest::newRow("init badges") << c.contentUrl("App&a=init") << QStringList{"data", "notice", "tabBadge"};
        QTest::newRow("advert") << c.contentUrl("Adv&a=startup") << QStringList{"ads"};
        QTest::newRow("discovery") << c.contentUrl("Discover&a=index") << QStringList{"data", "hotdocs"};
        QTest::newRow("headlines") << c.contentUrl("Discover&a=index") << QStringList{"data", "toutu"};
        QTest::newRow("circles") << c.contentUrl("Zone&a=index") << QStringList{"data"};
        QTest::newRow("version") << c.accountUrl("home/version") << QStringList{"data", "ios", "version"};
        QTest::newRow("report") << c.contentUrl("Reporting&a=ar") << QStringList{"errcode"};
    }
    void startupReplies()
    {
        QFETCH(QString, url);
        QFETCH(QStringList, path);
        // An empty token asks as a signed-out app would.
        const Answer a = post(url, form({{"platform", "iOS"}, {"version", "3.0.0"}, {"token", ""}}));
        QCOMPARE(a.status, 200);
        QJsonValue v = a.json();
        // Walks down the object one key per level and fails naming the first key that is missing;
        // e.g. {"data","notice","tabBadge"} reads reply.data.notice.tabBadge.
        for (const QString &key : path) {
            QVERIFY2(v.toObject().contains(key), qPrintable(key));
            v = v.toObject().value(key);
        }
        // The value at the end must be present and non-null, and an array there must have at least
        // one entry.
        QVERIFY(!v.isNull());
        if (v.isArray())
            QVERIFY(!v.toArray().isEmpty());
    }

    void advertPicturesAndArticlePagesLoad()
    {
        const QJsonObject ad = content("Adv&a=startup")["ads"][0].toObject();
        // Each of the ad's three picture URLs must serve PNG content that QImage can decode.
        for (const char *key : {"simgurl", "mimgurl", "imgurl"}) {
            const Answer picture = get(ad[key].toString());
            QCOMPARE(picture.contentType, "image/png");
            QVERIFY(!QImage::fromData(picture.body).isNull());
        }
        // The ad's docid must open through Doc&a=info, and the article URL returned must be on the
        // dev server.
        const QJsonObject doc = content("Doc&a=info", {{"id", ad["docid"].toString()}, {"token", ""}})["data"].toObject();
        QVERIFY(doc["url"].toString().startsWith(server().baseUrl()));
        const Answer page = get(doc["url"].toString());
        QCOMPARE(page.status, 200);
        QVERIFY(page.body.contains("imglist"));

        // The e-paper host comes from AppConfig; the fixed path is the sample e-paper page.
        const QString epaper = "http://" + AppConfig::instance().epaperHost() + "/static/epaper/content_1001.html";
        QCOMPARE(get(epaper).status, 200);
        QCOMPARE(get(AppConfig::instance().walletHome() + "mlist").status, 200);
        // An unknown article is reported through errcode 404 in the JSON body.
        QCOMPARE(content("Doc&a=info", {{"id", "999999"}})["errcode"].toInt(), 404);
    }

    void discoveryPagesEnd()
    {
        const QJsonObject page2 = content("Discover&a=index", {{"page", "2"}})["data"].toObject();
        QVERIFY(!page2["hotdocs"].toArray().isEmpty());
        // Two full pages and a short third one; the fourth ends the feed.
        const QJsonObject page3 = content("Discover&a=index", {{"page", "3"}})["data"].toObject();
        QCOMPARE(page3["hotdocs"].toArray().size(), 5);
        const QJsonObject page4 = content("Discover&a=index", {{"page", "4"}})["data"].toObject();
        // The empty page still carries the hotdocs key, so the app sees an empty list rather than
        // a missing field.
        QVERIFY(page4.contains("hotdocs"));
        QVERIFY(page4["hotdocs"].toArray().isEmpty());
        QVERIFY(page4["toutu"].toArray().isEmpty());
    }

    void followsAndFavouritesBelongToTheSession()
    {
        // 1010 is the reply for a missing or unknown token, both for follows and favourites.
        QCOMPARE(content("Zone&a=follow", {{"uid", "20001"}, {"token", ""}})["errcode"].toInt(), 1010);
        QCOMPARE(content("Favor&a=post", {{"docid", "1003"}, {"token", "forged"}})["errcode"].toInt(), 1010);

        const QString reader = login("13800000000", "123456");
        const QString other = login("13900000000", "654321");
        QVERIFY(!reader.isEmpty() && !other.isEmpty());

        QJsonObject r = content("Zone&a=follow", {{"uid", "20001"}, {"token", reader}});
        QCOMPARE(r["errcode"].toInt(), 0);
        QCOMPARE(r["errmsg"].toString(), "关注成功");
        QCOMPARE(content("Favor&a=post", {{"docid", "1003"}, {"token", reader}})["errcode"].toInt(), 0);

        QJsonObject data = content("Discover&a=index", {{"page", "1"}, {"token", reader}})["data"].toObject();
        // Follow counts are per session: the celebrity just followed counts 1, another celebrity
        // counts 0.
        QCOMPARE(findBy(data["celebrity"].toArray(), "uid", "20001")["followcount"].toInt(), 1);
        QCOMPARE(findBy(data["celebrity"].toArray(), "uid", "20002")["followcount"].toInt(), 0);
        // Row flags follow the same session: 1001's row is marked followed after following 20001,
        // and only 1003, the favourite, is marked favored.
        QCOMPARE(findBy(data["hotdocs"].toArray(), "docid", "1001")["followed"].toBool(), true);
        QCOMPARE(findBy(data["hotdocs"].toArray(), "docid", "1003")["favored"].toBool(), true);
        QCOMPARE(findBy(data["hotdocs"].toArray(), "docid", "1002")["favored"].toBool(), false);

        QJsonObject doc = content("Doc&a=info", {{"id", "1003"}, {"token", reader}})["data"].toObject();
        QCOMPARE(doc["favored"].toBool(), true);
        // A second session's view of the same article is not marked favored, so favourites belong
        // to the token and not to the article.
        QCOMPARE(content("Doc&a=info", {{"id", "1003"}, {"token", other}})["data"]["favored"].toBool(), false);
        QCOMPARE(content("Doc&a=info", {{"id", "1001"}, {"token", reader}})["data"]["followed"].toBool(), true);

        QJsonArray favourites = content("Favor&a=lists", {{"page", "1"}, {"token", reader}})["data"].toArray();
        QCOMPARE(favourites.size(), 1);
        QCOMPARE(favourites.at(0)["docid"].toString(), "1003");
        QVERIFY(favourites.at(0)["ctime"].toString().toLongLong() > 0);
        // Reading history: the articles opened with a session, newest first.
        QJsonArray history = content("Doc&a=viewlog", {{"page", "1"}, {"token", reader}})["data"].toArray();
        QCOMPARE(history.size(), 2);
        QCOMPARE(history.at(0)["docid"].toString(), "1001");

        QCOMPARE(content("Favor&a=cancel", {{"docid", "1003"}, {"token", reader}})["errcode"].toInt(), 0);
        QCOMPARE(content("Zone&a=unfollow", {{"uid", "20001"}, {"token", reader}})["errcode"].toInt(), 0);
        // With no page field the list still answers, and it is empty once the only favourite is
        // cancelled.
        QVERIFY(content("Favor&a=lists", {{"token", reader}})["data"].toArray().isEmpty());
        QCOMPARE(content("Doc&a=info", {{"id", "1001"}, {"token", reader}})["data"]["followed"].toBool(), false);

        // The account service's favourite paths share the same list.
        const QJsonObject set = post(AppConfig::instance().accountUrl("favorites/set"),
                                     form({{"docid", "1005"}, {"token", reader}})).json();
        QCOMPARE(set["code"].toInt(), 0);
        QCOMPARE(content("Favor&a=lists", {{"token", reader}})["data"][0]["docid"].toString(), "1005");
        // uid 10001 is the reader's own account (see messagesAndBlocks), and following oneself is
        // refused with errcode 1.
        QCOMPARE(content("Zone&a=follow", {{"uid", "10001"}, {"token", reader}})["errcode"].toInt(), 1);
    }

    void authorPagesAndFeedsFollowTheSession()
    {
        // Without a session the Following feed counts no subscriptions.
        QCOMPARE(content("Subscribe&a=index", {{"page", "1"}, {"token", ""}})["subnum"].toInt(), 0);
        const QString reader = login("13800000000", "123456");
        QCOMPARE(content("Subscribe&a=index", {{"token", reader}})["subnum"].toInt(), 0);
        QCOMPARE(content("Zone&a=follow", {{"uid", "20003"}, {"token", reader}})["errcode"].toInt(), 0);

        const QJsonObject feed = content("Subscribe&a=index", {{"page", "1"}, {"token", reader}});
        QCOMPARE(feed["subnum"].toInt(), 1);
        const QJsonArray rows = feed["data"].toArray();
        QVERIFY(!rows.isEmpty());
        for (const QJsonValue &row : rows) {
            // After one follow, every feed row is by that author and marked followed.
            QCOMPARE(row["uid"].toString(), "20003");
            QCOMPARE(row["followed"].toBool(), true);
        }
        QVERIFY(content("Subscribe&a=index", {{"page", "2"}, {"token", reader}})["data"].toArray().isEmpty());

        const QJsonObject space = content("Zone&a=space", {{"uid", "20003"}, {"page", "1"}, {"token", reader}})["data"].toObject();
        QCOMPARE(space["author"]["followed"].toBool(), true);
        // The author's space lists as many articles on page 1 as the feed showed for that author.
        QCOMPARE(space["docs"].toArray().size(), rows.size());
        // An unknown uid gives a positive errcode rather than an empty space.
        QVERIFY(content("Zone&a=space", {{"uid", "nobody"}})["errcode"].toInt() > 0);

        const QJsonArray circle = content("Zone&a=group", {{"cid", "3"}, {"page", "1"}, {"token", reader}})["data"]["users"].toArray();
        QCOMPARE(findBy(circle, "uid", "20003")["followed"].toBool(), true);
        // `rows` sets the page size; page 3 of two-row pages still returns two users.
        QCOMPARE(content("Zone&a=recommendUser", {{"rows", "2"}, {"page", "3"}})["data"].toArray().size(), 2);

        const QJsonArray found = content("Doc&a=search", {{"keyword", "地铁"}, {"page", "1"}, {"token", reader}})["data"].toArray();
        QVERIFY(!found.isEmpty());
        QVERIFY(found.at(0)["title"].toString().contains("地铁"));
        // An empty keyword returns no articles rather than all of them.
        QVERIFY(content("Doc&a=search", {{"keyword", ""}})["data"].toArray().isEmpty());
        QCOMPARE(content("Zone&a=search", {{"keyword", "美食"}})["data"].toArray().at(0)["uid"].toString(), "20003");
    }

    void commentsAndLikes()
    {
        QCOMPARE(content("Comment&a=post", {{"docid", "1002"}, {"comment", "好"}, {"token", ""}})["errcode"].toInt(), 1010);
        const QString reader = login("13800000000", "123456");
        // A comment of only spaces is refused with errcode 1 even with a valid session.
        QCOMPARE(content("Comment&a=post", {{"docid", "1002"}, {"comment", "  "}, {"token", reader}})["errcode"].toInt(), 1);
        const int before = content("Doc&a=info", {{"id", "1002"}})["data"]["replycount"].toInt();

        // The '&' in the text checks that the form encoding keeps it as part of the value.
        const QJsonObject posted = content("Comment&a=post", {{"docid", "1002"}, {"comment", "写得好 & 真实"}, {"token", reader}});
        QCOMPARE(posted["errcode"].toInt(), 0);
        QCOMPARE(content("Doc&a=info", {{"id", "1002"}})["data"]["replycount"].toInt(), before + 1);

        QJsonArray page1 = content("Comment&a=latest", {{"docid", "1002"}, {"page", "1"}})["data"].toArray();
        // Comments come ten to a page, newest first.
        QCOMPARE(page1.size(), 10);
        QCOMPARE(page1.at(0)["comment"].toString(), "写得好 & 真实");
        QCOMPARE(page1.at(0)["username"].toString(), "清和读者");
        const int lastPageSize = content("Comment&a=latest", {{"docid", "1002"}, {"page", "2"}})["data"].toArray().size();
        // Page 2 holds whatever page 1 cannot; e.g. with 14 comments before, 15 remain after
        // posting and page 2 has 5.
        QCOMPARE(lastPageSize, before + 1 - 10);

        // praise_num arrives as a string, hence toString().toInt().
        const QString id = page1.at(1)["id"].toString();
        const int likes = page1.at(1)["praise_num"].toString().toInt();
        QCOMPARE(content("Comment&a=praise", {{"id", id}, {"docid", "1002"}, {"token", reader}})["errcode"].toInt(), 0);
        const QJsonObject again = content("Comment&a=praise", {{"id", id}, {"docid", "1002"}, {"token", reader}});
        // A second like from the same session is refused.
        QCOMPARE(again["errcode"].toInt(), 1);
        QCOMPARE(again["errmsg"].toString(), "已经点过赞了");
        // A like without a token is accepted and counted, so the total rises by two: the reader's
        // first like and the anonymous one.
        QCOMPARE(content("Comment&a=praise", {{"id", id}, {"docid", "1002"}, {"token", ""}})["errcode"].toInt(), 0);
        page1 = content("Comment&a=latest", {{"docid", "1002"}, {"page", "1"}})["data"].toArray();
        QCOMPARE(page1.at(1)["praise_num"].toString().toInt(), likes + 2);
        // Another article keeps its own comments and likes.
        QCOMPARE(content("Comment&a=latest", {{"docid", "1003"}})["data"][0]["praise_num"], QJsonValue(QString::number(likes)));
    }

    void messagesAndBlocks()
    {
        const QString a = login("13800000000", "123456"); // uid 10001
        const QString b = login("13900000000", "654321"); // uid 10002
        QCOMPARE(message("msgList", {{"page", "1"}, {"token", ""}})["errcode"].toInt(), 1010);

        QCOMPARE(message("send", {{"touid", "10002"}, {"text", "你好,周末见"}, {"token", a}})["errcode"].toInt(), 0);
        QJsonArray conversations = message("msgList", {{"page", "1"}, {"token", b}})["data"].toArray();
        QJsonObject withA = findBy(conversations, "touid", "10001");
        QCOMPARE(withA["text"].toString(), "你好,周末见");
        // isnew stays 1 on b's conversation row until b opens the chat.
        QCOMPARE(withA["isnew"].toInt(), 1);
        QCOMPARE(withA["username"].toString(), "清和读者");

        QJsonObject chat = message("chatList", {{"touid", "10001"}, {"page", "1"}, {"token", b}})["data"].toObject();
        QJsonArray list = chat["msglist"].toArray();
        QCOMPARE(list.last()["text"].toString(), "你好,周末见"); // oldest first, newest last
        QCOMPARE(list.last()["msgfrom"].toInt(), 1);
        QCOMPARE(list.first()["msgfrom"].toInt(), 0); // b's older sample message to a
        // Opening the chat with chatList clears isnew to 0.
        QCOMPARE(findBy(message("msgList", {{"token", b}})["data"].toArray(), "touid", "10001")["isnew"].toInt(), 0);

        // b blocks a: a's next message fails and b never sees it.
        const QJsonObject blocked = message("block", {{"touid", "10001"}, {"isblock", "1"}, {"token", b}});
        QCOMPARE(blocked["errcode"].toInt(), 0);
        // The reply echoes the new block state.
        QCOMPARE(blocked["data"]["isblock"].toInt(), 1);
        QCOMPARE(message("blocklist", {{"token", b}})["data"][0]["touid"].toString(), "10001");
        const QJsonObject refused = message("send", {{"touid", "10002"}, {"text", "在吗"}, {"token", a}});
        // While blocked, a's send fails with a non-zero errcode.
        QVERIFY(refused["errcode"].toInt() != 0);
        chat = message("chatList", {{"touid", "10002"}, {"token", a}})["data"].toObject();
        QCOMPARE(chat["hisblock"].toInt(), 1);
        // a's side keeps the refused message as the last one with state 0 and hisblock set, so it
        // can be resent.
        QCOMPARE(chat["msglist"].toArray().last()["state"].toInt(), 0);
        // The failed message's id is kept for the resend below.
        const QString failedId = chat["msglist"].toArray().last()["id"].toString();
        chat = message("chatList", {{"touid", "10001"}, {"token", b}})["data"].toObject();
        QCOMPARE(chat["myblock"].toInt(), 1);
        // b's chat still ends with the earlier message, so the refused one never reached b.
        QCOMPARE(chat["msglist"].toArray().last()["text"].toString(), "你好,周末见");

        // Unblocked, a resend delivers it.
        QCOMPARE(message("block", {{"touid", "10001"}, {"isblock", "0"}, {"token", b}})["errcode"].toInt(), 0);
        QVERIFY(message("blocklist", {{"token", b}})["data"].toArray().isEmpty());
        // Resending with the failed message's id delivers it, and b sees it with state 1.
        QCOMPARE(message("send", {{"touid", "10002"}, {"id", failedId}, {"text", "在吗"}, {"token", a}})["errcode"].toInt(), 0);
        chat = message("chatList", {{"touid", "10001"}, {"token", b}})["data"].toObject();
        QCOMPARE(chat["msglist"].toArray().last()["text"].toString(), "在吗");
        QCOMPARE(chat["msglist"].toArray().last()["state"].toInt(), 1);
    }

    void tabBadgesAndReset()
    {
        // The sample starts with badges on tabs 1 and 3; clearing index 3 leaves only tab 1, and a
        // non-numeric index is refused with errcode 1.
        QCOMPARE(content("App&a=init")["data"]["notice"]["tabBadge"].toArray(), QJsonArray({0, 1, 0, 1}));
        QCOMPARE(content("App&a=cancelTabBadge", {{"index", "3"}})["errcode"].toInt(), 0);
        QCOMPARE(content("App&a=cancelTabBadge", {{"index", "x"}})["errcode"].toInt(), 1);
        QCOMPARE(content("App&a=init")["data"]["notice"]["tabBadge"].toArray(), QJsonArray({0, 1, 0, 0}));

        const QString token = login("13800000000", "123456");
        QCOMPARE(content("Favor&a=post", {{"docid", "1001"}, {"token", token}})["errcode"].toInt(), 0);
        // Reset in the middle of a test restores the sample badges and forgets the token just
        // logged in.
        server().reset();
        QCOMPARE(content("App&a=init")["data"]["notice"]["tabBadge"].toArray(), QJsonArray({0, 1, 0, 1}));
        QCOMPARE(content("Favor&a=lists", {{"token", token}})["errcode"].toInt(), 1010); // sessions are gone too
    }

    // Sign-up by SMS code, then the new account logs in, changes its password
    // and avatar and binds another number; the code is always 123456.
    void registrationAndProfileChanges()
    {
        // The account service replies with "code" and "message" rather than "errcode" and
        // "errmsg".
        auto api = [](const QString &path, std::initializer_list<std::pair<QString, QString>> fields) -> const QJsonObject {
            return post(AppConfig::instance().accountUrl(path), form(fields)).json();
        };
        // A number shorter than a full mobile number is refused before any code is sent.
        QCOMPARE(api("home/sms", {{"mobile", "1370000"}})["code"].toInt(), 1);
        const QString sms = api("home/sms", {{"mobile", "13700000000"}, {"smstype", "1"}})["data"]["token"].toString();
        QVERIFY(!sms.isEmpty());
        // Registering with an SMS token whose code has not been verified is refused.
        QCOMPARE(api("user/register", {{"mobile", "13700000000"}, {"username", "新读者"}, {"passwd", "abcdef"},
                                       {"token", sms}})["code"].toInt(), 1); // code not checked yet
        // A wrong code keeps the token unverified; the fixed code 123456 verifies it.
        QCOMPARE(api("home/verifiessms", {{"mobile", "13700000000"}, {"token", sms}, {"txt", "000000"}})["code"].toInt(), 1);
        QCOMPARE(api("home/verifiessms", {{"mobile", "13700000000"}, {"token", sms}, {"txt", "123456"}})["code"].toInt(), 0);
        const QJsonObject made = api("user/register", {{"mobile", "13700000000"}, {"username", "新读者"},
                                                       {"passwd", "abcdef"}, {"token", sms}, {"email", " "}, {"avatar", " "}});
        QCOMPARE(made["code"].toInt(), 0);
        QCOMPARE(made["data"]["user"]["username"].toString(), "新读者");
        const QString token = made["data"]["token"]["token"].toString();
        QVERIFY(!token.isEmpty());
        // The token from registration works on the content service as a logged-in session.
        QCOMPARE(content("Favor&a=post", {{"docid", "1001"}, {"token", token}})["errcode"].toInt(), 0);

        // A second sign-up with the same number is refused.
        const QString again = api("home/sms", {{"mobile", "13700000000"}})["data"]["token"].toString();
        // The reply is not checked; the verification only readies the token so the refusal below
        // comes from the duplicate number.
        api("home/verifiessms", {{"mobile", "13700000000"}, {"token", again}, {"txt", "123456"}});
        QCOMPARE(api("user/register", {{"mobile", "13700000000"}, {"username", "别人"}, {"passwd", "abcdef"},
                                       {"token", again}})["message"].toString(), "手机号码已经注册");

        // Changing the password needs the current one; afterwards the old password no longer logs
        // in.
        QCOMPARE(api("user/modify", {{"token", token}, {"origpwd", "wrong"}, {"passwd", "ghijkl"}})["code"].toInt(), 1);
        QCOMPARE(api("user/modify", {{"token", token}, {"origpwd", "abcdef"}, {"passwd", "ghijkl"}})["code"].toInt(), 0);
        QVERIFY(login("13700000000", "abcdef").isEmpty());
        QVERIFY(!login("13700000000", "ghijkl").isEmpty());

        // Forgotten password: a code for the number sets a new one.
        const QString reset = api("home/sms", {{"mobile", "13700000000"}})["data"]["token"].toString();
        // verifypwdsms checks the code and sets the new password in one call.
        QCOMPARE(api("home/verifypwdsms", {{"mobile", "13700000000"}, {"token", reset}, {"txt", "123456"},
                                           {"passwd", "mnopqr"}})["code"].toInt(), 0);
        QVERIFY(!login("13700000000", "mnopqr").isEmpty());

        // The avatar travels as a multipart upload and is served back.
        QNetworkAccessManager nam;
        // Allocated on the heap and parented to the reply below, so it lives as long as the upload
        // and is freed with the reply.
        auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart field;
        field.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"token\""));
        field.setBody(token.toUtf8());
        QHttpPart file;
        file.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"avatar\"; filename=\"avatar.png\""));
        file.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("image/jpeg"));
        // The explicit length of 11 keeps the four high bytes and the seven characters after them
        // as one byte array.
        file.setBody(QByteArray("\xff\xd8\xff\xe0 sample", 11));
        multi->append(field);
        multi->append(file);
        QNetworkReply *reply = nam.post(QNetworkRequest(QUrl(AppConfig::instance().accountUrl("user/modify"))), multi);
        multi->setParent(reply);
        const QJsonObject uploaded = finish(reply).json();
        QCOMPARE(uploaded["code"].toInt(), 0);
        // The avatar URL in the reply serves back exactly the bytes uploaded.
        QCOMPARE(get(uploaded["data"]["avatar"].toString()).body, QByteArray("\xff\xd8\xff\xe0 sample", 11));

        // Binding another number needs a code for that number.
        const QString bind = api("home/sms", {{"mobile", "13600000000"}})["data"]["token"].toString();
        // The SMS token was issued for 13600000000, so naming another number with it is refused;
        // the matching number binds and then logs in with the latest password.
        QCOMPARE(api("home/verifymobilesms", {{"smstoken", bind}, {"mobile", "13800000000"}, {"txt", "123456"},
                                              {"token", token}})["code"].toInt(), 1);
        QCOMPARE(api("home/verifymobilesms", {{"smstoken", bind}, {"mobile", "13600000000"}, {"txt", "123456"},
                                              {"token", token}})["code"].toInt(), 0);
        QVERIFY(!login("13600000000", "mnopqr").isEmpty());
    }

    void partnerLoginMakesOneAccountPerPartnerId()
    {
        const QString url = AppConfig::instance().accountUrl("home/login");
        // A partner login sends platform and openid with no password.
        auto partner = [&](const QString &platform, const QString &openid) -> const QJsonObject {
            return post(url, form({{"username", "微信用户"}, {"platform", platform}, {"openid", openid},
                                   {"avatar", "http://127.0.0.1/a.png"}})).json();
        };
        const QJsonObject first = partner("weixin", "o-1");
        QCOMPARE(first["code"].toInt(), 0);
        QVERIFY(first["data"]["user"]["avatar"].isNull()); // the app puts in the partner's picture
        const QString uid = first["data"]["token"]["uid"].toString();
        // The same platform and openid reach the same uid; the same openid under another platform
        // makes a new account, and "iOS" is not accepted as a partner platform.
        QCOMPARE(partner("weixin", "o-1")["data"]["token"]["uid"].toString(), uid);
        QVERIFY(partner("qq", "o-1")["data"]["token"]["uid"].toString() != uid);
        QVERIFY(partner("iOS", "o-1")["code"].toInt() != 0);
    }

    // What one route lists, the routes that open it know: every article a
    // list shows opens, every author it names has a space, and following an
    // author fills the Following feed with that author's articles.
    void everyListedIdOpens()
    {
        const QString token = login("13800000000", "123456");
        QVERIFY(!token.isEmpty());
        // Picks the rows of replies whose list sits directly under "data".
        const auto data = [](const QJsonObject &reply) { return reply["data"].toArray(); };
        QSet<QString> docids;
        QSet<QString> uids;

        // Walks discovery pages until hotdocs comes back empty, collecting article ids from hot
        // docs and headlines and author ids from hot docs and celebrities; QVERIFY stops the test
        // at page 20 if the feed never ends.
        for (int page = 1;; ++page) {
            const QJsonObject found = ask("Discover&a=index", {{"page", QString::number(page)}, {"token", token}})["data"].toObject();
            if (found["hotdocs"].toArray().isEmpty())
                break;
            take(found["hotdocs"].toArray(), "docid", docids);
            take(found["hotdocs"].toArray(), "uid", uids);
            take(found["toutu"].toArray(), "docid", docids);
            take(found["celebrity"].toArray(), "uid", uids);
            QVERIFY(page < 20);
        }
        take(data(ask("Discover&a=livenews", {{"token", token}})), "docid", docids);
        take(ask("Adv&a=startup", {})["ads"].toArray(), "docid", docids);

        QSet<QString> topics;
        // Topics are paged like everything else; each topic's articles sit under data.list.
        take(allPages("Tag&a=index", {}, data), "id", topics);
        QVERIFY(!topics.isEmpty());
        for (const QString &topic : std::as_const(topics))
            take(allPages("Tag&a=detail", {{"id", topic}, {"token", token}},
                          [](const QJsonObject &reply) { return reply["data"]["list"].toArray(); }),
                 "docid", docids);

        // The link an author's share carries, where a row has one.
        QHash<QString, QJsonObject> sharedAuthors;
        for (const QJsonValue &circle : data(ask("Zone&a=index", {{"token", token}}))) {
            take(circle["users"].toArray(), "uid", uids);
            // Each circle's cateid is passed as the cid of Zone&a=group, and all its member pages
            // are collected.
            const QJsonArray members = allPages("Zone&a=group", {{"cid", circle["cateid"].toVariant().toString()}, {"token", token}},
                                                [](const QJsonObject &reply) { return reply["data"]["users"].toArray(); });
            take(members, "uid", uids);
            // Only members with a share URL are kept; a uid met in two circles keeps the last row,
            // since QHash::insert replaces.
            for (const QJsonValue &member : members) {
                if (!member["url"].toString().isEmpty())
                    sharedAuthors.insert(member["uid"].toVariant().toString(), member.toObject());
            }
        }
        QVERIFY(sharedAuthors.contains("21001"));
        for (const QJsonObject &author : std::as_const(sharedAuthors)) {
            const QString uid = author["uid"].toVariant().toString();
            const QString nickname = author["nickname"].toString().toHtmlEscaped();
            // A share page shows the nickname as both title and author and follows that uid, e.g.
            // "name / name / 21001"; the expected nickname is HTML-escaped because pageShows reads
            // raw HTML.
            QCOMPARE(pageShows(author["url"].toString()), nickname + " / " + nickname + " / " + uid);
        }
        // Fifty rows ask for the recommendation list in one page.
        take(data(ask("Zone&a=recommendUser", {{"rows", "50"}, {"token", token}})), "uid", uids);
        QVERIFY(uids.contains("21001")); // a circle member with articles of its own

        // Every collected author must have a space, its articles on every page join the set, and
        // each is followed so the Following feed below holds all of them.
        for (const QString &uid : std::as_const(uids)) {
            const QJsonObject space = ask("Zone&a=space", {{"uid", uid}, {"page", "1"}, {"token", token}});
            QVERIFY2(space["errcode"].toInt() == 0, qPrintable(uid + ": " + space["errmsg"].toString()));
            take(allPages("Zone&a=space", {{"uid", uid}, {"token", token}},
                          [](const QJsonObject &reply) { return reply["data"]["docs"].toArray(); }),
                 "docid", docids);
            QCOMPARE(ask("Zone&a=follow", {{"uid", uid}, {"token", token}})["errcode"].toInt(), 0);
        }
        QVERIFY(docids.contains("5001"));

        QSet<QString> following;
        // The feed must include articles from both a circle author (5001) and a sample-world
        // author (1001), and its ids are checked like the rest.
        take(allPages("Subscribe&a=index", {{"token", token}}, data), "docid", following);
        QVERIFY(following.contains("5001"));
        QVERIFY(following.contains("1001"));
        docids.unite(following);

        // Each id must open, echo the same docid, give a URL naming it, and serve a page whose
        // title, author and follow uid match the info reply.
        for (const QString &docid : std::as_const(docids)) {
            const QJsonObject info = ask("Doc&a=info", {{"id", docid}, {"token", token}});
            QVERIFY2(info["errcode"].toInt() == 0, qPrintable(docid + ": " + info["errmsg"].toString()));
            QCOMPARE(info["data"]["docid"].toVariant().toString(), docid);
            const QString url = info["data"]["url"].toString();
            QVERIFY2(url.contains("id=" + docid), qPrintable(docid + ": " + url));
            // The page is that article, and its "+ 关注" follows its author.
            const QJsonObject doc = info["data"].toObject();
            QCOMPARE(pageShows(url), doc["title"].toString().toHtmlEscaped() + " / " + doc["author"].toString().toHtmlEscaped()
                                         + " / " + doc["uid"].toVariant().toString());
        }
        QVERIFY(docids.size() >= 52); // the sample world's 27 and the circle author's 25
        // An unknown id on the article page is a 404 at the HTTP level, not just an error in the
        // page.
        QCOMPARE(pageShows(server().baseUrl() + "static/article.html?id=999999"), "HTTP 404");
    }

    // Every app link the READMEs give as an example opens an article of the
    // sample world.
    void readmeLinksOpen()
    {
        QStringList ids;
        for (const char *readme : {"/README.md", "/devserver/README.md"}) {
            // QH_SOURCE_DIR is a compile-time string, so the READMEs are read from the source tree
            // rather than the build tree.
            QFile file(QStringLiteral(QH_SOURCE_DIR) + QLatin1String(readme));
            QVERIFY(file.open(QIODevice::ReadOnly));
            // Static so the pattern is compiled once; capture group 1 is the digits of each app
            // link, used as the article id.
            static const QRegularExpression link(QStringLiteral(R"(com\.mirelo\.qhz://(\d+))"));
            for (auto it = link.globalMatch(QString::fromUtf8(file.readAll())); it.hasNext();)
                ids << it.next().captured(1);
        }
        QVERIFY(!ids.isEmpty());
        for (const QString &id : std::as_const(ids)) {
            const QJsonObject info = ask("Doc&a=info", {{"id", id}});
            QVERIFY2(info["errcode"].toInt() == 0, qPrintable(id + ": " + info["errmsg"].toString()));
        }
    }

    // The README's test lines work as printed: every test program it names
    // (by CTest's name, "roads/tst_walker", or by its path) is built, and
    // every function it runs one with is a function of that program, as the
    // program itself lists them with -functions.
    void readmeTestLinesWork()
    {
        QFile file(QStringLiteral(QH_SOURCE_DIR "/README.md"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString readme = QString::fromUtf8(file.readAll());
        // `named` takes "roads/tst_walker" as ("roads", "walker"); `run` requires the path form
        // build/test/tests/roads/roads_tst_walker, with \1 forcing the directory name to repeat,
        // followed by a function name on the same line.
        static const QRegularExpression named(QStringLiteral(R"(\b([a-z]+)/tst_(\w+))"));
        static const QRegularExpression run(
            QStringLiteral(R"(build/test/tests/([a-z]+)/\1_tst_(\w+)[ \t]+([A-Za-z_]\w*))"));
        QMap<QString, QStringList> functions; // by program
        // operator[] creates an empty entry, so a program the README only names must exist but has
        // no functions to check; "roads/tst_walker" becomes the key "roads/roads_tst_walker".
        for (auto it = named.globalMatch(readme); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            functions[match.captured(1) + QStringLiteral("/") + match.captured(1) + QStringLiteral("_tst_")
                      + match.captured(2)];
        }
        int runs = 0;
        // `runs` counts run lines; at least one must be found.
        for (auto it = run.globalMatch(readme); it.hasNext(); ++runs) {
            const QRegularExpressionMatch match = it.next();
            functions[match.captured(1) + QStringLiteral("/") + match.captured(1) + QStringLiteral("_tst_")
                      + match.captured(2)]
                << match.captured(3);
        }
        QVERIFY(!functions.isEmpty());
        QVERIFY(runs > 0);
        // This program lies in tests/devserver of the build.
        const QDir tests(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
        for (auto it = functions.cbegin(); it != functions.cend(); ++it) {
            const QString program = tests.filePath(it.key());
            QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(it.key() + QStringLiteral(": no such test program")));
            // Only programs that a README line runs with a function are started.
            if (it.value().isEmpty())
                continue;
            QProcess listing;
            listing.start(program, {QStringLiteral("-functions")});
            QVERIFY2(listing.waitForFinished(120000), qPrintable(it.key()));
            QCOMPARE(listing.exitCode(), 0);
            // QTest's -functions prints one "name()" per line, so each function is looked up as a
            // whole line with "()" added.
            const QStringList listed = QString::fromUtf8(listing.readAllStandardOutput()).split(QLatin1Char('\n'));
            for (const QString &function : it.value())
                QVERIFY2(listed.contains(function + QStringLiteral("()")),
                         qPrintable(QStringLiteral("%1 has no function %2").arg(it.key(), function)));
        }
    }

    // The link that "扫码下载" shows as a code and the recommendation sends.
    void downloadLinkIsAPage()
    {
        // A trailing slash is added only when missing, so the download path appends cleanly
        // whether or not webHome ends in one.
        QString home = AppConfig::instance().webHome();
        if (!home.endsWith('/'))
            home += '/';
        const Answer page = get(home + "download/qsapp.php");
        QCOMPARE(page.status, 200);
        QVERIFY(page.contentType.startsWith("text/html"));
        // The page must be HTML and contain the download text, not just answer 200.
        QVERIFY(QString::fromUtf8(page.body).contains(QStringLiteral("下载青禾自媒体")));
    }
};

QTEST_MAIN(TestSampleWorld)
#include "tst_sampleworld.moc"
