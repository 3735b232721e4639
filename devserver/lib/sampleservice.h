#pragma once

#include "devserver.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace qh {
class HeldLock;
}

namespace qh::dev {

struct Reply {
    int status = 200;
    QByteArray contentType = "application/json; charset=utf-8";
    QByteArray body;
    // Further response headers (byte ranges of the sample videos).
    QList<QPair<QByteArray, QByteArray>> headers;
};

// Which reply envelope a path speaks.
enum class Envelope {
    Content, // {"errcode","errmsg","data"}: friends.php, msg.php, app.php
    Account, // {"code","message","data"}: /api/...
    Plain,   // static pages, pictures, anything else
};

Envelope envelopeOf(const QString &path);

// "errcode" of a content reply that asks the client to log in first.
inline constexpr int kNeedLogin = 1010;

// The tab whose badge leads to the private messages ("我的": its "信").
inline constexpr int kMessagesTab = 3;

// The services' behaviour: replies from the sample data folder plus, in
// memory, the state the client changes (sessions, follows, favourites,
// comments and likes, reading history, messages, blocks, tab badges).
// Not thread-safe; the owner locks.
class SampleService
{
public:
    explicit SampleService(QString dataDir);
    ~SampleService();

    void setBaseUrl(const QString &base); // "http://127.0.0.1:PORT" (no slash)
    // Live broadcasts: where "LVB&a=create" tells the app to push
    // ("rtmp://127.0.0.1:PORT/live"; the stream key is appended).
    void setRtmpBase(const QString &base) { m_rtmpBase = base; }
    [[nodiscard]] QString rtmpBase() const { return m_rtmpBase; }
    void reset();
    // See DevServer::keepAccountsIn().
    bool keepAccountsIn(const QString &file, QString *why = nullptr);

    Reply handle(const RecordedRequest &request);
    // What a user follows, favours and blocks now, for checks that compare
    // it with what the app shows: {"uid", "follows", "favourites",
    // "blocks"}, each list sorted; null for no such user. `who` is a uid, a
    // mobile number, a user name or a session token.
    [[nodiscard]] QJsonValue userState(const QString &who) const;

    static Reply failure(Envelope envelope, int code, const QString &message);
    static Reply content(const QJsonValue &data, const QString &errmsg = QStringLiteral("成功"),
                         int errcode = 0);
    static Reply account(const QJsonValue &data, const QString &message, int code = 0);

private:
    Reply answer(const RecordedRequest &request);
    // What a run keeps for the next (sampleservice_kept.cpp).
    void restoreKept(const QJsonObject &kept, const QString &uploads);
    [[nodiscard]] QByteArray keptAccounts() const;
    void storeAccounts();
    void storeUpload(const QString &path, const QByteArray &data);
    QString m_accountsFile;
    QByteArray m_accountsStored; // what the file holds
    std::unique_ptr<HeldLock> m_keepLock; // the file's one writer

    struct User {
        QString uid;
        QString mobile;
        QString username;
        // The sample world's own password, as its data gives it, until the
        // user changes it; never written to the accounts file.
        QString samplePassword;
        // Any other password (made with sign-up or changed): its salted
        // hash, see passwordhash.h.
        QString passwordHash;
        QString openid; // partner logins
        QJsonObject profile;
        [[nodiscard]] bool hasPassword() const { return !samplePassword.isEmpty() || !passwordHash.isEmpty(); }
        [[nodiscard]] bool passwordIs(const QString &given) const;
        void setPassword(const QString &password);
    };
    struct Comment {
        QJsonObject record; // as the comment list sends it
        qint64 order = 0;   // larger is newer
    };
    struct Message {
        QString id;
        QString from;
        QString to;
        QString text;
        qint64 ctime = 0;
        int state = 1; // 0: not delivered (blocked)
        bool read = false;
    };
    using Handler = std::function<Reply(const RecordedRequest &)>;

    void registerHandlers();

