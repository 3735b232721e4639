#pragma once

#include "trkmodel.h"

#include <QHash>

// The refresh coordinator's shared state: the refresh generation that
// data-changing requests raise, the per-page-class record of the generation
// each class last refreshed at, the one-shot go-to-login flag and the values
// other code leaves here. Main thread only; nothing is stored on disk.
//
// Finding the top-most page is the shell's: it calls updateData(page) and
// goToLogin(page) with the page it found.
class QSNUpdateDatas : public TRKModel
{
    Q_OBJECT
    Q_PROPERTY(qint64 updateDataCount READ updateDataCount WRITE setUpdateDataCount)
    Q_PROPERTY(bool isGoToLogin READ isGoToLogin WRITE setIsGoToLogin)
    Q_PROPERTY(QString uid READ uid WRITE setUid)
    Q_PROPERTY(qint64 showOauth READ showOauth WRITE setShowOauth)
    Q_PROPERTY(bool isUpdateDatas READ isUpdateDatas WRITE setIsUpdateDatas)
    Q_PROPERTY(TRKMutableDictionary updateDict READ updateDict WRITE setUpdateDict)
public:
    static QSNUpdateDatas *updateManager();

    [[nodiscard]] qint64 updateDataCount() const { return m_updateDataCount; }
    void setUpdateDataCount(qint64 count) { m_updateDataCount = count; }
    [[nodiscard]] bool isGoToLogin() const { return m_isGoToLogin; }
    void setIsGoToLogin(bool on) { m_isGoToLogin = on; }
    [[nodiscard]] QString uid() const { return m_uid; }
    void setUid(const QString &uid) { m_uid = uid; }
    [[nodiscard]] qint64 showOauth() const { return m_showOauth; }
    void setShowOauth(qint64 value) { m_showOauth = value; }
    [[nodiscard]] bool isUpdateDatas() const { return m_isUpdateDatas; }
    void setIsUpdateDatas(bool on) { m_isUpdateDatas = on; }
    [[nodiscard]] TRKMutableDictionary updateDict() const { return m_updateDict; }
    void setUpdateDict(const TRKMutableDictionary &dict) { m_updateDict = dict; }

    // The record check: a class seen for the first time is recorded at 0
    // and answers false; a class behind the current generation is moved up
    // to it and answers true; otherwise false.
    bool __isUpdateDataWithClassName(const QString &className);

    // The refresh rule for the top-most page `currentViewController` (found
    // by the caller): the record of its class is checked and updated, and
    // when it must refresh and has the reload hook (QSNUpdateDataPage), that
    // runs.
    void updateData(QObject *currentViewController);
    // Reloads `page` at once through its hook, outside the refresh rule (a
    // page that asked with a session the service no longer knows, once the
    // user logged in again): its class is recorded at the current
    // generation, so that its appearance after the login does not ask the
    // same again. Answers whether the page has the hook.
    bool reloadNow(QObject *page);
    // Delivers the one-shot login request to `currentViewController` when
    // the flag is set and the page has the hook (QSNGoToLoginPage); the flag
    // stays set for a later page otherwise.
    void goToLogin(QObject *currentViewController);

    // The per-class record (class name -> generation), for the shell and
    // for tests.
    [[nodiscard]] const QHash<QString, qint64> &updateViewControllerList() const { return m_updateViewControllerList; }

    // Back to the launch state (tests).
    void reset();

    QSNUpdateDatas();

private:
    qint64 m_updateDataCount = 0;
    bool m_isGoToLogin = false;
    QString m_uid;
    qint64 m_showOauth = 0;
    bool m_isUpdateDatas = false;
    TRKMutableDictionary m_updateDict;
    QHash<QString, qint64> m_updateViewControllerList;
};
