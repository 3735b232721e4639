/*
 * Two process-wide singletons. One stores opened document ids as a map in the user defaults and
 * answers whether a given id is stored. The other reads and writes the account attribute of one
 * keychain item.
 */
#include "qsnuserdocid.h"

#include "platform/base/keychain.h"
#include "platform/base/userdefaults.h"

const QString QSNUserDocid::kTitleColorKey = QStringLiteral("QSNTitleColorKey");
const QString TRKUDID::kKeychainKey = QStringLiteral("TRKKeychainKey");

QSNUserDocid *QSNUserDocid::userDocidManager()
{
    // The object is created once and never deleted, so the pointer stays valid for the whole
    // process.
    static QSNUserDocid *store = new QSNUserDocid;
    return store;
}

QSNUserDocid::QSNUserDocid() = default;

void QSNUserDocid::saveUserDocid(const QString &docid)
{
    if (docid.isEmpty())
        return;
    auto *defaults = qh::UserDefaults::standard();
    m_userDic.insert(docid, docid);
    const QVariant stored = defaults->value(kTitleColorKey);
    // Marks already in the defaults are merged into m_userDic before it is written back, so
    // earlier marks survive; a stored value of any other type is replaced by the map.
    if (stored.metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap marks = stored.toMap();
        for (auto it = marks.begin(); it != marks.end(); ++it)
            m_userDic.insert(it.key(), it.value());
    }
    defaults->setValue(kTitleColorKey, m_userDic);
    defaults->synchronize();
}

QString QSNUserDocid::loadUserDocid(const QString &docid)
{
    const QVariant stored = qh::UserDefaults::standard()->value(kTitleColorKey);
    // The map is re-read on each call, so a mark saved since the last call is seen; a missing or
    // non-map value gives an empty map and thus a null text.
    m_loadDic = stored.metaType().id() == QMetaType::QVariantMap ? stored.toMap() : QVariantMap();
    const auto it = m_loadDic.constFind(docid);
    if (it == m_loadDic.constEnd())
        return {};
    return it->toString();
}

TRKUDID *TRKUDID::UDIDManager()
{
    static TRKUDID *reader = new TRKUDID;
    return reader;
}

TRKUDID::TRKUDID()
{
    _initUDID();
}

void TRKUDID::_initUDID()
{
    m_service = kKeychainKey;
}

QString TRKUDID::UDID() const
{
    const auto item = qh::Keychain::store()->item(m_service);
    if (!item)
        return QStringLiteral("");
    const QString account = item->value(QStringLiteral("account")).toString();
    return account.isNull() ? QStringLiteral("") : account;
}

void TRKUDID::setUDID(const QString &udid)
{
    auto *store = qh::Keychain::store();
    QVariantMap attributes = store->item(m_service).value_or(QVariantMap());
    attributes.insert(QStringLiteral("account"), udid);
    store->setItem(m_service, attributes);
}
