#include "qsnupdatedatas.h"

#include <QMetaMethod>

namespace {

bool hasInvokable(QObject *object, const char *signature)
{
    return object && object->metaObject()->indexOfMethod(signature) >= 0;
}

} // namespace

QSNUpdateDatas *QSNUpdateDatas::updateManager()
{
    static QSNUpdateDatas *manager = new QSNUpdateDatas;
    return manager;
}

QSNUpdateDatas::QSNUpdateDatas() = default;

bool QSNUpdateDatas::__isUpdateDataWithClassName(const QString &className)
{
    const auto it = m_updateViewControllerList.find(className);
    if (it == m_updateViewControllerList.end()) {
        // Starts at 0, not at the current generation: a class first seen
        // after a change refreshes on its next appearance.
        m_updateViewControllerList.insert(className, 0);
        return false;
    }
    if (*it < m_updateDataCount) {
        *it = m_updateDataCount;
        return true;
    }
    return false;
}

void QSNUpdateDatas::updateData(QObject *currentViewController)
{
    if (!currentViewController)
        return;
    const QString className = QString::fromLatin1(currentViewController->metaObject()->className());
    if (__isUpdateDataWithClassName(className) && hasInvokable(currentViewController, "__updateData()"))
        QMetaObject::invokeMethod(currentViewController, "__updateData", Qt::DirectConnection);
}

void QSNUpdateDatas::goToLogin(QObject *currentViewController)
{
    if (!m_isGoToLogin || !hasInvokable(currentViewController, "__goToLogin()"))
        return;
    // Cleared first: the hook may present a page that appears (and asks
    // again) before this call returns.
    m_isGoToLogin = false;
    QMetaObject::invokeMethod(currentViewController, "__goToLogin", Qt::DirectConnection);
}

void QSNUpdateDatas::reset()
{
    m_updateDataCount = 0;
    m_isGoToLogin = false;
    m_uid.clear();
    m_showOauth = 0;
    m_isUpdateDatas = false;
    m_updateDict.clear();
    m_updateViewControllerList.clear();
}
