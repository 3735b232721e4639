/*
 * Serves a sample backend for the app. Most answers come from JSON files under m_dataDir. Routes
 * whose answers depend on what happened earlier in the run have handlers that keep state in
 * memory: tokens, follows, favourites, comments and badges. handle passes each request to answer,
 * which tries a registered handler by route, then a data file picked by the path's envelope, then
 * an uploaded image, then a static file; handle then calls storeAccounts. Content replies use
 * errcode/errmsg/data and account replies code/message/data. Text read from files goes through
 * fillBase, and content data goes through overlayState, which writes the caller's session state
 * into the sample values.
 */
#include "sampleservice.h"

#include "platform/base/heldlock.h" // the constructor lets the kept file go if it throws

#include <algorithm>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QRegularExpression>
#include <QUrl>

namespace qh::dev {

namespace {

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray mimeFor(const QString &fileName)
{
    static const QHash<QString, QByteArray> types = {
        {QStringLiteral("html"), "text/html; charset=utf-8"},
        {QStringLiteral("htm"), "text/html; charset=utf-8"},
        {QStringLiteral("css"), "text/css; charset=utf-8"},
        {QStringLiteral("js"), "application/javascript; charset=utf-8"},
        {QStringLiteral("json"), "application/json; charset=utf-8"},
        {QStringLiteral("txt"), "text/plain; charset=utf-8"},
        {QStringLiteral("png"), "image/png"},
        {QStringLiteral("jpg"), "image/jpeg"},
        {QStringLiteral("jpeg"), "image/jpeg"},
        {QStringLiteral("gif"), "image/gif"},
        {QStringLiteral("svg"), "image/svg+xml"},
    };
    // The suffix is lowercased, so "A.PNG" is image/png. An unknown or missing suffix is sent as
    // application/octet-stream.
    return types.value(QFileInfo(fileName).suffix().toLower(), "application/octet-stream");
}

bool isSafeName(const QString &name)
{
    // Names that become parts of data file paths may hold only letters, digits and '_', so no '/'
    // or ".." can reach the path. An empty name fails because '+' needs at least one character.
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_]+$"));
    return safe.match(name).hasMatch();
}

} // namespace

Envelope envelopeOf(const QString &path)
{
    // These three scripts take module and action from the m and a query items. Paths under /api/
    // map to account files, and every other path is served as a plain file.
    if (path == QLatin1String("/friends.php") || path == QLatin1String("/msg.php")
        || path == QLatin1String("/app.php"))
        return Envelope::Content;
    if (path.startsWith(QLatin1String("/api/")))
        return Envelope::Account;
    return Envelope::Plain;
}

SampleService::SampleService(QString dataDir) : m_dataDir(std::move(dataDir))
{
    registerHandlers();
    loadWorld();
}

void SampleService::setBaseUrl(const QString &base)
{
    m_base = base;
}

// Per-run state is cleared through the reset helpers, and loadWorld then starts m_users over from
// the sample users file.
void SampleService::reset()
{
    m_tokens.clear();
    m_smsTokens.clear();
    m_uploads.clear();
    m_follows.clear();
    m_favourites.clear();
    m_history.clear();
    m_blocks.clear();
    m_praised.clear();
    m_comments.clear();
    m_praiseAdded.clear();
    m_seenBadges.clear();
    resetUserCentre();
    resetPay();
    resetLive();
    loadWorld();
}

// Account routes get the code/message shape. Plain and Content both get the errcode/errmsg shape.
Reply SampleService::failure(Envelope envelope, int code, const QString &message)
{
    if (envelope == Envelope::Account)
        return account(QJsonValue::Null, message, code);
    return content(QJsonValue::Null, message, code);
}

Reply SampleService::content(const QJsonValue &data, const QString &errmsg, int errcode)
{
    Reply reply;
    reply.body = json({{QStringLiteral("errcode"), errcode},
                       {QStringLiteral("errmsg"), errmsg},
                       {QStringLiteral("data"), data}});
    return reply;
}

Reply SampleService::account(const QJsonValue &data, const QString &message, int code)
{
    Reply reply;
    reply.body = json({{QStringLiteral("code"), code},
                       {QStringLiteral("message"), message},
                       {QStringLiteral("data"), data}});
    return reply;
}

