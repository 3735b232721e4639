#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

// The read marks: the documents the user opened from a list, kept in the
// user defaults under "QSNTitleColorKey" as {docid: docid}, across logins
// and restarts. Lists draw the titles of marked documents grey.
class QSNUserDocid : public QObject
{
    Q_OBJECT
public:
    static const QString kTitleColorKey; // "QSNTitleColorKey"

    static QSNUserDocid *userDocidManager();

    // Marks `docid` as read; an empty id marks nothing.
    void saveUserDocid(const QString &docid);
    // `docid` itself when it is marked, a null text otherwise.
    [[nodiscard]] QString loadUserDocid(const QString &docid);

    QVariantMap &userDic() { return m_userDic; }
    [[nodiscard]] const QVariantMap &loadDic() const { return m_loadDic; }

    QSNUserDocid();

private:
    QVariantMap m_userDic;
    QVariantMap m_loadDic;
};

// Reader of the device identifier: the account attribute of the keychain
// item "TRKKeychainKey".
class TRKUDID : public QObject
{
    Q_OBJECT
public:
    static const QString kKeychainKey; // "TRKKeychainKey"

    static TRKUDID *UDIDManager();

    // The identifier, or an empty text (never null) when there is none.
    [[nodiscard]] QString UDID() const;
    void setUDID(const QString &udid);

    TRKUDID();

private:
    void _initUDID();
    QString m_service;
};
