#pragma once

#include "core/qsndefaultresult.h"
#include "core/trkmodel.h"

#include <QList>
#include <QUrl>

// An author of an author space and the article rows shown under it. The
// author fields are filled by name from the reply's "data"."author".
class QSNSpaceModel : public TRKModel
{
    Q_OBJECT
    Q_PROPERTY(QString nickname MEMBER nickname)
    Q_PROPERTY(QString uid MEMBER uid)
    Q_PROPERTY(QString profile MEMBER profile)
    Q_PROPERTY(QUrl headimgurl MEMBER headimgurl)
    Q_PROPERTY(bool issubscribe MEMBER issubscribe)
    Q_PROPERTY(QString fanNum MEMBER fanNum)
    Q_PROPERTY(QString followed MEMBER followed)
    Q_PROPERTY(QString verify_flag MEMBER verify_flag)
    Q_PROPERTY(QString docnum MEMBER docnum)
    Q_PROPERTY(QString url MEMBER url)
    Q_PROPERTY(QUrl shareicon MEMBER shareicon)
    Q_PROPERTY(QString pvcount MEMBER pvcount)
    Q_PROPERTY(QString praisecount MEMBER praisecount)
    Q_PROPERTY(QString member_uid MEMBER member_uid)
public:
    using TRKModel::TRKModel;

    QList<QSNDefaultResultPtr> datas;
    QString nickname;
    QString uid;
    QString profile;
    QUrl headimgurl;
    bool issubscribe = false;
    // Counts and flags are kept as the texts of their numbers, so that an
    // absent value (empty) stays apart from 0.
    QString fanNum;
    QString followed;
    QString verify_flag;
    QString docnum;
    QString url;
    QUrl shareicon;
    QString pvcount;
    QString praisecount;
    QString member_uid;

    // The follow flag read as a number: non-zero when the reader follows.
    [[nodiscard]] bool isFollowed() const;
    [[nodiscard]] bool hasFollowed() const { return !followed.isEmpty(); }

    // Appends one row per dictionary, in order.
    void addResults(const QVariantList &dictionaries);
};
