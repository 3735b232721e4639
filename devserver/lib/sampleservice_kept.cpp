// What the server keeps from one run to the next (--keep-accounts FILE):
// the accounts and their sessions, and what their users did: follows,
// favourites, reading history, comments and likes, private messages and
// blocks, the tab badges they have seen, their avatars. One server at a
// time writes a file: a second one on the same file is refused while the
// first runs, so neither overwrites what the other's users did.

#include "sampleservice.h"

#include "platform/base/heldlock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

namespace qh::dev {

namespace {

QJsonArray sortedArray(const QSet<QString> &set)
{
    QStringList values = set.values();
    std::sort(values.begin(), values.end());
    return QJsonArray::fromStringList(values);
}

QSet<QString> stringSet(const QJsonValue &value)
{
    QSet<QString> set;
    for (const QJsonValue &item : value.toArray()) {
        if (item.isString())
            set.insert(item.toString());
    }
    return set;
}

// [[docid, time], ...], oldest first.
QJsonArray entriesArray(const QList<QPair<QString, qint64>> &entries)
{
    QJsonArray out;
    for (const auto &[docid, time] : entries)
        out.append(QJsonArray{docid, double(time)});
    return out;
}

QList<QPair<QString, qint64>> entriesFrom(const QJsonValue &value)
{
    QList<QPair<QString, qint64>> entries;
    for (const QJsonValue &item : value.toArray()) {
        const QJsonArray pair = item.toArray();
        if (pair.size() == 2 && pair.at(0).isString())
            entries.append({pair.at(0).toString(), qint64(pair.at(1).toDouble())});
    }
    return entries;
}

// The pictures users uploaded, beside the file: "accounts.json" keeps them
// in "accounts-uploads/".
QString uploadsFolderOf(const QString &file)
{
    const QFileInfo info(file);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("-uploads");
}

// Names the server gives uploads ("avatar_<uid>_<n>.jpg"), and no other.
bool isUploadName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^avatar_[0-9A-Za-z]+_[0-9]+\\.jpg$"));
    return pattern.match(name).hasMatch();
}

} // namespace

SampleService::~SampleService()
{
    // The file is let go with the server; a killed one leaves its lock to
    // the next.
    if (m_keepLock)
        m_keepLock->remove();
}

QString SampleService::baseless(const QString &url) const
{
    if (!m_base.isEmpty() && url.startsWith(m_base))
        return QStringLiteral("{{base}}") + url.mid(m_base.size());
    return url;
}

bool SampleService::keepAccountsIn(const QString &file, QString *why)
{
    const auto refuse = [why](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder))
        return refuse(QStringLiteral("cannot make the folder %1").arg(folder));
    // Held for the server's life with the kernel's lock, which goes with
    // the server however it ends: a lock nobody holds is a gone server's,
    // whatever it says (empty, when the machine stopped before its first
    // write), and is taken over.
    const QString lockFile = file + QStringLiteral(".lock");
    const QByteArray says = QByteArray::number(QCoreApplication::applicationPid()) + '\n'
        + QCoreApplication::applicationName().toUtf8() + '\n';
    auto lock = std::make_unique<HeldLock>();
    int error = 0;
    bool held = lock->make(lockFile, says, &error);
    if (!held && error == EEXIST && HeldLock::removeIfHolderIsGone(lockFile))
        held = lock->make(lockFile, says, &error);
    if (!held) {
        if (error == EEXIST) {
            QFile other(lockFile);
            const QByteArray pid = other.open(QIODevice::ReadOnly) ? other.readLine(32).trimmed() : QByteArray();
            return refuse(QStringLiteral("%1 is kept by another development server (process %2), which writes it "
                                         "until it ends; end that one first, or keep this one's accounts in "
                                         "another file")
                              .arg(file, pid.isEmpty() ? QStringLiteral("unknown") : QString::fromLatin1(pid)));
        }
        return refuse(QStringLiteral("cannot make the lock file %1.lock beside it").arg(file));
    }

    QFile in(file);
    if (in.exists()) {
        if (!in.open(QIODevice::ReadOnly))
            return refuse(QStringLiteral("cannot read %1: %2").arg(file, in.errorString()));
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(in.read(64 * 1024 * 1024), &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            return refuse(QStringLiteral("%1 is not a file this server wrote; move it away to start afresh").arg(file));
        restoreKept(doc.object(), uploadsFolderOf(file));
    }
    m_keepLock = std::move(lock);
    m_accountsFile = file;
    storeAccounts();
    return true;
}

