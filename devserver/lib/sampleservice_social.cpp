// Articles, follows, favourites, comments and reading history.
#include "sampleservice.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRegularExpression>

namespace qh::dev {

namespace {

// Login prompt sent with kNeedLogin by the personal lists, follow, favour and subscriptions.
const QString kLoginFirst = QStringLiteral("请先登录");

// Reads a field through QVariant, so strings and numbers both come out as text (1002 as "1002"). A
// missing field gives an empty string.
QString text(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toVariant().toString();
}

// Puts `values` (already escaped) in place of "{{name}}" in one pass, so a
// value that looks like a placeholder stays as it is.
QString fillPlaceholders(const QString &page, const QHash<QString, QString> &values)
{
    // Names are lowercase letters only, so "{{Title}}" or "{{doc_id}}" never match and stay as
    // written.
    static const QRegularExpression placeholder(QStringLiteral(R"(\{\{([a-z]+)\}\})"));
    QString out;
    qsizetype last = 0;
    for (auto it = placeholder.globalMatch(page); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const auto value = values.constFind(m.captured(1));
        // A name with no value is skipped without moving last, so its placeholder is copied
        // unchanged with the next stretch of text.
        if (value == values.cend())
            continue;
        // Copies the page from the end of the previous replacement up to this match, then appends
        // the value. "a{{title}}b" with title "T" gives "a", then "T", and "b" comes from the tail
        // copy.
        out += QStringView(page).mid(last, m.capturedStart() - last);
        out += *value;
        last = m.capturedEnd();
    }
    // The rest after the last replaced placeholder, or the whole page if none was replaced.
    out += QStringView(page).mid(last);
    return out;
}

} // namespace

// The article's own title, author, pictures and follow link, from the same
// record "Doc&a=info" answers with; "space<uid>", the link an author's share
// carries, shows that author. Whatever else is asked for does not exist.
Reply SampleService::articlePage(const RecordedRequest &request) const
{
    // The id comes from the query string only, not through param().
    const QString id = request.query.value(QStringLiteral("id"));
    QHash<QString, QString> values; // as written into the page, escaped below
    QString pictures;
    // An empty object means there is no such article, so the space and 404 branches are tried
    // next.
    if (const QJsonObject doc = document(id); !doc.isEmpty()) {
        // "Related reading" is 1002 (1001 on 1002's own page).
        const QJsonObject related = document(id == QLatin1String("1002") ? QStringLiteral("1001") : QStringLiteral("1002"));
        // Each picture URL is escaped here, and the tags are added after the escaping loop below,
        // so the markup survives.
        for (const QJsonValue &picture : doc.value(QStringLiteral("imglist")).toArray())
            pictures += QStringLiteral("<img src=\"%1\" alt=\"\">").arg(picture.toString().toHtmlEscaped());
        // ptime in seconds. Zero, a missing field or non-numeric text leaves the time empty.
        const qint64 time = text(doc, "ptime").toLongLong();
        values = {{QStringLiteral("kind"), QStringLiteral("article")},
                  {QStringLiteral("docid"), id},
                  {QStringLiteral("title"), text(doc, "title")},
                  {QStringLiteral("author"), text(doc, "author")},
                  {QStringLiteral("uid"), text(doc, "uid")},
                  {QStringLiteral("summary"), text(doc, "summary")},
                  {QStringLiteral("time"), time > 0 ? QDateTime::fromSecsSinceEpoch(time).toString(QStringLiteral("MM-dd HH:mm"))
                                                    : QString()},
                  {QStringLiteral("relatedid"), text(related, "docid")},
                  {QStringLiteral("relatedtitle"), text(related, "title")}};
    } else if (const QJsonObject *author = id.startsWith(QLatin1String("space")) ? circleAuthor(id.mid(5)) : nullptr) {
        // Reached when id is "space" plus a uid that circleAuthor finds: "space1234" shows author
        // "1234". Anything else falls to the 404 page below.
        values = {{QStringLiteral("kind"), QStringLiteral("space")},
                  {QStringLiteral("title"), text(*author, "nickname")},
                  {QStringLiteral("author"), text(*author, "nickname")},
                  {QStringLiteral("uid"), text(*author, "uid")},
                  {QStringLiteral("summary"), text(*author, "profile")},
                  {QStringLiteral("time"), text(*author, "profession")}};
        // The article-only placeholders are set to empty, since fillPlaceholders would otherwise
        // leave "{{docid}}" and the like visible on the page.
        for (const char *unused : {"docid", "relatedid", "relatedtitle"})
            values.insert(QLatin1String(unused), QString());
    } else {
        // Unknown articles and unknown authors get this same fixed 404 page.
        Reply missing;
        missing.status = 404;
        missing.contentType = "text/html; charset=utf-8";
        missing.body = QStringLiteral("<html><head><meta charset=\"utf-8\"><title>文章不存在</title></head>"
                                      "<body><h1>文章不存在或已被删除</h1></body></html>")
                           .toUtf8();
        return missing;
    }
    // Escapes each value gathered so far once. Pictures, advert and notice are added afterwards
    // because they are markup with their own escaping.
    for (auto it = values.begin(); it != values.end(); ++it)
        it.value() = it.value().toHtmlEscaped();
    values.insert(QStringLiteral("pictures"), pictures);
    // An article may carry an advert of another site (a frame from the
    // foreign name of this server, "adframe" its path there) and a notice
    // its own page shows as an alert when its link is tapped.
    const QJsonObject doc = document(id);
    // Looked up again because the first doc is scoped to its if. On a space page this id has no
    // record, so adframe and notice are empty and neither is shown.
    const QString adframe = text(doc, "adframe");
    // Only a path starting with "/" gives an advert. It is prefixed with {{foreign}}, passed
    // through fillBase and escaped for the src attribute.
    values.insert(QStringLiteral("advert"),
                  adframe.startsWith(QLatin1Char('/'))
                      ? QStringLiteral("<div class=\"ad\"><iframe id=\"advert\" src=\"%1\"></iframe><span>广告</span></div>")
                            .arg(fillBase(QStringLiteral("{{foreign}}") + adframe).toHtmlEscaped())
                      : QString());
    const QString notice = text(doc, "notice");
    values.insert(QStringLiteral("notice"),
                  notice.isEmpty() ? QString()
                                   : QStringLiteral("<a id=\"notice\" href=\"#notice\" data-text=\"%1\">开启更新提醒</a>")
                                         .arg(notice.toHtmlEscaped()));
    Reply page;
    page.contentType = "text/html; charset=utf-8";
    // fillBase runs on the template before the values go in, so a {{base}} inside an article's own
    // text is not expanded.
    page.body = fillPlaceholders(fillBase(QString::fromUtf8(readData(QStringLiteral("templates/article.html")))), values)
                    .toUtf8();
    return page;
}

Reply SampleService::docInfo(const RecordedRequest &request)
{
    const QString docid = param(request, QStringLiteral("id"));
    // An empty id is a parameter error with code 1; a missing article uses 404 as its code.
    if (docid.isEmpty())
        return content(QJsonValue::Null, QStringLiteral("参数错误"), 1);
    QJsonValue doc = document(docid);
    if (doc.toObject().isEmpty())
        return content(QJsonValue::Null, QStringLiteral("文章不存在或已被删除"), 404);

    const User *user = userFor(request);
    if (user) {
        // The old history entry for this article is removed and a new one appended. Each article
        // then appears once, with its latest reading time, and the newest is last.
        auto &history = m_history[user->uid];
        history.removeIf([&](const auto &entry) { return entry.first == docid; });
        history.append({docid, QDateTime::currentSecsSinceEpoch()});
        // Every article record knows both flags; a reader without a session
        // sees neither.
    } else {
        QJsonObject o = doc.toObject();
        o.insert(QStringLiteral("favored"), false);
        o.insert(QStringLiteral("followed"), false);
        doc = o;
    }
    // Also runs for readers without a session, with a null user.
    overlayState(doc, user);
    return content(doc);
}

// Rows of a personal list: the article with who wrote it and when the
// reader touched it.
static QJsonArray listRows(const QList<QPair<QString, qint64>> &entries,
                           const std::function<QJsonObject(const QString &)> &lookup)
{
    // Walks from the end, so the newest entry comes first. An entry whose lookup gives an empty
    // object is skipped. ctime is replaced by the second when the reader touched the article.
    QJsonArray rows;
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        QJsonObject row = lookup(it->first);
        if (row.isEmpty())
            continue;
        row.insert(QStringLiteral("ctime"), QString::number(it->second));
        rows.append(row);
    }
    return rows;
}