QByteArray SampleService::readData(const QString &relative) const
{
    QFile file(m_dataDir + QLatin1Char('/') + relative);
    // A file that cannot be opened gives a null array, which fromDataFile turns into a 404 reply.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QJsonValue SampleService::readJson(const QString &relative) const
{
    // Missing or unparsable JSON gives Undefined, whose toArray() is empty, so a missing world
    // file leaves its list empty.
    const QJsonDocument doc = QJsonDocument::fromJson(readData(relative));
    if (doc.isArray())
        return doc.array();
    if (doc.isObject())
        return doc.object();
    return QJsonValue::Undefined;
}

// Sample files write addresses of this server as "{{base}}" (no trailing
// slash) and "{{host}}", since the port is only known at start.
// "{{foreign}}" is this server under the name "localhost": another site to
// a browser and to the app, whose documents are not the app's own (the
// advert inside an article).
QString SampleService::fillBase(QString text) const
{
    QString host = m_base;
    host.remove(QStringLiteral("http://"));
    text.replace(QStringLiteral("{{base}}"), m_base);
    text.replace(QStringLiteral("{{host}}"), host);
    if (text.contains(QLatin1String("{{foreign}}"))) {
        QUrl foreign(m_base);
        foreign.setHost(QStringLiteral("localhost"));
        text.replace(QStringLiteral("{{foreign}}"), foreign.toString(QUrl::StripTrailingSlash));
    }
    // "{{now}}" and "{{now-N}}": Unix seconds now and N seconds ago, so
    // relative times in the samples stay fresh.
    if (text.contains(QLatin1String("{{now"))) {
        // Matches both "{{now}}" and "{{now-N}}". The digits are capture 1, which is empty for the
        // plain form.
        static const QRegularExpression now(QStringLiteral(R"(\{\{now(?:-(\d+))?\}\})"));
        const qint64 seconds = QDateTime::currentSecsSinceEpoch();
        QString out;
        qsizetype last = 0;
        for (auto it = now.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            out += QStringView(text).mid(last, m.capturedStart() - last);
            // An empty capture converts to 0, so "{{now}}" is the current second. With the clock
            // at 1000, "{{now-60}}" becomes 940.
            out += QString::number(seconds - m.captured(1).toLongLong());
            last = m.capturedEnd();
        }
        // The text after the last match, or all of it when nothing matched, is appended unchanged.
        out += QStringView(text).mid(last);
        text = out;
    }
    return text;
}

// Walks arrays and objects recursively and fills only string values; object keys are left as they
// are.
QJsonValue SampleService::fillBase(const QJsonValue &value) const
{
    if (value.isString())
        return fillBase(value.toString());
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &item : value.toArray())
            out.append(fillBase(item));
        return out;
    }
    if (value.isObject()) {
        QJsonObject out = value.toObject();
        for (auto it = out.begin(); it != out.end(); ++it)
            it.value() = fillBase(QJsonValue(it.value()));
        return out;
    }
    return value;
}

// Only arrays directly under `data` are emptied; nested ones keep their items.
QJsonObject SampleService::emptiedLists(const QJsonObject &data)
{
    QJsonObject out = data;
    for (auto it = out.begin(); it != out.end(); ++it) {
        if (it.value().isArray())
            it.value() = QJsonArray();
    }
    return out;
}