void SampleService::restoreKept(const QJsonObject &kept, const QString &uploads)
{
    for (const QJsonValue &entry : kept.value(QStringLiteral("users")).toArray()) {
        const QJsonObject o = entry.toObject();
        User user;
        user.uid = o.value(QStringLiteral("uid")).toString();
        user.mobile = o.value(QStringLiteral("mobile")).toString();
        user.username = o.value(QStringLiteral("username")).toString();
        user.openid = o.value(QStringLiteral("openid")).toString();
        user.profile = o.value(QStringLiteral("profile")).toObject();
        if (user.uid.isEmpty())
            continue;
        // A sample user as the last run left it (a new password or name).
        auto same = std::find_if(m_users.begin(), m_users.end(), [&](const User &u) { return u.uid == user.uid; });
        // The password's hash; a file of an older server holds the password
        // itself, hashed now (and the file written again before the server
        // answers anyone). None written: the sample world's own.
        const QString hash = o.value(QStringLiteral("passwordHash")).toString();
        const QString clear = o.value(QStringLiteral("password")).toString();
        const QString sample = same != m_users.end() ? same->samplePassword : QString();
        if (!hash.isEmpty())
            user.passwordHash = hash;
        else if (clear.isEmpty() || clear == sample)
            user.samplePassword = sample;
        else
            user.setPassword(clear);
        if (same != m_users.end())
            *same = user;
        else
            m_users.append(user);
    }
    const QJsonObject tokens = kept.value(QStringLiteral("tokens")).toObject();
    for (auto it = tokens.begin(); it != tokens.end(); ++it) {
        if (findUser(it.value().toString()))
            m_tokens.insert(it.key(), it.value().toString());
    }

    // What the users did. A file from before these were kept has none of
    // them, and the sample world's stand.
    const QJsonObject follows = kept.value(QStringLiteral("follows")).toObject();
    for (auto it = follows.begin(); it != follows.end(); ++it)
        m_follows.insert(it.key(), stringSet(it.value()));
    const QJsonObject favourites = kept.value(QStringLiteral("favourites")).toObject();
    for (auto it = favourites.begin(); it != favourites.end(); ++it)
        m_favourites.insert(it.key(), entriesFrom(it.value()));
    const QJsonObject history = kept.value(QStringLiteral("history")).toObject();
    for (auto it = history.begin(); it != history.end(); ++it)
        m_history.insert(it.key(), entriesFrom(it.value()));
    if (kept.contains(QStringLiteral("blocks"))) {
        // Blocks lifted in an earlier run stay lifted.
        m_blocks.clear();
        const QJsonObject blocks = kept.value(QStringLiteral("blocks")).toObject();
        for (auto it = blocks.begin(); it != blocks.end(); ++it)
            m_blocks.insert(it.key(), stringSet(it.value()));
    }
    m_praised = stringSet(kept.value(QStringLiteral("praised")));
    const QJsonObject praiseAdded = kept.value(QStringLiteral("praiseAdded")).toObject();
    for (auto it = praiseAdded.begin(); it != praiseAdded.end(); ++it)
        m_praiseAdded.insert(it.key(), it.value().toInt());
    const QJsonObject comments = kept.value(QStringLiteral("comments")).toObject();
    for (auto it = comments.begin(); it != comments.end(); ++it) {
        QList<Comment> list;
        for (const QJsonValue &item : it.value().toArray()) {
            Comment comment;
            comment.order = qint64(item[QStringLiteral("order")].toDouble());
            comment.record = item[QStringLiteral("record")].toObject();
            m_order = std::max(m_order, comment.order);
            list.append(comment);
        }
        m_comments.insert(it.key(), list);
    }
    if (kept.contains(QStringLiteral("messages"))) {
        // The conversations as they were left, the sample ones among them
        // (read, answered, with their times).
        m_messages.clear();
        for (const QJsonValue &item : kept.value(QStringLiteral("messages")).toArray()) {
            const QJsonObject o = item.toObject();
            Message m;
            m.id = o.value(QStringLiteral("id")).toString();
            m.from = o.value(QStringLiteral("from")).toString();
            m.to = o.value(QStringLiteral("to")).toString();
            m.text = o.value(QStringLiteral("text")).toString();
            m.ctime = qint64(o.value(QStringLiteral("ctime")).toDouble());
            m.state = o.value(QStringLiteral("state")).toInt(1);
            m.read = o.value(QStringLiteral("read")).toBool();
            m_messages.append(m);
        }
    }
    // The tab badges each user saw. An older server kept one list for
    // everybody: it stands for each of the file's users. The messages tab's
    // goes up again for all at each run, as the sample world's partners
    // write again.
    const QJsonValue seen = kept.value(QStringLiteral("seenBadges"));
    if (seen.isArray()) {
        QSet<int> everybody;
        for (const QJsonValue &index : seen.toArray())
            everybody.insert(index.toInt());
        for (const QJsonValue &entry : kept.value(QStringLiteral("users")).toArray()) {
            if (const QString uid = entry[QStringLiteral("uid")].toString(); !uid.isEmpty())
                m_seenBadges.insert(uid, everybody);
        }
    } else {
        const QJsonObject byUser = seen.toObject();
        for (auto it = byUser.begin(); it != byUser.end(); ++it) {
            QSet<int> indexes;
            for (const QJsonValue &index : it.value().toArray())
                indexes.insert(index.toInt());
            m_seenBadges.insert(it.key(), indexes);
        }
    }
    for (QSet<int> &indexes : m_seenBadges)
        indexes.remove(kMessagesTab);

    const QDir folder(uploads);
    for (const QString &name : folder.entryList(QDir::Files)) {
        if (!isUploadName(name))
            continue;
        QFile picture(folder.filePath(name));
        if (picture.open(QIODevice::ReadOnly))
            m_uploads.insert(QStringLiteral("/uploads/") + name, picture.readAll());
    }
}

