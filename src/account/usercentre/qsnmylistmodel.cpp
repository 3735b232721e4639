/*
 * Holds the user-centre menu: fixed section texts and icon names that depend on login and the live
 * permission, plus rows parsed from a remote reply. One shared instance comes from shareManager.
 * addResults fills m_datas, and the view controller reads it back through datas.
 */
#include "qsnmylistmodel.h"

#include "core/appuserinformation.h"
#include "core/qsnreplyenvelope.h"
#include "shell/qsnappinitdata.h"

QUrl QSMyListResult::iconForScreen(const QSizeF &size) const
{
    // Only an exact 320 x 480 screen uses the plain icon, and 414 wide and up uses icon_3x; a 375
    // x 667 screen falls to icon_2x.
    if (qFuzzyCompare(size.width(), 320) && qFuzzyCompare(size.height(), 480))
        return m_icon;
    if (size.width() >= 414)
        return QUrl(m_icon_3x);
    return QUrl(m_icon_2x);
}

QSNMyListModel *QSNMyListModel::shareManager()
{
    // Created on the first call, and every later call returns the same object.
    static QSNMyListModel *model = new QSNMyListModel;
    return model;
}

QSNMyListModel::QSNMyListModel(QObject *parent)
    : TRKModel(parent)
{
}

void QSNMyListModel::addResults(const QVariantList &rows)
{
    for (const QVariant &row : rows) {
        auto result = QSMyListResultPtr::create();
        // Each row's fields come from initWithDictionary.
        result->initWithDictionary(row);
        m_datas.append(result);
    }
}

bool QSNMyListModel::showsLive()
{
    return AppUserInformation::isLogin()
           && QSNReplyEnvelope::integerValue(QSNAppInitData::initDataManager()->lvb()) == 1;
}

QList<QVariantList> QSNMyListModel::setTextArray() const
{
    // The live section goes in after the wallet only when showsLive holds, which shifts every
    // later section by one.
    QList<QVariantList> sections{{QStringLiteral("钱包")}};
    if (showsLive())
        sections.append({QStringLiteral("直播")});
    sections.append({QStringLiteral("收藏"), QStringLiteral("历史"), QStringLiteral("活动")});
    sections.append({QStringLiteral("反馈")});
    return sections;
}

QList<QVariantList> QSNMyListModel::setIconArray() const
{
    QList<QVariantList> sections{{QStringLiteral("icon54_wallet")}};
    if (showsLive())
        sections.append({QStringLiteral("icon54_video")});
    sections.append({QStringLiteral("icon54_heart"), QStringLiteral("icon54_history"), QStringLiteral("icon54_horn")});
    sections.append({QStringLiteral("icon54_qa")});
    return sections;
}
