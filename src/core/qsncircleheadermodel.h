#pragma once

#include "trkmodel.h"

#include <QList>
#include <QSharedPointer>
#include <QStringList>

// One circle category of the "Zone&a=index" reply.
class QSNCircleHeaderResult : public TRKModel
{
    Q_OBJECT
    Q_PROPERTY(QString cateid READ cateid WRITE setCateid)
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString remark READ remark WRITE setRemark)
    Q_PROPERTY(QString status READ status WRITE setStatus)
    Q_PROPERTY(QString usernum READ usernum WRITE setUsernum)
    // The model keeps its own list here: the mapping leaves it alone.
    Q_PROPERTY(TRKMutableArray users READ users WRITE setUsers)
public:
    using TRKModel::TRKModel;

    [[nodiscard]] QString cateid() const { return m_cateid; }
    void setCateid(const QString &v) { m_cateid = v; }
    [[nodiscard]] QString name() const { return m_name; }
    void setName(const QString &v) { m_name = v; }
    [[nodiscard]] QString remark() const { return m_remark; }
    void setRemark(const QString &v) { m_remark = v; }
    [[nodiscard]] QString status() const { return m_status; }
    void setStatus(const QString &v) { m_status = v; }
    [[nodiscard]] QString usernum() const { return m_usernum; }
    void setUsernum(const QString &v) { m_usernum = v; }
    [[nodiscard]] TRKMutableArray users() const { return m_users; }
    void setUsers(const TRKMutableArray &v) { m_users = v; }

private:
    QString m_cateid;
    QString m_name;
    QString m_remark;
    QString m_status;
    QString m_usernum;
    TRKMutableArray m_users;
};

// The one list of circle categories: names in `titles`, records in
// `datas`, entry i of both for column i of the circles page. Refreshed after
// every session store and by each new circles page.
class QSNCircleHeaderModel : public TRKModel
{
    Q_OBJECT
public:
    using Completion = std::function<void(const QVariant &)>;

    static const QString kCircleKey; // "QSN_CIRCLE_KEY"

    static QSNCircleHeaderModel *headTitlesManager();

    // Empties the lists, asks "Zone&a=index" with the session token, keeps
    // the reply under "QSN_CIRCLE_KEY", rebuilds the lists and calls
    // `success` with nothing. A failed request or a reply without "data"
    // leaves the lists empty and does not call `success`.
    void GetTitlesWithSuccess(Completion success);

    [[nodiscard]] const QStringList &titles() const { return m_titles; }
    [[nodiscard]] const QList<QSharedPointer<QSNCircleHeaderResult>> &datas() const { return m_datas; }
    void setTitles(const QStringList &titles) { m_titles = titles; }
    void setDatas(const QList<QSharedPointer<QSNCircleHeaderResult>> &datas) { m_datas = datas; }

    // Fills the lists from a parsed reply; false when it holds no "data".
    bool __jsonDatasWithDatas(const QVariant &reply, const Completion &success);
    void addResult(const QVariantMap &dictionary);

    QSNCircleHeaderModel();

Q_SIGNALS:
    // The lists were rebuilt from a reply.
    void titlesLoaded();

private:
    void __GetTitlesRequestNetworkingWithSuccess(Completion success);

    QStringList m_titles;
    QList<QSharedPointer<QSNCircleHeaderResult>> m_datas;
    quint64 m_requestSerial = 0;
    quint64 m_appliedSerial = 0;
};