Reply SampleService::fromDataFile(const RecordedRequest &request, const QString &relative, Envelope envelope)
{
    // A later page has a file of its own ("Discover_index_2.json"); past the
    // last one the lists come back empty, which ends the client's paging.
    const int page = pageOf(request);
    QString file = relative;
    bool pastLastPage = false;
    if (page > 1) {
        QString paged = relative;
        // "_N" goes in front of ".json", so `relative` must end in ".json": page 2 of
        // "content/Discover_index.json" is "content/Discover_index_2.json".
        paged.insert(paged.size() - int(qstrlen(".json")), QStringLiteral("_%1").arg(page));
        if (QFileInfo::exists(m_dataDir + QLatin1Char('/') + paged))
            file = paged;
        else
            pastLastPage = true;
    }

    const QByteArray raw = readData(file);
    // A missing data file is reported as a 404 in the envelope of the route asked for, naming
    // request.route.
    if (raw.isNull())
        return failure(envelope, 404, QStringLiteral("接口不存在: %1").arg(request.route));
    Reply reply;
    // Placeholders are replaced in the raw text before parsing, so they work in any part of the
    // file, keys included.
    reply.body = fillBase(QString::fromUtf8(raw)).toUtf8();

    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson(reply.body, &error);
    // Text that is not a JSON object is sent as filled text, without paging or state changes.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return reply; // served as written, so a broken sample shows up as such
    QJsonObject object = doc.object();
    bool changed = false;
    if (pastLastPage && object.contains(QStringLiteral("data"))) {
        const QJsonValue data = object.value(QStringLiteral("data"));
        // Past the last page, an array `data` becomes empty, an object `data` has its top-level
        // lists emptied, and any other value stays.
        object.insert(QStringLiteral("data"), data.isArray() ? QJsonValue(QJsonArray())
                                             : data.isObject() ? QJsonValue(emptiedLists(data.toObject()))
                                                               : data);
        changed = true;
    }
    if (envelope == Envelope::Content && object.contains(QStringLiteral("data"))) {
        QJsonValue data = object.value(QStringLiteral("data"));
        // Only content replies get the overlay. Without a session, userFor gives null and only
        // reply counts change.
        if (overlayState(data, userFor(request))) {
            object.insert(QStringLiteral("data"), data);
            changed = true;
        }
    }
    // The body is rebuilt only when something changed, so an untouched sample keeps its own
    // formatting.
    if (changed)
        reply.body = json(object);
    return reply;
}

Reply SampleService::staticFile(const QString &urlPath) const
{
    // Only files inside the static folder, whatever the path says.
    const QString root = QDir(m_dataDir + QStringLiteral("/static")).absolutePath();
    QString relative = urlPath;
    if (relative.startsWith(QLatin1String("/static/")))
        relative = relative.mid(int(qstrlen("/static")));
    // cleanPath resolves "..": "/static/../secret" gives root + "//../secret", which cleans to the
    // data folder's "secret", falls outside root and gets the 404.
    const QString wanted = QDir::cleanPath(root + QLatin1Char('/') + relative);
    Reply reply;
    // The trailing '/' keeps out root itself and siblings such as "static2".
    if (wanted.startsWith(root + QLatin1Char('/'))) {
        // "/about" is tried as "about", then "about.html", then "about/index.html"; the first
        // regular file wins.
        const QStringList candidates = {wanted, wanted + QStringLiteral(".html"),
                                        wanted + QStringLiteral("/index.html")};
        for (const QString &candidate : candidates) {
            if (!QFileInfo(candidate).isFile())
                continue;
            QFile file(candidate);
            // A file that exists but cannot be opened ends the search and gets the 404 page.
            if (!file.open(QIODevice::ReadOnly))
                break;
            reply.contentType = mimeFor(candidate);
            reply.body = file.readAll();
            // Text, JSON and JavaScript files get placeholder filling; images are sent byte for
            // byte.
            if (reply.contentType.startsWith("text/") || reply.contentType.startsWith("application/j"))
                reply.body = fillBase(QString::fromUtf8(reply.body)).toUtf8();
            return reply;
        }
    }
    reply.status = 404;
    reply.contentType = "text/html; charset=utf-8";
    reply.body = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><h1>404 页面不存在</h1></body></html>")
                     .toUtf8();
    return reply;
}

QString SampleService::param(const RecordedRequest &request, const QString &key)
{
    // A form field wins over a query item of the same key, even when the form value is empty.
    return request.form.contains(key) ? request.form.value(key) : request.query.value(key);
}

int SampleService::pageOf(const RecordedRequest &request)
{
    bool ok = false;
    const int page = param(request, QStringLiteral("page")).toInt(&ok);
    // A missing, non-numeric, zero or negative page reads as page 1.
    return ok && page > 0 ? page : 1;
}