Reply SampleService::viewLog(const RecordedRequest &request)
{
    const User *user = userFor(request);
    // Without a session the answer is an empty array rather than null, alongside kNeedLogin.
    if (!user)
        return content(QJsonArray(), kLoginFirst, kNeedLogin);
    // History and favourites use pageSlice's default page size, and overlayState lays this
    // reader's flags over the page.
    QJsonValue rows = pageSlice(listRows(m_history.value(user->uid), [this](const QString &id) { return document(id); }),
                                pageOf(request));
    overlayState(rows, user);
    return content(rows);
}

Reply SampleService::favourites(const RecordedRequest &request)
{
    const User *user = userFor(request);
    if (!user)
        return content(QJsonArray(), kLoginFirst, kNeedLogin);
    QJsonValue rows = pageSlice(listRows(m_favourites.value(user->uid), [this](const QString &id) { return document(id); }),
                                pageOf(request));
    overlayState(rows, user);
    return content(rows);
}

Reply SampleService::follow(const RecordedRequest &request, bool on)
{
    const User *user = userFor(request);
    if (!user)
        return content(QJsonValue::Null, kLoginFirst, kNeedLogin);
    const QString uid = param(request, QStringLiteral("uid"));
    if (uid.isEmpty())
        return content(QJsonValue::Null, QStringLiteral("参数错误"), 1);
    // Following oneself is refused before the set is touched. The target uid is not checked
    // against any author list.
    if (uid == user->uid)
        return content(QJsonValue::Null, QStringLiteral("不能关注自己"), 1);
    // operator[] creates the reader's set on first use, so m_follows holds an entry even after an
    // unfollow.
    QSet<QString> &follows = m_follows[user->uid];
    const bool had = follows.contains(uid);
    if (on)
        follows.insert(uid);
    else
        follows.remove(uid);
    // A repeated follow is answered like a repeated favourite: no error,
    // and the message says nothing changed.
    const QString message = on ? (had ? QStringLiteral("已经关注过了") : QStringLiteral("关注成功"))
                               : QStringLiteral("已取消关注");
    // Unfollowing someone not followed still reports that the follow was cancelled.
    return content(QJsonObject{{QStringLiteral("uid"), uid}, {QStringLiteral("followed"), on}}, message);
}