QByteArray SampleService::keptAccounts() const
{
    QJsonArray users;
    for (const User &user : m_users) {
        QJsonObject kept{{QStringLiteral("uid"), user.uid},
                         {QStringLiteral("mobile"), user.mobile},
                         {QStringLiteral("username"), user.username},
                         {QStringLiteral("openid"), user.openid},
                         {QStringLiteral("profile"), user.profile}};
        // Never a password itself.
        if (!user.passwordHash.isEmpty())
            kept.insert(QStringLiteral("passwordHash"), user.passwordHash);
        users.append(kept);
    }
    QJsonObject tokens;
    for (auto it = m_tokens.cbegin(); it != m_tokens.cend(); ++it)
        tokens.insert(it.key(), it.value());
    QJsonObject follows;
    for (auto it = m_follows.cbegin(); it != m_follows.cend(); ++it) {
        if (!it.value().isEmpty())
            follows.insert(it.key(), sortedArray(it.value()));
    }
    QJsonObject favourites;
    for (auto it = m_favourites.cbegin(); it != m_favourites.cend(); ++it) {
        if (!it.value().isEmpty())
            favourites.insert(it.key(), entriesArray(it.value()));
    }
    QJsonObject history;
    for (auto it = m_history.cbegin(); it != m_history.cend(); ++it) {
        if (!it.value().isEmpty())
            history.insert(it.key(), entriesArray(it.value()));
    }
    QJsonObject blocks;
    for (auto it = m_blocks.cbegin(); it != m_blocks.cend(); ++it) {
        if (!it.value().isEmpty())
            blocks.insert(it.key(), sortedArray(it.value()));
    }
    QJsonObject praiseAdded;
    for (auto it = m_praiseAdded.cbegin(); it != m_praiseAdded.cend(); ++it)
        praiseAdded.insert(it.key(), it.value());
    QJsonObject comments;
    for (auto it = m_comments.cbegin(); it != m_comments.cend(); ++it) {
        QJsonArray list;
        for (const Comment &comment : it.value())
            list.append(QJsonObject{{QStringLiteral("order"), double(comment.order)},
                                    {QStringLiteral("record"), comment.record}});
        if (!list.isEmpty())
            comments.insert(it.key(), list);
    }
    QJsonArray messages;
    for (const Message &m : m_messages) {
        messages.append(QJsonObject{{QStringLiteral("id"), m.id},
                                    {QStringLiteral("from"), m.from},
                                    {QStringLiteral("to"), m.to},
                                    {QStringLiteral("text"), m.text},
                                    {QStringLiteral("ctime"), double(m.ctime)},
                                    {QStringLiteral("state"), m.state},
                                    {QStringLiteral("read"), m.read}});
    }
    // Users' only: a request without a session is nobody's to keep.
    QJsonObject seenBadges;
    for (auto it = m_seenBadges.cbegin(); it != m_seenBadges.cend(); ++it) {
        if (it.key().isEmpty() || it.value().isEmpty())
            continue;
        QList<int> badges = it.value().values();
        std::sort(badges.begin(), badges.end());
        QJsonArray indexes;
        for (int index : std::as_const(badges))
            indexes.append(index);
        seenBadges.insert(it.key(), indexes);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("users"), users},
                                     {QStringLiteral("tokens"), tokens},
                                     {QStringLiteral("follows"), follows},
                                     {QStringLiteral("favourites"), favourites},
                                     {QStringLiteral("history"), history},
                                     {QStringLiteral("blocks"), blocks},
                                     {QStringLiteral("praised"), sortedArray(m_praised)},
                                     {QStringLiteral("praiseAdded"), praiseAdded},
                                     {QStringLiteral("comments"), comments},
                                     {QStringLiteral("messages"), messages},
                                     {QStringLiteral("seenBadges"), seenBadges}})
        .toJson(QJsonDocument::Compact);
}

void SampleService::storeAccounts()
{
    if (m_accountsFile.isEmpty())
        return;
    const QByteArray bytes = keptAccounts();
    if (bytes == m_accountsStored)
        return;
    QDir().mkpath(QFileInfo(m_accountsFile).absolutePath());
    QSaveFile out(m_accountsFile);
    // Passwords and sessions: the owner's only, from the first byte.
    if (out.open(QIODevice::WriteOnly)
        && out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) && out.write(bytes) == bytes.size()
        && out.commit())
        m_accountsStored = bytes;
    else
        qWarning("devserver: cannot keep the accounts in %s", qPrintable(m_accountsFile));
}

void SampleService::storeUpload(const QString &path, const QByteArray &data)
{
    if (m_accountsFile.isEmpty())
        return;
    const QString name = path.section(QLatin1Char('/'), -1);
    const QString folder = uploadsFolderOf(m_accountsFile);
    QSaveFile out(folder + QLatin1Char('/') + name);
    if (!isUploadName(name) || !QDir().mkpath(folder)
        || !QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)
        || !out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit())
        qWarning("devserver: cannot keep the upload %s in %s", qPrintable(name), qPrintable(folder));
}

} // namespace qh::dev