QJsonArray SampleService::pageSlice(const QJsonArray &all, int page, int pageSize)
{
    QJsonArray out;
    // Page 3 with size 10 gives items 20 to 29. Page 0 gives from = -10, so the loop never runs
    // and the slice is empty.
    const qsizetype from = qsizetype(page - 1) * pageSize;
    for (qsizetype i = from; i >= 0 && i < all.size() && i < from + pageSize; ++i)
        out.append(all.at(i));
    return out;
}

Reply SampleService::handle(const RecordedRequest &request)
{
    // Accounts are stored after every request, whatever the route and whatever the outcome.
    Reply reply = answer(request);
    storeAccounts();
    return reply;
}

Reply SampleService::answer(const RecordedRequest &request)
{
    // m_handlers is keyed by request.route, which holds either paths such as "/api/home/login" or
    // module-action keys such as "Doc&a=info". A registered route never falls through to data
    // files.
    if (const auto it = m_handlers.constFind(request.route); it != m_handlers.cend())
        return it.value()(request);

    const Envelope envelope = envelopeOf(request.path);
    switch (envelope) {
    case Envelope::Content: {
        const QString module = request.query.value(QStringLiteral("m"));
        const QString action = request.query.value(QStringLiteral("a"));
        // Both m and a must pass isSafeName, so a request without them is a 404.
        if (!isSafeName(module) || !isSafeName(action))
            return failure(envelope, 404, QStringLiteral("接口不存在: %1").arg(request.route));
        if (request.path == QLatin1String("/msg.php"))
            return fromDataFile(request, QStringLiteral("msg/%1.json").arg(action), envelope);
        return fromDataFile(request, QStringLiteral("content/%1_%2.json").arg(module, action), envelope);
    }
    case Envelope::Account: {
        // "/api/user/info" gives parts "user" and "info", read from "account/user_info.json".
        // Empty segments from doubled slashes are dropped.
        const QStringList parts = request.path.mid(int(qstrlen("/api/"))).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (parts.isEmpty() || !std::all_of(parts.cbegin(), parts.cend(), isSafeName))
            return failure(envelope, 404, QStringLiteral("接口不存在: %1").arg(request.route));
        return fromDataFile(request, QStringLiteral("account/%1.json").arg(parts.join(QLatin1Char('_'))), envelope);
    }
    case Envelope::Plain:
        break;
    }
    // Uploaded images are found by their exact path and always sent as JPEG.
    if (const auto it = m_uploads.constFind(request.path); it != m_uploads.cend()) {
        Reply reply;
        reply.contentType = "image/jpeg";
        reply.body = it.value();
        return reply;
    }
    return staticFile(request.path == QLatin1String("/") ? QStringLiteral("/index.html") : request.path);
}

void SampleService::loadWorld()
{
    m_users.clear();
    const QJsonArray users = readJson(QStringLiteral("world/users.json")).toArray();
    for (const QJsonValue &entry : users) {
        const QJsonObject o = entry.toObject();
        User user;
        user.profile = o.value(QStringLiteral("user")).toObject();
        // Going through QVariant lets a uid written either as a number or as a string become text.
        // Entries without a uid are skipped below.
        user.uid = user.profile.value(QStringLiteral("uid")).toVariant().toString();
        user.mobile = user.profile.value(QStringLiteral("mobile")).toString();
        user.username = user.profile.value(QStringLiteral("username")).toString();
        user.samplePassword = o.value(QStringLiteral("password")).toString();
        if (!user.uid.isEmpty())
            m_users.append(user);
    }

    m_authors.clear();
    for (const QJsonValue &entry : readJson(QStringLiteral("world/authors.json")).toArray())
        m_authors.append(entry.toObject());
    m_docs.clear();
    for (const QJsonValue &entry : readJson(QStringLiteral("world/docs.json")).toArray())
        m_docs.append(entry.toObject());
    m_seedComments = readJson(QStringLiteral("world/comments.json")).toArray();
    // The circles' articles open and are followed like the others.
    loadCircleWorld();

    loadChatWorld();
}