Reply SampleService::favour(const RecordedRequest &request, bool on, Envelope envelope)
{
    const User *user = userFor(request);
    if (!user)
        return failure(envelope, kNeedLogin, kLoginFirst);
    // "docid" is preferred, and "id" is the fallback.
    QString docid = param(request, QStringLiteral("docid"));
    if (docid.isEmpty())
        docid = param(request, QStringLiteral("id"));
    if (docid.isEmpty())
        return failure(envelope, 1, QStringLiteral("参数错误"));
    // Only favouriting checks that the article exists; removing an unknown id succeeds.
    if (on && document(docid).isEmpty())
        return failure(envelope, 404, QStringLiteral("文章不存在或已被删除"));

    auto &list = m_favourites[user->uid];
    // had is taken before the removal. Removing then appending moves a repeated favourite to the
    // end with a new time, so it comes first in the favourites list.
    const bool had = std::any_of(list.cbegin(), list.cend(), [&](const auto &f) { return f.first == docid; });
    list.removeIf([&](const auto &f) { return f.first == docid; });
    if (on)
        list.append({docid, QDateTime::currentSecsSinceEpoch()});
    const QString message = on ? (had ? QStringLiteral("已经收藏过了") : QStringLiteral("收藏成功"))
                               : QStringLiteral("已取消收藏");
    const QJsonObject data{{QStringLiteral("docid"), docid}, {QStringLiteral("favored"), on}};
    return envelope == Envelope::Account ? account(data, message) : content(data, message);
}

