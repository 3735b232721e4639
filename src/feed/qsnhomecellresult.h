/*
 * Holds one feed row's fields as Qt properties. Each property is bound straight to a public member
 * through MEMBER, so mapping by property name reads and writes these members directly.
 */
#pragma once

#include "core/trkmodel.h"

#include <QUrl>

// A second record of one feed row, under partly different field names.
// Nothing in the app reads it; it maps like every model.
class QSNHomeCellResult : public TRKModel
{
    Q_OBJECT
    Q_PROPERTY(QString sub_title MEMBER m_sub_title)
    Q_PROPERTY(QString docid MEMBER m_docid)
    Q_PROPERTY(QString title MEMBER m_title)
    Q_PROPERTY(QVariantList images MEMBER m_images)
    Q_PROPERTY(QString nickname MEMBER m_nickname)
    Q_PROPERTY(QString author MEMBER m_author)
    Q_PROPERTY(QString uid MEMBER m_uid)
    Q_PROPERTY(QUrl headimgurl MEMBER m_headimgurl)
    Q_PROPERTY(QString issubscribe MEMBER m_issubscribe)
    Q_PROPERTY(QString islike MEMBER m_islike)
    Q_PROPERTY(QString digest MEMBER m_digest)
    Q_PROPERTY(QString ptime MEMBER m_ptime)
    Q_PROPERTY(QString likenum MEMBER m_likenum)
    Q_PROPERTY(QUrl url MEMBER m_url)
    Q_PROPERTY(qint64 imgstyle MEMBER m_imgstyle)
    Q_PROPERTY(qint64 followed MEMBER m_followed)
    Q_PROPERTY(qint64 favored MEMBER m_favored)
    Q_PROPERTY(qint64 docnum MEMBER m_docnum)
    Q_PROPERTY(QString profile MEMBER m_profile)
public:
    using TRKModel::TRKModel;

    QString m_sub_title;
    QString m_docid;
    QString m_title;
    // Images are kept as the raw variant list from the reply, with no conversion to URLs.
    QVariantList m_images;
    QString m_nickname;
    QString m_author;
    QString m_uid;
    // Address fields are held as QUrl, while the other text fields stay QString.
    QUrl m_headimgurl;
    QString m_issubscribe;
    // Subscribe and like states are stored as text, not as numbers or flags.
    QString m_islike;
    QString m_digest;
    QString m_ptime;
    QString m_likenum;
    QUrl m_url;
    // The numeric fields start at 0, so a row whose reply lacks them reads 0.
    qint64 m_imgstyle = 0;
    qint64 m_followed = 0;
    qint64 m_favored = 0;
    qint64 m_docnum = 0;
    QString m_profile;
};