// The pointer points into m_users and stays good only until that list changes, as when a partner
// login appends an account.
const SampleService::User *SampleService::findUser(const QString &uid) const
{
    for (const User &user : m_users) {
        if (user.uid == uid)
            return &user;
    }
    return nullptr;
}

QJsonValue SampleService::userState(const QString &who) const
{
    const User *user = nullptr;
    // `who` may be a session token, a uid, a mobile number or a username; a token is tried first.
    if (m_tokens.contains(who))
        user = findUser(m_tokens.value(who));
    for (qsizetype i = 0; !user && !who.isEmpty() && i < m_users.size(); ++i) {
        const User &u = m_users.at(i);
        if (u.uid == who || u.mobile == who || u.username == who)
            user = &u;
    }
    if (!user)
        return QJsonValue::Null;
    // Lists are sorted so the same state always serialises the same way.
    const auto sorted = [](QStringList list) {
        list.sort();
        return QJsonArray::fromStringList(list);
    };
    QStringList favourites;
    for (const auto &entry : m_favourites.value(user->uid))
        favourites << entry.first;
    return QJsonObject{
        {QStringLiteral("uid"), user->uid},
        {QStringLiteral("follows"), sorted(m_follows.value(user->uid).values())},
        {QStringLiteral("favourites"), sorted(favourites)},
        {QStringLiteral("blocks"), sorted(m_blocks.value(user->uid).values())},
    };
}

SampleService::User *SampleService::userFor(const RecordedRequest &request)
{
    const QString token = param(request, QStringLiteral("token"));
    if (token.isEmpty() || !m_tokens.contains(token))
        return nullptr;
    // Returns a writable pointer into m_users, or null when the token is empty or unknown.
    return const_cast<User *>(findUser(m_tokens.value(token)));
}

QString SampleService::issueToken(const QString &uid)
{
    // Unpredictable and never reused in a run.
    const QByteArray seed = uid.toUtf8() + QByteArray::number(++m_serial)
                            + QByteArray::number(QRandomGenerator::system()->generate64());
    const QString token = QString::fromLatin1(QCryptographicHash::hash(seed, QCryptographicHash::Sha1).toHex());
    m_tokens.insert(token, uid);
    return token;
}

QJsonObject SampleService::loginPayload(const User &user, const QString &token) const
{
    return {{QStringLiteral("user"), fillBase(QJsonValue(user.profile))},
            {QStringLiteral("token"), QJsonObject{{QStringLiteral("token"), token}, {QStringLiteral("uid"), user.uid}}}};
}

QJsonObject SampleService::person(const QString &uid) const
{
    if (const User *user = findUser(uid)) {
        // A missing nickname falls back to the username, and so does an empty one, through the
        // check below.
        const QString name = user->profile.value(QStringLiteral("nickname")).toString(user->username);
        return {{QStringLiteral("uid"), uid},
                {QStringLiteral("username"), name.isEmpty() ? user->username : name},
                {QStringLiteral("avatar"), fillBase(user->profile.value(QStringLiteral("avatar")).toString())}};
    }
    // People who are not accounts are looked up among the authors, and the rest get a made-up name
    // and the default avatar.
    for (const QJsonObject &author : m_authors) {
        if (author.value(QStringLiteral("uid")).toVariant().toString() == uid) {
            return {{QStringLiteral("uid"), uid},
                    {QStringLiteral("username"), author.value(QStringLiteral("nickname"))},
                    {QStringLiteral("avatar"), fillBase(author.value(QStringLiteral("headimgurl")).toString())}};
        }
    }
    return {{QStringLiteral("uid"), uid},
            {QStringLiteral("username"), QStringLiteral("用户%1").arg(uid)},
            {QStringLiteral("avatar"), fillBase(QStringLiteral("{{base}}/static/images/avatar.png"))}};
}

QJsonObject SampleService::document(const QString &docid) const
{
    // Ordinary documents are searched before circle ones, and the first docid match wins; an
    // unknown docid gives an empty object.
    for (const QList<QJsonObject> *docs : {&m_docs, &m_circleDocs}) {
        for (const QJsonObject &doc : *docs) {
            if (doc.value(QStringLiteral("docid")).toVariant().toString() == docid)
                return fillBase(QJsonValue(doc)).toObject();
        }
    }
    return {};
}

