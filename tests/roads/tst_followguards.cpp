// What a follow acts on, reached as a user and a page reach it: an unfollow
// the user confirms in the alert goes for the author the alert asked about,
// whatever the row behind the alert shows by then; and a page that asks to
// unfollow an author while its follow of that author is out is heard (the
// two are different requests, each held back only by itself).

#include "sweep.h"

#include "pageparts/rows/qsnauthorcell.h"
#include "ui/rowkit.h"
#include "platform/views/tableview.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/webview.h"
#include "support/listwaits.h"
#include "support/replywaits.h"
#include "support/webwaits.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

using qh::test::SweepFixture;

namespace {

const QString kFollow = QStringLiteral("Zone&a=follow");
const QString kUnfollow = QStringLiteral("Zone&a=unfollow");
const QString kGroup = QStringLiteral("Zone&a=group");

// The author row in sight that shows `nickname`.
QSNAuthorCell *rowOf(SweepFixture &f, const QString &nickname)
{
    for (QSNAuthorCell *cell : f.topPage()->findChildren<QSNAuthorCell *>()) {
        if (cell->isVisible() && cell->result() && cell->result()->nickname() == nickname)
            return cell;
    }
    return nullptr;
}

// The body the service gives `request` now, read as the app would read it.
QJsonObject replyTo(SweepFixture &f, const qh::dev::RecordedRequest &request)
{
    QUrl url(f.server().baseUrl());
    url.setPath(request.path);
    QUrlQuery query;
    for (auto it = request.query.cbegin(); it != request.query.cend(); ++it)
        query.addQueryItem(it.key(), it.value());
    url.setQuery(query);
    QUrlQuery form;
    for (auto it = request.form.cbegin(); it != request.form.cend(); ++it)
        form.addQueryItem(it.key(), it.value());
    QNetworkRequest asked(url);
    asked.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(request.method == QLatin1String("POST")
                                             ? manager.post(asked, form.toString(QUrl::FullyEncoded).toUtf8())
                                             : manager.get(asked));
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, qh::test::kCertainMs))
        return {};
    return QJsonDocument::fromJson(reply->readAll()).object();
}

} // namespace

class TestFollowGuards : public SweepFixture
{
    Q_OBJECT

private Q_SLOTS:
    // The user taps a followed author's row and is asked "确定不再关注…";
    // behind the alert a refresh that was out comes in without them, and
    // the row now shows another author. "确定" unfollows the author the user was asked
    // about, and no one else.
    void confirmedUnfollowActsOnTheAuthorItAskedAbout()
    {
        QVERIFY(logIn());
        qh::ProgressHud::dismissAll();
        qh::test::atCircleAuthors(*this);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(waitIdle());
        const QString asked = QStringLiteral("美食小当家");
        QSNAuthorCell *row = rowOf(*this, asked);
        QVERIFY(row);
        const QString askedUid = row->result()->uid();

        // The user follows the author first (the row then asks before an
        // unfollow).
        QVERIFY(tap(row->followButton));
        QH_TRY_COMPARE(server().requests(kFollow).size(), 1, qh::test::kClaimMs);
        QVERIFY(qh::test::repliesHandled(qh::test::kCertainMs));
        QVERIFY(waitIdle());
        QH_TRY_VERIFY((row = rowOf(*this, asked)) && row->result()->followed() && row->followButton->isEnabled(),
                      qh::test::kCertainMs);

        // Another author in sight, not followed: the row behind the alert
        // will show them.
        QSNAuthorCell *other = nullptr;
        for (QSNAuthorCell *cell : topPage()->findChildren<QSNAuthorCell *>()) {
            if (!other && cell != row && cell->isVisible() && cell->result() && !cell->result()->followed())
                other = cell;
        }
        QVERIFY(other);
        const QString otherUid = other->result()->uid();

        // The refresh's answer lists the two authors the other way round
        // (the answer of the column's own request: the pager asks for the
        // columns beside it too).
        QJsonObject body;
        QJsonObject data;
        QJsonArray users;
        int at = -1;
        int otherAt = -1;
        const QList<qh::dev::RecordedRequest> listed = server().requests(kGroup);
        for (qsizetype r = listed.size() - 1; r >= 0 && (at < 0 || otherAt < 0); --r) {
            body = replyTo(*this, listed.at(r));
            data = body.value(QStringLiteral("data")).toObject();
            users = data.value(QStringLiteral("users")).toArray();
            at = otherAt = -1;
            for (int i = 0; i < users.size(); ++i) {
                const QString uid = users.at(i).toObject().value(QStringLiteral("uid")).toVariant().toString();
                at = uid == askedUid ? i : at;
                otherAt = uid == otherUid ? i : otherAt;
            }
        }
        QVERIFY2(at >= 0 && otherAt >= 0, "no list of the column holds both authors");
        // In the asked author's place another one, new to the list: every
        // row the list shows again shows someone else.
        QJsonObject newcomer = users.at(otherAt).toObject();
        newcomer.insert(QStringLiteral("uid"), QStringLiteral("29999"));
        newcomer.insert(QStringLiteral("nickname"), QStringLiteral("新来的作者"));
        newcomer.insert(QStringLiteral("followed"), false);
        users[at] = newcomer;
        data.insert(QStringLiteral("users"), users);
        body.insert(QStringLiteral("data"), data);
        server().setReply(kGroup, QJsonDocument(body).toJson(QJsonDocument::Compact));

        // The refresh is out when the user taps.
        const qsizetype lists = server().requests(kGroup).size();
        server().setFault(kGroup, qh::dev::Fault::hold());
        refreshByWheel();
        QH_TRY_VERIFY(server().requests(kGroup).size() > lists, qh::test::kClaimMs);
        // The list rests with its refresh band out, as a finger leaves it.
        QVERIFY(!tables().isEmpty());
        QH_TRY_VERIFY(std::all_of(tables().cbegin(), tables().cend(),
                                  [](qh::TableView *t) { return qh::test::listAtRest(t); }),
                      qh::test::kCertainMs);
        const QPointer<QSNAuthorCell> behind = rowOf(*this, asked);
        QVERIFY(behind);
        QVERIFY(tap(behind->followButton));
        const auto asking = [&] {
            const QList<qh::AlertView *> alerts = qh::AlertView::visibleAlerts();
            return alerts.size() == 1 && alerts.constFirst()->message() == QStringLiteral("确定不再关注") + asked;
        };
        QH_TRY_VERIFY(asking(), qh::test::kClaimMs);
        shot(QStringLiteral("followguards_unfollow_asked"));

        // The refresh comes in behind the alert: the row the user tapped
        // shows the other author now.
        server().clearFaults();
        QVERIFY(qh::test::repliesHandled(qh::test::kCertainMs));
        QH_TRY_VERIFY2(behind && behind->result() && behind->result()->uid() != askedUid,
                       "the refresh did not give the tapped row to another author", qh::test::kClaimMs);
        QVERIFY(asking());
        shot(QStringLiteral("followguards_row_changed_behind_the_alert"));

        const qsizetype follows = server().requests(kFollow).size();
        QWidget *confirm = qh::AlertView::visibleAlerts().constFirst()->widget();
        QAbstractButton *yes = nullptr;
        for (QAbstractButton *button : confirm->findChildren<QAbstractButton *>())
            yes = button->text() == QStringLiteral("确定") ? button : yes;
        QVERIFY(yes);
        QVERIFY(tap(yes));
        QH_TRY_COMPARE(server().requests(kUnfollow).size(), 1, qh::test::kClaimMs);
        QVERIFY(qh::test::repliesHandled(qh::test::kCertainMs));
        QCOMPARE(server().requests(kUnfollow).constFirst().form.value(QStringLiteral("uid")), askedUid);
        QVERIFY2(server().requests(kFollow).size() == follows, "another author was followed");
        QCOMPARE(server().requests(kUnfollow).size(), 1);
        shot(QStringLiteral("followguards_unfollow_sent"));
    }

