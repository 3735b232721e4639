#pragma once

#include "core/trkmodel.h"

#include <QList>
#include <QSharedPointer>
#include <QUrl>

// One advert of the "Adv&a=startup" reply, filled by the base model's
// mapping (property name = reply key).
class QSNAdvertiseResult : public TRKModel
{
    Q_OBJECT
    Q_PROPERTY(QString docid MEMBER docid)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QUrl imgurl MEMBER imgurl)
    Q_PROPERTY(QUrl mimgurl MEMBER mimgurl)
    Q_PROPERTY(QUrl simgurl MEMBER simgurl)
    Q_PROPERTY(QUrl link MEMBER link)
    Q_PROPERTY(QString show_num MEMBER show_num)
    Q_PROPERTY(QString style MEMBER style)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(qint64 show_time MEMBER show_time)
    Q_PROPERTY(qint64 expired_time MEMBER expired_time)
    Q_PROPERTY(qint64 menushare MEMBER menushare)
    Q_PROPERTY(qint64 nativepay MEMBER nativepay)
    Q_PROPERTY(qint64 jsbridge MEMBER jsbridge)
public:
    using TRKModel::TRKModel;

    // Longest a launch advert may hold the app back, in seconds (the wait
    // for it is 4); a longer or out-of-range "show_time" reads as this, a
    // negative one as 0 (which closes on the first tick all the same).
    static constexpr qint64 kMaxShowTime = 10;
    [[nodiscard]] static qint64 clampedShowTime(qint64 seconds) { return qBound<qint64>(0, seconds, kMaxShowTime); }

    QString docid;
    QString id;
    QUrl imgurl;   // screens taller than 1334 points
    QUrl mimgurl;  // screens above 480 and up to 1334 points
    QUrl simgurl;  // screens up to 480 points
    QUrl link;
    QString show_num;
    QString style;
    QString title;
    qint64 show_time = 0; // seconds the advert shows
    qint64 expired_time = 0;
    qint64 menushare = 0; // the web page offers sharing
    qint64 nativepay = 0; // the web page sets the wallet cookies
    qint64 jsbridge = 0;  // the web page gets the page script object
};

// The "Adv&a=startup" reply: its top level and the list of adverts.
class QSNAdvertiseModel : public TRKModel
{
    Q_OBJECT
    Q_PROPERTY(qint64 errcode MEMBER errcode)
    Q_PROPERTY(QString errmsg MEMBER errmsg)
    Q_PROPERTY(QUrl logobanner MEMBER logobanner)
    Q_PROPERTY(QUrl logobanner_s MEMBER logobanner_s)
    Q_PROPERTY(qint64 nextreq MEMBER nextreq)
public:
    using TRKModel::TRKModel;

    // Decodes the reply's top level; adverts are appended (the model is
    // decoded once per run, so nothing is cleared first).
    void setData(const QVariant &reply);

    qint64 errcode = 0;
    QString errmsg;
    QUrl logobanner;
    QUrl logobanner_s;
    qint64 nextreq = 0;
    QList<QSharedPointer<QSNAdvertiseResult>> ads;
};