bool SampleService::overlayState(QJsonValue &value, const User *user) const
{
    bool changed = false;
    if (value.isArray()) {
        QJsonArray list = value.toArray();
        for (auto it = list.begin(); it != list.end(); ++it) {
            QJsonValue item = *it;
            if (overlayState(item, user)) {
                *it = item;
                changed = true;
            }
        }
        // Arrays and objects are copied back only when something inside changed, which tells
        // callers whether to rebuild the reply.
        if (changed)
            value = list;
        return changed;
    }
    if (!value.isObject())
        return false;

    QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isArray() || it.value().isObject()) {
            QJsonValue inner = it.value();
            if (overlayState(inner, user)) {
                it.value() = inner;
                changed = true;
            }
        }
    }
    const QString docid = object.value(QStringLiteral("docid")).toVariant().toString();
    const QString uid = object.value(QStringLiteral("uid")).toVariant().toString();
    // replycount grows by the comments posted in this run: a sample count of 5 with 2 added
    // becomes 7.
    if (!docid.isEmpty() && object.contains(QStringLiteral("replycount"))) {
        const int added = int(m_comments.value(docid).size());
        if (added > 0) {
            object.insert(QStringLiteral("replycount"),
                          object.value(QStringLiteral("replycount")).toVariant().toInt() + added);
            changed = true;
        }
    }
    // Without a session the sample values stand.
    if (user) {
        // `favored`, `followed` and `followcount` are only rewritten for objects that already
        // carry those keys, so unrelated objects are untouched.
        if (!docid.isEmpty() && object.contains(QStringLiteral("favored"))) {
            const auto &list = m_favourites.value(user->uid);
            const bool favoured = std::any_of(list.cbegin(), list.cend(), [&](const auto &f) { return f.first == docid; });
            object.insert(QStringLiteral("favored"), favoured);
            changed = true;
        }
        const bool follows = !uid.isEmpty() && m_follows.value(user->uid).contains(uid);
        if (!uid.isEmpty() && object.contains(QStringLiteral("followed"))) {
            object.insert(QStringLiteral("followed"), follows);
            changed = true;
        }
        if (!uid.isEmpty() && object.contains(QStringLiteral("followcount"))) {
            // followcount reports only whether the session user follows this uid: 1 or 0.
            object.insert(QStringLiteral("followcount"), follows ? 1 : 0);
            changed = true;
        }
    }
    if (changed)
        value = object;
    return changed;
}

Reply SampleService::login(const RecordedRequest &request)
{
    // Every successful login issues a new token; earlier tokens for the same user stay valid.
    auto reply = [this](const User &user) {
        Reply r;
        r.body = json({{QStringLiteral("code"), 0},
                       {QStringLiteral("success"), 1},
                       {QStringLiteral("message"), QStringLiteral("登录成功")},
                       {QStringLiteral("data"), loginPayload(user, issueToken(user.uid))}});
        return r;
    };
    auto refuse = [](const QString &message) {
        Reply r;
        r.body = json({{QStringLiteral("code"), 1001},
                       {QStringLiteral("success"), 0},
                       {QStringLiteral("message"), message},
                       {QStringLiteral("data"), QJsonValue::Null}});
        return r;
    };

    const QString openid = param(request, QStringLiteral("openid"));
    if (!openid.isEmpty()) {
        // Partner login: the partner vouches for the person; the first login
        // makes an account bound to that partner and openid.
        const QString platform = param(request, QStringLiteral("platform"));
        // Only these three partner names are accepted; any other refuses the login.
        static const QStringList partners = {QStringLiteral("weixin"), QStringLiteral("weibo"), QStringLiteral("qq")};
        if (!partners.contains(platform))
            return refuse(QStringLiteral("不支持的登录方式"));
        const QString key = platform + QLatin1Char('/') + openid;
        for (const User &user : std::as_const(m_users)) {
            if (user.openid == key)
                return reply(user);
        }
        User user;
        // The new uid follows the list's size: with 3 users it is "30004".
        user.uid = QString::number(30001 + m_users.size());
        user.openid = key;
        user.username = param(request, QStringLiteral("username"));
        if (user.username.isEmpty())
            user.username = QStringLiteral("用户%1").arg(user.uid);
        user.profile = {{QStringLiteral("uid"), user.uid},
                        {QStringLiteral("username"), user.username},
                        {QStringLiteral("nickname"), user.username},
                        {QStringLiteral("openid"), openid},
                        {QStringLiteral("platform"), platform},
                        {QStringLiteral("avatar"), QJsonValue::Null},
                        {QStringLiteral("mobile"), QString()},
                        {QStringLiteral("state"), 1}};
        m_users.append(user);
        // last() refers to the copy just appended, so the token and payload match the stored
        // account.
        return reply(m_users.last());
    }

    const QString name = param(request, QStringLiteral("username"));
    const QString password = param(request, QStringLiteral("passwd"));
    if (name.isEmpty() || password.isEmpty())
        return refuse(QStringLiteral("请输入账号和密码"));
    for (const User &user : std::as_const(m_users)) {
        // The first account with a password whose mobile or username matches decides the login. A
        // wrong password is refused without trying later accounts.
        if (user.hasPassword() && (user.mobile == name || user.username == name)) {
            if (!user.passwordIs(password))
                return refuse(QStringLiteral("账号或密码错误"));
            return reply(user);
        }
    }
    return refuse(QStringLiteral("账号不存在"));
}