Reply SampleService::commentPost(const RecordedRequest &request)
{
    const User *user = userFor(request);
    if (!user)
        return content(QJsonValue::Null, QStringLiteral("请先登录后再评论"), kNeedLogin);
    const QString docid = param(request, QStringLiteral("docid"));
    const QString text = param(request, QStringLiteral("comment")).trimmed();
    if (docid.isEmpty())
        return content(QJsonValue::Null, QStringLiteral("参数错误"), 1);
    if (text.isEmpty())
        return content(QJsonValue::Null, QStringLiteral("评论内容不能为空"), 1);
    // The limit counts UTF-16 units. docid is not checked against the articles.
    if (text.size() > 500)
        return content(QJsonValue::Null, QStringLiteral("评论不能超过500字"), 1);

    const QJsonObject who = person(user->uid);
    Comment comment;
    comment.order = ++m_order;
    // m_order is shared by all comments, and the id is "9" plus the order padded to four digits: 7
    // gives "90007", 12345 gives "912345". The avatar is stored without its base, and fillBase
    // restores it on output.
    comment.record = {{QStringLiteral("id"), QStringLiteral("9%1").arg(comment.order, 4, 10, QLatin1Char('0'))},
                      {QStringLiteral("docid"), docid},
                      {QStringLiteral("uid"), user->uid},
                      {QStringLiteral("username"), who.value(QStringLiteral("username"))},
                      {QStringLiteral("avatar"), baseless(who.value(QStringLiteral("avatar")).toString())},
                      {QStringLiteral("comment"), text},
                      {QStringLiteral("ctime"), QDateTime::currentDateTime().toString(QStringLiteral("MM-dd HH:mm"))},
                      {QStringLiteral("praise_num"), QStringLiteral("0")},
                      {QStringLiteral("status"), QStringLiteral("1")}};
    m_comments[docid].append(comment);
    return content(fillBase(QJsonValue(comment.record)), QStringLiteral("评论成功"));
}

Reply SampleService::commentPraise(const RecordedRequest &request)
{
    const QString id = param(request, QStringLiteral("id"));
    if (id.isEmpty())
        return content(QJsonValue::Null, QStringLiteral("参数错误"), 1);
    // Likes need no session; a reader with one likes a comment only once.
    if (const User *user = userFor(request)) {
        // The key joins reader and comment, e.g. "u1/90007", so one reader's likes on different
        // comments stay apart.
        const QString key = user->uid + QLatin1Char('/') + id;
        if (m_praised.contains(key))
            return content(QJsonValue::Null, QStringLiteral("已经点过赞了"), 1);
        m_praised.insert(key);
    }
    // Counts likes per comment id whether or not such a comment exists; the first like yields 1.
    const int added = ++m_praiseAdded[id];
    return content(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("added"), added}}, QStringLiteral("点赞成功"));
}

Reply SampleService::commentLatest(const RecordedRequest &request)
{
    const QString docid = param(request, QStringLiteral("docid"));
    if (docid.isEmpty())
        return content(QJsonValue::Null, QStringLiteral("参数错误"), 1);

    QJsonArray all;
    // value() gives an empty list for an article without written comments.
    const QList<Comment> &written = m_comments.value(docid);
    // Written comments come newest first, and every seed comment follows them.
    for (auto it = written.crbegin(); it != written.crend(); ++it)
        all.append(fillBase(QJsonValue(it->record)));
    for (const QJsonValue &seed : std::as_const(m_seedComments)) {
        QJsonObject c = fillBase(seed).toObject();
        // Each seed shows under every article: docid is set to this one and the id gets a prefix,
        // so seed "3" on article 1001 becomes "1001-3".
        c.insert(QStringLiteral("docid"), docid);
        // Keep seed ids distinct per article, so likes stay per comment.
        c.insert(QStringLiteral("id"), docid + QLatin1Char('-') + c.value(QStringLiteral("id")).toVariant().toString());
        all.append(c);
    }
    for (auto it = all.begin(); it != all.end(); ++it) {
        QJsonObject c = it->toObject();
        // Adds the counted likes to the stored praise_num text: "12" with 2 likes becomes "14".
        // Comments without likes are left as they are.
        const int added = m_praiseAdded.value(c.value(QStringLiteral("id")).toString());
        if (added > 0) {
            c.insert(QStringLiteral("praise_num"),
                     QString::number(c.value(QStringLiteral("praise_num")).toVariant().toInt() + added));
            *it = c;
        }
    }
    return content(pageSlice(all, pageOf(request)));
}

} // namespace qh::dev