    // Circles and author spaces with the circle-only authors
    // (sampleservice_circles.cpp).
    void registerCirclesHandlers();
    void loadCircleWorld();
    [[nodiscard]] const QJsonObject *circleAuthor(const QString &uid) const;
    Reply circleGroup(const RecordedRequest &request);
    Reply circleSpace(const RecordedRequest &request);
    QList<QJsonObject> m_circleAuthors;
    QList<QJsonObject> m_circleDocs;
    bool m_circleWorldLoaded = false;
    // Discovery and topics (sampleservice_feed.cpp).
    void registerFeedHandlers();
    Reply topicDetail(const RecordedRequest &request);
    // Live broadcasts and the sample videos (sampleservice_live.cpp).
    struct LiveChannel {
        QJsonObject record; // a row of "LVB&a=live"
        QString owner;      // uid of the broadcaster
    };
    void registerLiveHandlers();
    void resetLive();
    Reply liveList(const RecordedRequest &request);
    Reply liveCreate(const RecordedRequest &request);
    Reply liveStop(const RecordedRequest &request);
    Reply liveWatchPage(const RecordedRequest &request);
    Reply sampleVideo(const QString &name, const RecordedRequest &request) const;
    QList<LiveChannel> m_liveChannels; // created during the run, newest first
    QString m_rtmpBase = QStringLiteral("rtmp://127.0.0.1:1935/live");
    int m_liveSerial = 9000;
    void loadWorld();

    // --- Scanning, wallet and payments (sampleservice_pay.cpp) ------------
public:
    // The throw-away private key (PEM) made for this run, signing the app's
    // Alipay orders; its public half verifies them at the notify route.
    [[nodiscard]] QString payPrivateKeyFile() const;
    // `ini` with keys/alipayPrivateKeyFile naming that key.
    [[nodiscard]] QString withPaySettings(const QString &ini) const;

private:
    struct PayState;
    void registerPayHandlers();
    void resetPay();
    Reply qrScan(const RecordedRequest &request);
    Reply qrDoLogin(const RecordedRequest &request);
    Reply walletIndex(const RecordedRequest &request);
    Reply walletHome(const RecordedRequest &request);
    Reply partnerPayPage(const RecordedRequest &request);
    Reply alipayNotify(const RecordedRequest &request);
    std::shared_ptr<PayState> m_pay;
    // ----------------------------------------------------------------------

    [[nodiscard]] QByteArray readData(const QString &relative) const;
    [[nodiscard]] QJsonValue readJson(const QString &relative) const;
    [[nodiscard]] QString fillBase(QString text) const;
    // An address of this server as the sample files write it ("{{base}}/..."),
    // to be kept from one run (and port) to the next.
    [[nodiscard]] QString baseless(const QString &url) const;
    [[nodiscard]] QJsonValue fillBase(const QJsonValue &value) const;
    [[nodiscard]] Reply fromDataFile(const RecordedRequest &request, const QString &relative, Envelope envelope);
    [[nodiscard]] Reply staticFile(const QString &urlPath) const;
    static QJsonObject emptiedLists(const QJsonObject &data);

    static QString param(const RecordedRequest &request, const QString &key);
    static int pageOf(const RecordedRequest &request);
    static QJsonArray pageSlice(const QJsonArray &all, int page, int pageSize = 10);
    User *userFor(const RecordedRequest &request);
    const User *findUser(const QString &uid) const;
    QString issueToken(const QString &uid);
    QJsonObject loginPayload(const User &user, const QString &token) const;
    // Name and avatar of any person the sample world knows (user or author).
    QJsonObject person(const QString &uid) const;
    QJsonObject document(const QString &docid) const; // empty when unknown

    // Marks rows with what this user follows and favours and counts the
    // comments written during the run; returns whether anything changed.
    bool overlayState(QJsonValue &value, const User *user) const;

