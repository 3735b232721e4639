/*
 * Declares the data behind the comment list: a result type holding one comment's fields, and a
 * list model that owns those results as shared pointers in the order they arrived. The fields are
 * Qt properties with setters, so the meta-object system can reach each one by name. The model's
 * own methods only append. Clearing goes through the mutable datas() reference, which the view
 * controller uses when a first page lands again.
 */
#pragma once

#include "core/trkmodel.h"

#include <QList>
#include <QSharedPointer>
#include <QUrl>

// One comment of the "Comment&a=latest" reply, mapped by key.
class QSNCommentListResult : public TRKModel
{
    Q_OBJECT
    Q_PROPERTY(QUrl avatar READ avatar WRITE setAvatar)
    Q_PROPERTY(QString comment READ comment WRITE setComment)
    Q_PROPERTY(QString ctime READ ctime WRITE setCtime)
    Q_PROPERTY(QString docid READ docid WRITE setDocid)
    Q_PROPERTY(QString id READ id WRITE setId)
    Q_PROPERTY(QString praise_num READ praise_num WRITE setPraise_num)
    Q_PROPERTY(QString status READ status WRITE setStatus)
    Q_PROPERTY(QString uid READ uid WRITE setUid)
    Q_PROPERTY(QString username READ username WRITE setUsername)
public:
    using TRKModel::TRKModel;

    [[nodiscard]] QUrl avatar() const { return m_avatar; }
    void setAvatar(const QUrl &v) { m_avatar = v; }
    [[nodiscard]] QString comment() const { return m_comment; }
    void setComment(const QString &v) { m_comment = v; }
    [[nodiscard]] QString ctime() const { return m_ctime; }
    void setCtime(const QString &v) { m_ctime = v; }
    [[nodiscard]] QString docid() const { return m_docid; }
    void setDocid(const QString &v) { m_docid = v; }
    [[nodiscard]] QString id() const { return m_id; }
    void setId(const QString &v) { m_id = v; }
    [[nodiscard]] QString praise_num() const { return m_praise_num; }
    void setPraise_num(const QString &v) { m_praise_num = v; }
    [[nodiscard]] QString status() const { return m_status; }
    void setStatus(const QString &v) { m_status = v; }
    [[nodiscard]] QString uid() const { return m_uid; }
    void setUid(const QString &v) { m_uid = v; }
    [[nodiscard]] QString username() const { return m_username; }
    void setUsername(const QString &v) { m_username = v; }

private:
    // The only field not kept as text; the rest, counts and times included, stay the reply's
    // strings unparsed.
    QUrl m_avatar;
    QString m_comment;
    QString m_ctime;
    QString m_docid;
    QString m_id;
    // A count held as a string; nothing here checks that it is numeric.
    QString m_praise_num;
    QString m_status;
    QString m_uid;
    QString m_username;
};

// The comments loaded so far, in the order the service gave them.
class QSNCommentListModel : public TRKModel
{
    Q_OBJECT
public:
    using TRKModel::TRKModel;

    // Mutable so callers can clear the list in place; the controller empties it through this
    // reference on a refreshed first page.
    [[nodiscard]] QList<QSharedPointer<QSNCommentListResult>> &datas() { return m_datas; }
    [[nodiscard]] const QList<QSharedPointer<QSNCommentListResult>> &datas() const { return m_datas; }
    // Appends one comment per dictionary of `list`; anything that is not a
    // list adds nothing.
    void addCommentResult(const QVariant &list);

private:
    // Row i of the table is entry i here; readers use value(), so an index past the end yields a
    // null pointer.
    QList<QSharedPointer<QSNCommentListResult>> m_datas;
};