namespace qh::dev {

Reply SampleService::subscriptions(const RecordedRequest &request)
{
    const User *user = userFor(request);
    Reply reply;
    if (!user) {
        reply.body = QJsonDocument(QJsonObject{{QStringLiteral("errcode"), kNeedLogin},
                                               {QStringLiteral("errmsg"), kLoginFirst},
                                               {QStringLiteral("subnum"), 0},
                                               {QStringLiteral("data"), QJsonArray()}})
                         .toJson(QJsonDocument::Compact);
        return reply;
    }
    // subnum counts every followed uid, even those with no articles.
    const QSet<QString> follows = m_follows.value(user->uid);
    QJsonArray all;
    // Articles of followed uids from m_docs come first, then those from m_circleDocs, each in
    // stored order.
    for (const QList<QJsonObject> *docs : {&m_docs, &m_circleDocs}) {
        for (const QJsonObject &doc : *docs) {
            if (follows.contains(doc.value(QStringLiteral("uid")).toVariant().toString()))
                all.append(fillBase(QJsonValue(doc)));
        }
    }
    QJsonValue rows = pageSlice(all, pageOf(request));
    overlayState(rows, user);
    reply.body = QJsonDocument(QJsonObject{{QStringLiteral("errcode"), 0},
                                           {QStringLiteral("errmsg"), QStringLiteral("成功")},
                                           {QStringLiteral("subnum"), int(follows.size())},
                                           {QStringLiteral("data"), rows}})
                     .toJson(QJsonDocument::Compact);
    return reply;
}

Reply SampleService::searchDocs(const RecordedRequest &request)
{
    const QString keyword = param(request, QStringLiteral("keyword")).trimmed();
    QJsonArray all;
    // An empty keyword returns no rows, together with the not-found message.
    if (!keyword.isEmpty()) {
        for (const QJsonObject &doc : std::as_const(m_docs)) {
            // Title, summary and author are joined and searched, ignoring case, for the keyword as
            // a substring.
            const QString haystack = doc.value(QStringLiteral("title")).toString()
                                     + doc.value(QStringLiteral("summary")).toString()
                                     + doc.value(QStringLiteral("author")).toString();
            if (haystack.contains(keyword, Qt::CaseInsensitive))
                all.append(fillBase(QJsonValue(doc)));
        }
    }
    // 20 rows per page here.
    QJsonValue rows = pageSlice(all, pageOf(request), 20);
    overlayState(rows, userFor(request));
    return content(rows, all.isEmpty() ? QStringLiteral("没有找到相关文章") : QStringLiteral("成功"));
}

Reply SampleService::searchAuthors(const RecordedRequest &request)
{
    const QString keyword = param(request, QStringLiteral("keyword")).trimmed();
    QJsonArray all;
    if (!keyword.isEmpty()) {
        for (const QJsonObject &author : std::as_const(m_authors)) {
            const QString haystack = author.value(QStringLiteral("nickname")).toString()
                                     + author.value(QStringLiteral("profile")).toString();
            if (!haystack.contains(keyword, Qt::CaseInsensitive))
                continue;
            QJsonObject row = authorRow(author);
            // followcount is always 0 in search rows.
            row.insert(QStringLiteral("followcount"), 0);
            all.append(row);
        }
    }
    QJsonValue rows = pageSlice(all, pageOf(request), 20);
    overlayState(rows, userFor(request));
    return content(rows, all.isEmpty() ? QStringLiteral("没有找到相关青禾号") : QStringLiteral("成功"));
}

} // namespace qh::dev

