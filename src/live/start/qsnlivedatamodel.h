/*
 * Declares the models the start-live page fills from service replies: a theme with its name and
 * category id, and the page model holding the theme list plus the push address, channel and share
 * fields of a created broadcast. Each field is a Q_PROPERTY with MEMBER, readable and writable by
 * its property name.
 */
#pragma once

#include "core/trkmodel.h"

#include <QList>
#include <QSharedPointer>

// One theme of "LVB&a=tag".
class QSNLiveTitleResult : public TRKModel
{
    Q_OBJECT
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString cateid MEMBER cateid)
public:
    using TRKModel::TRKModel;
    QString name;
    QString cateid;
};
using QSNLiveTitleResultPtr = QSharedPointer<QSNLiveTitleResult>;

// The start-live page's themes and the channel "LVB&a=create" made.
class QSNLiveDataModel : public TRKModel
{
    Q_OBJECT
    Q_PROPERTY(QString upstream MEMBER upstream)
    Q_PROPERTY(QString channelid MEMBER channelid)
    Q_PROPERTY(QString shareurl MEMBER shareurl)
    Q_PROPERTY(QString sharetxt MEMBER sharetxt)
public:
    using TRKModel::TRKModel;

    void addResults(const QVariantList &array);

    // Only grows through addResults, which never clears it.
    QList<QSNLiveTitleResultPtr> datas;
    QString upstream;
    QString channelid;
    QString shareurl;
    QString sharetxt;
};