Reply SampleService::appInit(const RecordedRequest &request)
{
    Reply reply = fromDataFile(request, QStringLiteral("content/App_init.json"), Envelope::Content);
    const User *user = userFor(request);
    // Sessions without a user share the badges kept under the empty uid.
    const QSet<int> seen = m_seenBadges.value(user ? user->uid : QString());
    if (seen.isEmpty())
        return reply;
    QJsonObject object = QJsonDocument::fromJson(reply.body).object();
    QJsonObject data = object.value(QStringLiteral("data")).toObject();
    QJsonObject notice = data.value(QStringLiteral("notice")).toObject();
    QJsonArray badges = notice.value(QStringLiteral("tabBadge")).toArray();
    for (int index : seen) {
        // Seen indexes beyond the badge list are ignored.
        if (index < badges.size())
            badges[index] = 0;
    }
    notice.insert(QStringLiteral("tabBadge"), badges);
    data.insert(QStringLiteral("notice"), notice);
    object.insert(QStringLiteral("data"), data);
    reply.body = json(object);
    return reply;
}

Reply SampleService::cancelTabBadge(const RecordedRequest &request)
{
    bool ok = false;
    const int index = param(request, QStringLiteral("index")).toInt(&ok);
    // Only tab indexes 0 to 3 are accepted.
    if (!ok || index < 0 || index > 3)
        return content(QJsonValue::Null, QStringLiteral("参数错误"), 1);
    const User *user = userFor(request);
    m_seenBadges[user ? user->uid : QString()].insert(index);
    // A sample file for this route is served when present; otherwise an empty success comes back.
    if (QFileInfo::exists(m_dataDir + QStringLiteral("/content/App_cancelTabBadge.json")))
        return fromDataFile(request, QStringLiteral("content/App_cancelTabBadge.json"), Envelope::Content);
    return content(QJsonValue::Null);
}