namespace qh::dev {

QJsonObject SampleService::authorRow(const QJsonObject &author) const
{
    // followed starts false, and overlayState may set it for a logged-in reader.
    QJsonObject row = fillBase(QJsonValue(author)).toObject();
    row.insert(QStringLiteral("followed"), false);
    return row;
}

Reply SampleService::circleAuthors(const RecordedRequest &request)
{
    const QString cid = param(request, QStringLiteral("cid"));
    // The circle file is read per request. A missing file yields no circles, hence the not-found
    // answer.
    const QJsonArray circles = readJson(QStringLiteral("content/Zone_index.json"))[QStringLiteral("data")].toArray();
    for (const QJsonValue &circle : circles) {
        // Compared as text, so a numeric cateid in the file still matches a "3" parameter.
        if (circle[QStringLiteral("cateid")].toVariant().toString() != cid)
            continue;
        QJsonArray all;
        for (const QJsonValue &member : circle[QStringLiteral("users")].toArray()) {
            const QString uid = member[QStringLiteral("uid")].toVariant().toString();
            const auto it = std::find_if(m_authors.cbegin(), m_authors.cend(), [&](const QJsonObject &a) {
                return a.value(QStringLiteral("uid")).toVariant().toString() == uid;
            });
            // A member found in m_authors gets its full author row; otherwise the file's member
            // record goes through fillBase as it stands.
            all.append(it != m_authors.cend() ? authorRow(*it) : fillBase(member));
        }
        QJsonValue users = pageSlice(all, pageOf(request));
        overlayState(users, userFor(request));
        return content(QJsonObject{{QStringLiteral("users"), users}});
    }
    return content(QJsonValue::Null, QStringLiteral("圈子不存在"), 1);
}

Reply SampleService::recommendedAuthors(const RecordedRequest &request)
{
    bool ok = false;
    // rows defaults to 6 when missing, not a number or not positive, and is then capped at 50.
    int rows = param(request, QStringLiteral("rows")).toInt(&ok);
    if (!ok || rows <= 0)
        rows = 6;
    rows = std::min(rows, 50);
    QJsonArray all;
    if (!m_authors.isEmpty()) {
        // Each page starts further along the list and wraps, so "换一批" shows a change.
        const qsizetype start = qsizetype(pageOf(request) - 1) % m_authors.size();
        for (int i = 0; i < std::min<qsizetype>(rows, m_authors.size()); ++i)
            all.append(authorRow(m_authors.at((start + i) % m_authors.size())));
    }
    QJsonValue list = all;
    overlayState(list, userFor(request));
    return content(list);
}

Reply SampleService::authorSpace(const RecordedRequest &request)
{
    const QString uid = param(request, QStringLiteral("uid"));
    const auto it = std::find_if(m_authors.cbegin(), m_authors.cend(), [&](const QJsonObject &a) {
        return a.value(QStringLiteral("uid")).toVariant().toString() == uid;
    });
    // A missing uid or an unknown author gives code 1.
    if (uid.isEmpty() || it == m_authors.cend())
        return content(QJsonValue::Null, QStringLiteral("青禾号不存在"), 1);
    QJsonArray docs;
    // Only m_docs is searched, so circle articles are neither listed nor counted.
    for (const QJsonObject &doc : std::as_const(m_docs)) {
        if (doc.value(QStringLiteral("uid")).toVariant().toString() == uid)
            docs.append(fillBase(QJsonValue(doc)));
    }
    QJsonObject author = authorRow(*it);
    // docnum counts all of the author's articles, not just the page returned.
    author.insert(QStringLiteral("docnum"), int(docs.size()));
    QJsonValue data = QJsonObject{{QStringLiteral("author"), author},
                                  {QStringLiteral("docs"), pageSlice(docs, pageOf(request))},
                                  {QStringLiteral("docnum"), int(docs.size())},
                                  {QStringLiteral("shareicon"), fillBase(QStringLiteral("{{base}}/static/images/share.png"))}};
    overlayState(data, userFor(request));
    return content(data);
}

} // namespace qh::dev