    // Handlers that keep state.
    Reply login(const RecordedRequest &request);
    Reply smsCode(const RecordedRequest &request);
    Reply checkSmsCode(const RecordedRequest &request);
    Reply registerUser(const RecordedRequest &request);
    Reply resetPassword(const RecordedRequest &request);
    Reply modifyUser(const RecordedRequest &request);
    Reply bindMobile(const RecordedRequest &request);
    // The SMS session of `token` for `mobile` with the right code, or nullptr.
    struct SmsSession;
    SmsSession *smsSession(const QString &token, const QString &mobile);
    Reply appInit(const RecordedRequest &request);
    Reply cancelTabBadge(const RecordedRequest &request);
    Reply docInfo(const RecordedRequest &request);
    // The page an article's "url" opens, written from the sample world.
    [[nodiscard]] Reply articlePage(const RecordedRequest &request) const;
    Reply viewLog(const RecordedRequest &request);
    Reply subscriptions(const RecordedRequest &request);
    Reply searchDocs(const RecordedRequest &request);
    Reply searchAuthors(const RecordedRequest &request);
    Reply circleAuthors(const RecordedRequest &request);
    Reply recommendedAuthors(const RecordedRequest &request);
    Reply authorSpace(const RecordedRequest &request);
    [[nodiscard]] QJsonObject authorRow(const QJsonObject &author) const;
    Reply follow(const RecordedRequest &request, bool on);
    Reply favour(const RecordedRequest &request, bool on, Envelope envelope);
    Reply favourites(const RecordedRequest &request);
    Reply commentPost(const RecordedRequest &request);
    Reply commentPraise(const RecordedRequest &request);
    Reply commentLatest(const RecordedRequest &request);
    Reply chatSend(const RecordedRequest &request);
    Reply chatMessages(const RecordedRequest &request);
    Reply chatConversations(const RecordedRequest &request);
    Reply block(const RecordedRequest &request);
    Reply blockList(const RecordedRequest &request);
    // Private messages: sample conversations and blocks (sampleservice_chat.cpp).
    void loadChatWorld();

    // The "我的" tab, settings and feedback (sampleservice_usercentre.cpp).
    void registerUserCentreHandlers();
    void resetUserCentre();
    Reply myMenu(const RecordedRequest &request);
    Reply pushRegistration(const RecordedRequest &request, bool on);
    Reply feedbackReceive(const RecordedRequest &request);
    QHash<QString, bool> m_pushDevices; // device token -> push on
    QJsonArray m_feedback;              // received feedback, oldest first

    QString m_dataDir;
    QString m_base;
    QHash<QString, Handler> m_handlers; // by route

    // The sample world, read at start and at every reset.
    QList<User> m_users;
    QList<QJsonObject> m_authors;
    QList<QJsonObject> m_docs;
    QJsonArray m_seedComments; // shown under every article

    QHash<QString, QString> m_tokens; // token -> uid
    struct SmsSession {
        QString mobile;
        bool verified = false;
    };
    QHash<QString, SmsSession> m_smsTokens;           // SMS token -> session
    QHash<QString, QByteArray> m_uploads;             // "/uploads/..." -> picture
    quint64 m_serial = 0;

    // Per user (uid).
    QHash<QString, QSet<QString>> m_follows;        // followed author uids
    QHash<QString, QList<QPair<QString, qint64>>> m_favourites; // docid, time; newest last
    QHash<QString, QList<QPair<QString, qint64>>> m_history;    // docid, time; newest last
    QHash<QString, QSet<QString>> m_blocks;         // uids this user blocked
    QSet<QString> m_praised;                        // "uid/commentId"
    // Per document, comments written during the run.
    QHash<QString, QList<Comment>> m_comments;
    QHash<QString, int> m_praiseAdded; // comment id -> likes added during the run
    QList<Message> m_messages;         // in order of sending
    // Tab badges each user has seen (by uid; "" for requests without a
    // session). The messages tab's ("信") is raised again by every message
    // delivered to the user and at every run's start.
    QHash<QString, QSet<int>> m_seenBadges;
    qint64 m_order = 0;
};

} // namespace qh::dev