    // An article's page follows its author (the request is out) and then
    // asks to unfollow them: the unfollow is a request of its own and goes.
    void pageUnfollowWhileItsFollowIsOutGoes()
    {
        QVERIFY(logIn());
        qh::ProgressHud::dismissAll();
        qh::test::atHeadlineArticle(*this);
        if (QTest::currentTestFailed())
            return;
        qh::WebView *web = waitForWeb();
        QVERIFY(web);
        QVERIFY(qh::test::pageHas(web, QStringLiteral("#follow")));
        QH_TRY_VERIFY(qh::test::evaluate(web, QStringLiteral("!!(window.qsapp && qsapp.follow && qsapp.unfollow)"),
                                         2000)
                          .toBool(),
                      qh::test::kCertainMs);
        const QPoint follow = qh::test::elementCentre(web, QStringLiteral("#follow"));
        QVERIFY(follow != QPoint(-1, -1));
        const QString uid =
            qh::test::evaluate(web, QStringLiteral("document.querySelector('#follow').getAttribute('data-uid')")).toString();
        QVERIFY(!uid.isEmpty());

        server().setFault(kFollow, qh::dev::Fault::hold());
        server().setFault(kUnfollow, qh::dev::Fault::hold());
        tapAt(web->mapTo(window(), follow));
        QH_TRY_COMPARE(server().requests(kFollow).size(), 1, qh::test::kClaimMs);
        // The page changes its mind while the follow is out.
        (void)qh::test::evaluate(web, QStringLiteral("qsapp.unfollow(%1); 1").arg(qh::test::scriptString(uid)));
        QH_TRY_COMPARE(server().requests(kUnfollow).size(), 1, qh::test::kClaimMs);
        QCOMPARE(server().requests(kUnfollow).constFirst().form.value(QStringLiteral("uid")), uid);
        server().clearFaults();
        QVERIFY(qh::test::repliesHandled(qh::test::kCertainMs));
        QCOMPARE(server().requests(kFollow).size(), 1);
        QCOMPARE(server().requests(kUnfollow).size(), 1);
    }
};

QTEST_MAIN(TestFollowGuards)
#include "tst_followguards.moc"
