/*
 * Holds one listed row or the open article as a TRKModel whose Q_PROPERTY names match the reply
 * keys. Text, counts and flags live in plain members that start empty, at 0 or false. Each QUrl
 * property is kept in a TRKUrlField member instead, read through its url() and written through
 * setUrl(). urlField(), overriding TRKModel's, returns that member by property index. Records are
 * passed around as QSNDefaultResultPtr, a shared pointer.
 */
#pragma once

#include "trkmodel.h"

#include <QUrl>

// The one record of every listed row (feeds, slides, hot documents and
// topics, search, authors, author spaces, favourites, history, activities,
// live news) and of the open article. Property names are the reply keys, as
// the service spells them; the mapping fills every one of them.
class QSNDefaultResult : public TRKModel
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QString subtitle READ subtitle WRITE setSubtitle)
    Q_PROPERTY(QString titleimg READ titleimg WRITE setTitleimg)
    Q_PROPERTY(QVariantList imglist READ imglist WRITE setImglist)
    Q_PROPERTY(qint64 imgstyle READ imgstyle WRITE setImgstyle)
    Q_PROPERTY(QString summary READ summary WRITE setSummary)
    Q_PROPERTY(QString content READ content WRITE setContent)
    Q_PROPERTY(QString editor READ editor WRITE setEditor)
    Q_PROPERTY(QString author READ author WRITE setAuthor)
    Q_PROPERTY(QString source READ source WRITE setSource)
    Q_PROPERTY(QString outlink READ outlink WRITE setOutlink)
    Q_PROPERTY(QUrl sourceurl READ sourceurl WRITE setSourceurl)
    Q_PROPERTY(QUrl shareurl READ shareurl WRITE setShareurl)
    Q_PROPERTY(qint64 imgcount READ imgcount WRITE setImgcount)
    Q_PROPERTY(QUrl simgurl READ simgurl WRITE setSimgurl)
    Q_PROPERTY(QString imgnote READ imgnote WRITE setImgnote)
    Q_PROPERTY(QUrl bimgurl READ bimgurl WRITE setBimgurl)
    Q_PROPERTY(QUrl mimgurl READ mimgurl WRITE setMimgurl)
    Q_PROPERTY(QUrl imgurl READ imgurl WRITE setImgurl)
    Q_PROPERTY(qint64 replycount READ replycount WRITE setReplycount)
    Q_PROPERTY(QString replystat READ replystat WRITE setReplystat)
    Q_PROPERTY(qint64 subcount READ subcount WRITE setSubcount)
    Q_PROPERTY(qint64 followcount READ followcount WRITE setFollowcount)
    Q_PROPERTY(qint64 pvcount READ pvcount WRITE setPvcount)
    Q_PROPERTY(qint64 sharecount READ sharecount WRITE setSharecount)
    Q_PROPERTY(qint64 praisecount READ praisecount WRITE setPraisecount)
    Q_PROPERTY(qint64 favorcount READ favorcount WRITE setFavorcount)
    Q_PROPERTY(qint64 joincount READ joincount WRITE setJoincount)
    Q_PROPERTY(bool favored READ favored WRITE setFavored)
    Q_PROPERTY(bool praised READ praised WRITE setPraised)
    Q_PROPERTY(bool followed READ followed WRITE setFollowed)
    Q_PROPERTY(qint64 pubtime READ pubtime WRITE setPubtime)
    Q_PROPERTY(QString startime READ startime WRITE setStartime)
    Q_PROPERTY(QString endime READ endime WRITE setEndime)
    Q_PROPERTY(qint64 mtime READ mtime WRITE setMtime)
    Q_PROPERTY(QString ctime READ ctime WRITE setCtime)
    Q_PROPERTY(QString position READ position WRITE setPosition)
    Q_PROPERTY(QString city READ city WRITE setCity)
    Q_PROPERTY(QString docid READ docid WRITE setDocid)
    Q_PROPERTY(qint64 doctype READ doctype WRITE setDoctype)
    Q_PROPERTY(qint64 doccount READ doccount WRITE setDoccount)
    Q_PROPERTY(QString tag READ tag WRITE setTag)
    Q_PROPERTY(QString stat READ stat WRITE setStat)
    Q_PROPERTY(qint64 authuid READ authuid WRITE setAuthuid)
    Q_PROPERTY(QString nickname READ nickname WRITE setNickname)
    Q_PROPERTY(QString headicon READ headicon WRITE setHeadicon)
    Q_PROPERTY(QUrl headimgurl READ headimgurl WRITE setHeadimgurl)
    Q_PROPERTY(QString profile READ profile WRITE setProfile)
    Q_PROPERTY(QString profession READ profession WRITE setProfession)
    Q_PROPERTY(QString fansnum READ fansnum WRITE setFansnum)
    Q_PROPERTY(QString deviceid READ deviceid WRITE setDeviceid)
    Q_PROPERTY(QString version READ version WRITE setVersion)
    Q_PROPERTY(QString os READ os WRITE setOs)
    Q_PROPERTY(QString verify_flag READ verify_flag WRITE setVerify_flag)
    Q_PROPERTY(QString flag READ flag WRITE setFlag)
    Q_PROPERTY(QString ptime READ ptime WRITE setPtime)
    Q_PROPERTY(QUrl url READ url WRITE setUrl)
    Q_PROPERTY(QString uid READ uid WRITE setUid)
    Q_PROPERTY(QUrl img READ img WRITE setImg)
    Q_PROPERTY(QString id READ id WRITE setId)
    Q_PROPERTY(QString replyneed READ replyneed WRITE setReplyneed)
    Q_PROPERTY(QUrl shareicon READ shareicon WRITE setShareicon)
    Q_PROPERTY(QString author_nickname READ author_nickname WRITE setAuthor_nickname)
    Q_PROPERTY(QUrl author_headimgurl READ author_headimgurl WRITE setAuthor_headimgurl)
    Q_PROPERTY(QString jointime READ jointime WRITE setJointime)
