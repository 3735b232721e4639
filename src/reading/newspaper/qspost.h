#pragma once

#include <QDataStream>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>

// The older record of one news item of a news channel: texts, times,
// counters, pictures and link fields from a reply dictionary, the short
// display texts of counts and times, and keyed archiving under "1".."22".
// The light application page can be given one and shows its link.
class QSPost
{
public:
    QSPost() = default;
    QSPost(const QSPost &other);
    QSPost &operator=(const QSPost &other);

    // The mapper's initialiser: names the record holds are taken as found,
    // then the item's own mapping runs over them.
    [[nodiscard]] static QSPost fromDictionary(const QVariantMap &dictionary);
    // The same mapping, with the dictionary written to the console first.
    void initWithAttributes(const QVariantMap &attributes);

    // 9999 -> "9999", 12345 -> "1.2万", 123456789 -> "1.2亿".
    [[nodiscard]] static QString prettyNumber(qint64 n);
    // Seconds since 1970 as text -> "刚刚", "5分钟前", "3小时前", "2天前" or the
    // full "yyyy-MM-dd HH:mm:ss" text once 30 days have passed.
    [[nodiscard]] static QString prettyTime(const QString &ptime);
    [[nodiscard]] QString prettyTime() const { return prettyTime(ptime); }

    // Keyed archive: the 22 archived fields under the keys "1".."22".
    void encodeWithCoder(QDataStream &out) const;
    [[nodiscard]] static QSPost initWithCoder(QDataStream &in);
    [[nodiscard]] QVariantMap archiveDictionary() const;

    [[nodiscard]] bool isRead() const { return false; }
    void markAsRead();
    // The current time as seconds since 1970 with six decimals ("%f").
    [[nodiscard]] static QString currenTime();

    QString author;
    QString digest;
    QString docid;
    QString editor;
    QVariantList imglist;
    bool hasImglist = false; // whether "imglist" held a list
    QString mtime;
    QString priority;
    QString ptime;
    QString replyCount;
    QString source;
    QString tag;
    QString title;
    QString url;
    QString channel_id;
    QString channel_name;
    QString channel_type;
    QString zhibo;
    QString type;
    QString praiseNum;
    QString link_url;
    QString cTime;
    QString newsStyle;
    QString channel_color;
    QString channel_Show;
    QString contents;
    QString ida;
    QString jointime;
    QString hide_title;
    QString title_img;
    std::atomic<qint32> tag2{0};

private:
    void ownMapping(const QVariantMap &dictionary);
};

Q_DECLARE_METATYPE(QSPost *)
