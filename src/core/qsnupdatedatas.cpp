#include "qsnupdatedatas.h"

#include "qsnpagehooks.h"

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
    if (!__isUpdateDataWithClassName(className))
        return;
    if (auto *page = qobject_cast<QSNUpdateDataPage *>(currentViewController))
        page->__updateData();
}

bool QSNUpdateDatas::reloadNow(QObject *page)
{
    auto *hook = qobject_cast<QSNUpdateDataPage *>(page);
    if (!hook)
        return false;
    m_updateViewControllerList.insert(QString::fromLatin1(page->metaObject()->className()), m_updateDataCount);
    hook->__updateData();
    return true;
}

void QSNUpdateDatas::goToLogin(QObject *currentViewController)
{
    auto *page = qobject_cast<QSNGoToLoginPage *>(currentViewController);
    if (!m_isGoToLogin || !page)
        return;
    // Cleared first: the hook may present a page that appears (and asks
    // again) before this call returns.
    m_isGoToLogin = false;
    page->__goToLogin();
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