public:
    using TRKModel::TRKModel;

    // No property declares a NOTIFY signal, so a setter changes the value without telling anyone,
    // and a page that sets a record must redraw on its own.
    [[nodiscard]] QString title() const { return m_title; }
    void setTitle(const QString &v) { m_title = v; }
    [[nodiscard]] QString subtitle() const { return m_subtitle; }
    void setSubtitle(const QString &v) { m_subtitle = v; }
    [[nodiscard]] QString titleimg() const { return m_titleimg; }
    void setTitleimg(const QString &v) { m_titleimg = v; }
    // Held as the QVariantList it is given; the element types are not checked here.
    [[nodiscard]] QVariantList imglist() const { return m_imglist; }
    void setImglist(const QVariantList &v) { m_imglist = v; }
    // The qint64 properties start at 0, so an unset count or time reads as 0.
    [[nodiscard]] qint64 imgstyle() const { return m_imgstyle; }
    void setImgstyle(qint64 v) { m_imgstyle = v; }
    [[nodiscard]] QString summary() const { return m_summary; }
    void setSummary(const QString &v) { m_summary = v; }
    [[nodiscard]] QString content() const { return m_content; }
    void setContent(const QString &v) { m_content = v; }
    [[nodiscard]] QString editor() const { return m_editor; }
    void setEditor(const QString &v) { m_editor = v; }
    [[nodiscard]] QString author() const { return m_author; }
    void setAuthor(const QString &v) { m_author = v; }
    [[nodiscard]] QString source() const { return m_source; }
    void setSource(const QString &v) { m_source = v; }
    [[nodiscard]] QString outlink() const { return m_outlink; }
    void setOutlink(const QString &v) { m_outlink = v; }
    // A URL property's getter returns what its TRKUrlField holds, and its setter passes the QUrl
    // to setUrl. A new URL property needs such a member and a row in urlField()'s table, or
    // urlField() returns null for it.
    [[nodiscard]] QUrl sourceurl() const { return m_sourceurl.url(); }
    void setSourceurl(const QUrl &v) { m_sourceurl.setUrl(v); }
    [[nodiscard]] QUrl shareurl() const { return m_shareurl.url(); }
    void setShareurl(const QUrl &v) { m_shareurl.setUrl(v); }
    [[nodiscard]] qint64 imgcount() const { return m_imgcount; }
    void setImgcount(qint64 v) { m_imgcount = v; }
    [[nodiscard]] QUrl simgurl() const { return m_simgurl.url(); }
    void setSimgurl(const QUrl &v) { m_simgurl.setUrl(v); }
    [[nodiscard]] QString imgnote() const { return m_imgnote; }
    void setImgnote(const QString &v) { m_imgnote = v; }
    [[nodiscard]] QUrl bimgurl() const { return m_bimgurl.url(); }
    void setBimgurl(const QUrl &v) { m_bimgurl.setUrl(v); }
    [[nodiscard]] QUrl mimgurl() const { return m_mimgurl.url(); }
    void setMimgurl(const QUrl &v) { m_mimgurl.setUrl(v); }
    [[nodiscard]] QUrl imgurl() const { return m_imgurl.url(); }
    void setImgurl(const QUrl &v) { m_imgurl.setUrl(v); }
    [[nodiscard]] qint64 replycount() const { return m_replycount; }
    void setReplycount(qint64 v) { m_replycount = v; }
    [[nodiscard]] QString replystat() const { return m_replystat; }
    void setReplystat(const QString &v) { m_replystat = v; }
    [[nodiscard]] qint64 subcount() const { return m_subcount; }
    void setSubcount(qint64 v) { m_subcount = v; }
    [[nodiscard]] qint64 followcount() const { return m_followcount; }
    void setFollowcount(qint64 v) { m_followcount = v; }
    [[nodiscard]] qint64 pvcount() const { return m_pvcount; }
    void setPvcount(qint64 v) { m_pvcount = v; }
    [[nodiscard]] qint64 sharecount() const { return m_sharecount; }
    void setSharecount(qint64 v) { m_sharecount = v; }
    [[nodiscard]] qint64 praisecount() const { return m_praisecount; }
    void setPraisecount(qint64 v) { m_praisecount = v; }
    [[nodiscard]] qint64 favorcount() const { return m_favorcount; }
    void setFavorcount(qint64 v) { m_favorcount = v; }
    [[nodiscard]] qint64 joincount() const { return m_joincount; }
    void setJoincount(qint64 v) { m_joincount = v; }
    // The flags start false, so a record that was never given one reads it as false.
    [[nodiscard]] bool favored() const { return m_favored; }
    void setFavored(bool v) { m_favored = v; }
    [[nodiscard]] bool praised() const { return m_praised; }
    void setPraised(bool v) { m_praised = v; }
    [[nodiscard]] bool followed() const { return m_followed; }
    void setFollowed(bool v) { m_followed = v; }
    [[nodiscard]] qint64 pubtime() const { return m_pubtime; }
    void setPubtime(qint64 v) { m_pubtime = v; }
    // startime and endime are kept as strings, unlike pubtime and mtime, which are qint64, so
    // comparing them needs a conversion.
    [[nodiscard]] QString startime() const { return m_startime; }
    void setStartime(const QString &v) { m_startime = v; }
    [[nodiscard]] QString endime() const { return m_endime; }
    void setEndime(const QString &v) { m_endime = v; }
    [[nodiscard]] qint64 mtime() const { return m_mtime; }
    void setMtime(qint64 v) { m_mtime = v; }
    [[nodiscard]] QString ctime() const { return m_ctime; }
    void setCtime(const QString &v) { m_ctime = v; }
    [[nodiscard]] QString position() const { return m_position; }
    void setPosition(const QString &v) { m_position = v; }
    [[nodiscard]] QString city() const { return m_city; }
    void setCity(const QString &v) { m_city = v; }
    [[nodiscard]] QString docid() const { return m_docid; }
    void setDocid(const QString &v) { m_docid = v; }
    [[nodiscard]] qint64 doctype() const { return m_doctype; }
    void setDoctype(qint64 v) { m_doctype = v; }
    [[nodiscard]] qint64 doccount() const { return m_doccount; }
    void setDoccount(qint64 v) { m_doccount = v; }
    [[nodiscard]] QString tag() const { return m_tag; }
    void setTag(const QString &v) { m_tag = v; }
    [[nodiscard]] QString stat() const { return m_stat; }
    void setStat(const QString &v) { m_stat = v; }
    // authuid is a qint64 while uid is a QString, so comparing the two needs a conversion.
    [[nodiscard]] qint64 authuid() const { return m_authuid; }
    void setAuthuid(qint64 v) { m_authuid = v; }
    [[nodiscard]] QString nickname() const { return m_nickname; }
    void setNickname(const QString &v) { m_nickname = v; }
    // headicon is a plain string, while headimgurl beside it is a URL held in a TRKUrlField.
    [[nodiscard]] QString headicon() const { return m_headicon; }
    void setHeadicon(const QString &v) { m_headicon = v; }
    [[nodiscard]] QUrl headimgurl() const { return m_headimgurl.url(); }
    void setHeadimgurl(const QUrl &v) { m_headimgurl.setUrl(v); }
    [[nodiscard]] QString profile() const { return m_profile; }
    void setProfile(const QString &v) { m_profile = v; }
    [[nodiscard]] QString profession() const { return m_profession; }
    void setProfession(const QString &v) { m_profession = v; }
    // fansnum is a string, not a number like followcount, so adding or sorting by it needs a
    // conversion.
    [[nodiscard]] QString fansnum() const { return m_fansnum; }
    void setFansnum(const QString &v) { m_fansnum = v; }
    [[nodiscard]] QString deviceid() const { return m_deviceid; }
    void setDeviceid(const QString &v) { m_deviceid = v; }
    [[nodiscard]] QString version() const { return m_version; }
    void setVersion(const QString &v) { m_version = v; }
    [[nodiscard]] QString os() const { return m_os; }
    void setOs(const QString &v) { m_os = v; }
    [[nodiscard]] QString verify_flag() const { return m_verify_flag; }
    void setVerify_flag(const QString &v) { m_verify_flag = v; }
    [[nodiscard]] QString flag() const { return m_flag; }
    void setFlag(const QString &v) { m_flag = v; }
    [[nodiscard]] QString ptime() const { return m_ptime; }
    void setPtime(const QString &v) { m_ptime = v; }
    [[nodiscard]] QUrl url() const { return m_url.url(); }
    void setUrl(const QUrl &v) { m_url.setUrl(v); }
    [[nodiscard]] QString uid() const { return m_uid; }
    void setUid(const QString &v) { m_uid = v; }
    [[nodiscard]] QUrl img() const { return m_img.url(); }
    void setImg(const QUrl &v) { m_img.setUrl(v); }
    [[nodiscard]] QString id() const { return m_id; }
    void setId(const QString &v) { m_id = v; }
    [[nodiscard]] QString replyneed() const { return m_replyneed; }
    void setReplyneed(const QString &v) { m_replyneed = v; }
    [[nodiscard]] QUrl shareicon() const { return m_shareicon.url(); }
    void setShareicon(const QUrl &v) { m_shareicon.setUrl(v); }
    [[nodiscard]] QString author_nickname() const { return m_author_nickname; }
    void setAuthor_nickname(const QString &v) { m_author_nickname = v; }
    [[nodiscard]] QUrl author_headimgurl() const { return m_author_headimgurl.url(); }
    void setAuthor_headimgurl(const QUrl &v) { m_author_headimgurl.setUrl(v); }
    [[nodiscard]] QString jointime() const { return m_jointime; }
    void setJointime(const QString &v) { m_jointime = v; }

