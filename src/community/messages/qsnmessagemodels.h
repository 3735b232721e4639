#pragma once

#include "core/trkmodel.h"

#include <QList>
#include <QSharedPointer>
#include <QUrl>

#include <optional>

// Records and models of the private messages: the conversation list, the
// messages of one conversation and the block list. Each record is mapped
// from one reply dictionary by key.

// One conversation of the "msgList" reply.
class QSMessagerListResult : public TRKModel
{
    Q_OBJECT
    Q_PROPERTY(QUrl avatar READ avatar WRITE setAvatar)
    Q_PROPERTY(qint64 ctime READ ctime WRITE setCtime)
    Q_PROPERTY(qint64 isnew READ isnew WRITE setIsnew)
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(QString touid READ touid WRITE setTouid)
    Q_PROPERTY(QString username READ username WRITE setUsername)
public:
    using TRKModel::TRKModel;

    [[nodiscard]] QUrl avatar() const { return m_avatar; }
    void setAvatar(const QUrl &v) { m_avatar = v; }
    [[nodiscard]] qint64 ctime() const { return m_ctime; }
    void setCtime(qint64 v) { m_ctime = v; }
    [[nodiscard]] qint64 isnew() const { return m_isnew; }
    void setIsnew(qint64 v) { m_isnew = v; }
    [[nodiscard]] QString text() const { return m_text; }
    void setText(const QString &v) { m_text = v; }
    [[nodiscard]] QString touid() const { return m_touid; }
    void setTouid(const QString &v) { m_touid = v; }
    [[nodiscard]] QString username() const { return m_username; }
    void setUsername(const QString &v) { m_username = v; }

private:
    QUrl m_avatar;
    qint64 m_ctime = 0;
    qint64 m_isnew = 0;
    QString m_text;
    QString m_touid;
    QString m_username;
};
using QSMessagerListResultPtr = QSharedPointer<QSMessagerListResult>;

// The conversations loaded so far, in the order the service gave them.
class QSMessagerListModel : public TRKModel
{
    Q_OBJECT
public:
    using TRKModel::TRKModel;

    [[nodiscard]] QList<QSMessagerListResultPtr> &datas() { return m_datas; }
    [[nodiscard]] const QList<QSMessagerListResultPtr> &datas() const { return m_datas; }
    // Appends one record per dictionary of `list`, in order.
    void setResult(const QVariant &list);

private:
    QList<QSMessagerListResultPtr> m_datas;
};

// One message of a conversation ("chatList" → "data" → "msglist").
class QSNMyMessageResult : public TRKModel
{
    Q_OBJECT
    Q_PROPERTY(QUrl avatar READ avatar WRITE setAvatar)
    Q_PROPERTY(double ctime READ ctime WRITE setCtime)
    Q_PROPERTY(QString id READ id WRITE setId)
    Q_PROPERTY(qint64 msgfrom READ msgfrom WRITE setMsgfrom)
    Q_PROPERTY(QString msgtype READ msgtype WRITE setMsgtype)
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(QString uid READ uid WRITE setUid)
    Q_PROPERTY(qint64 hisblock READ hisblock WRITE setHisblock)
    Q_PROPERTY(qint64 myblock READ myblock WRITE setMyblock)
    Q_PROPERTY(qint64 state READ state WRITE setState)
public:
    using TRKModel::TRKModel;