void SampleService::registerHandlers()
{
    // insert replaces, so a route added again by a later register*Handlers call overrides the one
    // added here.
    auto add = [this](const QString &route, Handler handler) { m_handlers.insert(route, std::move(handler)); };
    add(QStringLiteral("/api/home/login"), [this](const RecordedRequest &r) { return login(r); });
    add(QStringLiteral("/api/home/sms"), [this](const RecordedRequest &r) { return smsCode(r); });
    add(QStringLiteral("/api/home/verifiessms"), [this](const RecordedRequest &r) { return checkSmsCode(r); });
    add(QStringLiteral("/api/user/register"), [this](const RecordedRequest &r) { return registerUser(r); });
    add(QStringLiteral("/api/home/verifypwdsms"), [this](const RecordedRequest &r) { return resetPassword(r); });
    add(QStringLiteral("/api/user/modify"), [this](const RecordedRequest &r) { return modifyUser(r); });
    add(QStringLiteral("/api/home/verifymobilesms"), [this](const RecordedRequest &r) { return bindMobile(r); });
    add(QStringLiteral("App&a=init"), [this](const RecordedRequest &r) { return appInit(r); });
    add(QStringLiteral("App&a=cancelTabBadge"), [this](const RecordedRequest &r) { return cancelTabBadge(r); });
    add(QStringLiteral("Doc&a=info"), [this](const RecordedRequest &r) { return docInfo(r); });
    add(QStringLiteral("/static/article.html"), [this](const RecordedRequest &r) { return articlePage(r); });
    add(QStringLiteral("/static/article"), [this](const RecordedRequest &r) { return articlePage(r); });
    add(QStringLiteral("Doc&a=viewlog"), [this](const RecordedRequest &r) { return viewLog(r); });
    add(QStringLiteral("Subscribe&a=index"), [this](const RecordedRequest &r) { return subscriptions(r); });
    add(QStringLiteral("Doc&a=search"), [this](const RecordedRequest &r) { return searchDocs(r); });
    add(QStringLiteral("Zone&a=search"), [this](const RecordedRequest &r) { return searchAuthors(r); });
    add(QStringLiteral("Zone&a=group"), [this](const RecordedRequest &r) { return circleAuthors(r); });
    add(QStringLiteral("Zone&a=recommendUser"), [this](const RecordedRequest &r) { return recommendedAuthors(r); });
    add(QStringLiteral("Zone&a=space"), [this](const RecordedRequest &r) { return authorSpace(r); });
    add(QStringLiteral("Zone&a=follow"), [this](const RecordedRequest &r) { return follow(r, true); });
    add(QStringLiteral("Zone&a=unfollow"), [this](const RecordedRequest &r) { return follow(r, false); });
    add(QStringLiteral("Favor&a=post"), [this](const RecordedRequest &r) { return favour(r, true, Envelope::Content); });
    add(QStringLiteral("Favor&a=cancel"), [this](const RecordedRequest &r) { return favour(r, false, Envelope::Content); });
    add(QStringLiteral("Favor&a=lists"), [this](const RecordedRequest &r) { return favourites(r); });
    add(QStringLiteral("/api/favorites/set"), [this](const RecordedRequest &r) { return favour(r, true, Envelope::Account); });
    add(QStringLiteral("/api/favorites/del"), [this](const RecordedRequest &r) { return favour(r, false, Envelope::Account); });
    add(QStringLiteral("Comment&a=post"), [this](const RecordedRequest &r) { return commentPost(r); });
    add(QStringLiteral("Comment&a=praise"), [this](const RecordedRequest &r) { return commentPraise(r); });
    add(QStringLiteral("Comment&a=latest"), [this](const RecordedRequest &r) { return commentLatest(r); });
    add(QStringLiteral("SingleChat&a=send"), [this](const RecordedRequest &r) { return chatSend(r); });
    add(QStringLiteral("SingleChat&a=chatList"), [this](const RecordedRequest &r) { return chatMessages(r); });
    add(QStringLiteral("SingleChat&a=msgList"), [this](const RecordedRequest &r) { return chatConversations(r); });
    add(QStringLiteral("SingleChat&a=block"), [this](const RecordedRequest &r) { return block(r); });
    add(QStringLiteral("SingleChat&a=blocklist"), [this](const RecordedRequest &r) { return blockList(r); });
    add(QStringLiteral("Feedback&a=receive"), [this](const RecordedRequest &r) {
        // Feedback that is empty or only whitespace is refused before the sample answer is read.
        if (param(r, QStringLiteral("content")).trimmed().isEmpty())
            return content(QJsonValue::Null, QStringLiteral("反馈内容不能为空"), 1);
        return fromDataFile(r, QStringLiteral("content/Feedback_receive.json"), Envelope::Content);
    });
    registerCirclesHandlers();
    registerFeedHandlers();
    registerUserCentreHandlers();
    registerPayHandlers();
    registerLiveHandlers();
}

} // namespace qh::dev