protected:
    // Returns the member behind a URL property for the given meta-object property index, or null
    // for any other property.
    TRKUrlField *urlField(int propertyIndex) override;

private:
    // Members follow the property order; those without an initialiser start empty.
    QString m_title;
    QString m_subtitle;
    QString m_titleimg;
    QVariantList m_imglist;
    qint64 m_imgstyle = 0;
    QString m_summary;
    QString m_content;
    QString m_editor;
    QString m_author;
    QString m_source;
    QString m_outlink;
    // Each TRKUrlField member is listed by its property name in urlField()'s table, which is how
    // it is reached by property index.
    TRKUrlField m_sourceurl;
    TRKUrlField m_shareurl;
    qint64 m_imgcount = 0;
    TRKUrlField m_simgurl;
    QString m_imgnote;
    TRKUrlField m_bimgurl;
    TRKUrlField m_mimgurl;
    TRKUrlField m_imgurl;
    qint64 m_replycount = 0;
    QString m_replystat;
    qint64 m_subcount = 0;
    qint64 m_followcount = 0;
    qint64 m_pvcount = 0;
    qint64 m_sharecount = 0;
    qint64 m_praisecount = 0;
    qint64 m_favorcount = 0;
    qint64 m_joincount = 0;
    // The flags start false until a setter runs.
    bool m_favored = false;
    bool m_praised = false;
    bool m_followed = false;
    qint64 m_pubtime = 0;
    QString m_startime;
    QString m_endime;
    qint64 m_mtime = 0;
    QString m_ctime;
    QString m_position;
    QString m_city;
    QString m_docid;
    qint64 m_doctype = 0;
    qint64 m_doccount = 0;
    QString m_tag;
    QString m_stat;
    // authuid starts at 0, which cannot be told apart from an id set to 0.
    qint64 m_authuid = 0;
    QString m_nickname;
    QString m_headicon;
    TRKUrlField m_headimgurl;
    QString m_profile;
    QString m_profession;
    QString m_fansnum;
    QString m_deviceid;
    QString m_version;
    QString m_os;
    QString m_verify_flag;
    QString m_flag;
    QString m_ptime;
    TRKUrlField m_url;
    QString m_uid;
    TRKUrlField m_img;
    QString m_id;
    QString m_replyneed;
    TRKUrlField m_shareicon;
    QString m_author_nickname;
    TRKUrlField m_author_headimgurl;
    QString m_jointime;
};

using QSNDefaultResultPtr = QSharedPointer<QSNDefaultResult>;