    [[nodiscard]] QUrl avatar() const { return m_avatar; }
    void setAvatar(const QUrl &v) { m_avatar = v; }
    [[nodiscard]] double ctime() const { return m_ctime; }
    void setCtime(double v) { m_ctime = v; }
    [[nodiscard]] QString id() const { return m_id; }
    void setId(const QString &v) { m_id = v; }
    [[nodiscard]] qint64 msgfrom() const { return m_msgfrom; }
    void setMsgfrom(qint64 v) { m_msgfrom = v; }
    [[nodiscard]] QString msgtype() const { return m_msgtype; }
    void setMsgtype(const QString &v) { m_msgtype = v; }
    [[nodiscard]] QString text() const { return m_text; }
    void setText(const QString &v) { m_text = v; }
    [[nodiscard]] QString uid() const { return m_uid; }
    void setUid(const QString &v) { m_uid = v; }
    [[nodiscard]] qint64 hisblock() const { return m_hisblock; }
    void setHisblock(qint64 v) { m_hisblock = v; }
    [[nodiscard]] qint64 myblock() const { return m_myblock; }
    void setMyblock(qint64 v) { m_myblock = v; }
    [[nodiscard]] qint64 state() const { return m_state; }
    void setState(qint64 v) { m_state = v; }

private:
    QUrl m_avatar;
    double m_ctime = 0;
    QString m_id;
    qint64 m_msgfrom = 0;
    QString m_msgtype;
    QString m_text;
    QString m_uid;
    qint64 m_hisblock = 0;
    qint64 m_myblock = 0;
    qint64 m_state = 0;
};
using QSNMyMessageResultPtr = QSharedPointer<QSNMyMessageResult>;

// The messages of one conversation, oldest first, and the two block states
// the last reply reported.
class QSNMyMessageModel : public TRKModel
{
    Q_OBJECT
public:
    using TRKModel::TRKModel;

    [[nodiscard]] QList<QSNMyMessageResultPtr> &datas() { return m_datas; }
    [[nodiscard]] const QList<QSNMyMessageResultPtr> &datas() const { return m_datas; }
    [[nodiscard]] qint64 myblock() const { return m_myblock; }
    void setMyblock(qint64 v) { m_myblock = v; }
    [[nodiscard]] qint64 hisblock() const { return m_hisblock; }
    void setHisblock(qint64 v) { m_hisblock = v; }

    // Takes the block states of `reply` and puts its messages above the
    // ones already held (a page of older messages). True when the reply
    // held no messages.
    bool setMessageResults(const QVariant &reply);
    // Whether the newest page `reply` ("chatList", page 1) holds a message
    // of the user's with `text` that is not one of `shownIds` (an earlier
    // message of the same words); nothing when the reply is no page.
    [[nodiscard]] static std::optional<bool> holdsSent(const QVariant &reply, const QString &text,
                                                       const QStringList &shownIds);

private:
    QList<QSNMyMessageResultPtr> m_datas;
    qint64 m_myblock = 0;
    qint64 m_hisblock = 0;
};

// One blocked user of the "blocklist" reply.
class QSNShieldindListResult : public TRKModel
{
    Q_OBJECT
    Q_PROPERTY(QUrl avatar READ avatar WRITE setAvatar)
    Q_PROPERTY(QString touid READ touid WRITE setTouid)
    Q_PROPERTY(QString username READ username WRITE setUsername)
public:
    using TRKModel::TRKModel;

    [[nodiscard]] QUrl avatar() const { return m_avatar; }
    void setAvatar(const QUrl &v) { m_avatar = v; }
    [[nodiscard]] QString touid() const { return m_touid; }
    void setTouid(const QString &v) { m_touid = v; }
    [[nodiscard]] QString username() const { return m_username; }
    void setUsername(const QString &v) { m_username = v; }

private:
    QUrl m_avatar;
    QString m_touid;
    QString m_username;
};
using QSNShieldindListResultPtr = QSharedPointer<QSNShieldindListResult>;

class QSNShieldindListModel : public TRKModel
{
    Q_OBJECT
public:
    using TRKModel::TRKModel;

    [[nodiscard]] QList<QSNShieldindListResultPtr> &datas() { return m_datas; }
    [[nodiscard]] const QList<QSNShieldindListResultPtr> &datas() const { return m_datas; }
    // Appends one record per dictionary of the reply's "data", in order.
    void setResults(const QVariant &reply);

private:
    QList<QSNShieldindListResultPtr> m_datas;
};
