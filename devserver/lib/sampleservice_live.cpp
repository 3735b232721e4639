// Live broadcasts: the channel list, themes, creating and stopping a
// channel, the watching pages and the sample videos.
#include "sampleservice.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

namespace qh::dev {

namespace {

// Prompt that liveCreate and liveStop return, with the kNeedLogin code, when the request carries
// no known user.
const QString kLiveLoginFirst = QStringLiteral("请先登录");
// Rows per page of the channel list, passed to pageSlice. The other list routes use pageSlice's
// default size or give their own.
constexpr int kLivePageSize = 10;
// Compared with QString::size(), which counts UTF-16 units. A title of 20 Chinese characters
// passes and 21 fails. A character outside the basic plane counts as two.
constexpr int kTitleLimit = 20;

// Directory fixed at build time through QH_DEVSERVER_MEDIA_DIR. Without that macro it is empty,
// and sampleVideo answers 404 for every video.
QString mediaDir()
{
#ifdef QH_DEVSERVER_MEDIA_DIR
    return QStringLiteral(QH_DEVSERVER_MEDIA_DIR);
#else
    return {};
#endif
}

// Replaces <, >, & and double quotes with entities, so a channel title cannot break out of the
// watch page's markup.
QString htmlEscaped(const QString &text)
{
    return text.toHtmlEscaped();
}

} // namespace

// Maps each route key to a lambda that captures this, so the handlers only work while this service
// lives. Both video routes go to sampleVideo and differ only in the file name.
void SampleService::registerLiveHandlers()
{
    auto add = [this](const QString &route, Handler handler) { m_handlers.insert(route, std::move(handler)); };
    add(QStringLiteral("LVB&a=live"), [this](const RecordedRequest &r) { return liveList(r); });
    add(QStringLiteral("LVB&a=create"), [this](const RecordedRequest &r) { return liveCreate(r); });
    add(QStringLiteral("LVB&a=stop"), [this](const RecordedRequest &r) { return liveStop(r); });
    add(QStringLiteral("/live/watch"), [this](const RecordedRequest &r) { return liveWatchPage(r); });
    add(QStringLiteral("/media/sample.mp4"), [this](const RecordedRequest &r) { return sampleVideo(QStringLiteral("sample.mp4"), r); });
    add(QStringLiteral("/media/panorama.mp4"), [this](const RecordedRequest &r) { return sampleVideo(QStringLiteral("panorama.mp4"), r); });
}

// Clears the channels started during the run and sets the serial back to 9000, so the next
// liveCreate hands out id 9001 again.
void SampleService::resetLive()
{
    m_liveChannels.clear();
    m_liveSerial = 9000;
}

Reply SampleService::liveList(const RecordedRequest &request)
{
    // Channels started during the run come first, then the sample ones.
    QJsonArray all;
    // liveCreate prepends, so channels are kept newest first and the latest one heads page 1.
    // Their records still hold {{base}} placeholders, which fillBase fills row by row.
    for (const LiveChannel &channel : std::as_const(m_liveChannels))
        all.append(fillBase(QJsonValue(channel.record)));
    // The sample file is read on every request. If it is missing or is not an object, toObject
    // gives an empty object: no sample rows are added and channel_name falls back to the default
    // title.
    const QJsonObject sample = readJson(QStringLiteral("content/LVB_live.json")).toObject();
    const QJsonArray sampleRows = sample.value(QStringLiteral("data")).toArray();
    for (const QJsonValue &row : sampleRows)
        all.append(fillBase(row));
    // Built here rather than through content(), because channel_name sits beside data at the top
    // level of the answer.
    QJsonObject object{{QStringLiteral("errcode"), 0},
                       {QStringLiteral("errmsg"), QStringLiteral("成功")},
                       {QStringLiteral("channel_name"), sample.value(QStringLiteral("channel_name")).toString(QStringLiteral("直播"))},
                       {QStringLiteral("data"), pageSlice(all, pageOf(request), kLivePageSize)}};
    Reply reply;
    reply.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return reply;
}

Reply SampleService::liveCreate(const RecordedRequest &request)
{
    const User *user = userFor(request);
    if (!user)
        return content(QJsonValue::Null, kLiveLoginFirst, kNeedLogin);
    // Trimmed first, so a title of only spaces counts as empty and the length limit applies to the
    // visible text.
    const QString title = param(request, QStringLiteral("title")).trimmed();
    if (title.isEmpty())
        return content(QJsonValue::Null, QStringLiteral("请输入一个标题"), 1);
    if (title.size() > kTitleLimit)
        return content(QJsonValue::Null, QStringLiteral("不能超过20字"), 1);
    // Pre-increment: after resetLive the first channel is "9001" and the second "9002". Ids are
    // not reused within a run, so the relateid lookups in liveStop and liveWatchPage find at most
    // one record.
    const QString channelid = QString::number(++m_liveSerial);
    // Kept in the record with its {{base}} placeholder, which liveList fills when listing. The
    // reply below fills it at once.
    const QString shareurl = QStringLiteral("{{base}}/live/watch?id=%1").arg(channelid);
    const QString sharetxt = QStringLiteral("我正在青禾自媒体直播:%1").arg(title);
    const QJsonObject who = person(user->uid);
    // creatime and ctime get the same seconds-since-epoch text.
    const QString now = QString::number(QDateTime::currentSecsSinceEpoch());
    QJsonObject record{{QStringLiteral("uid"), user->uid},
                       {QStringLiteral("nickname"), who.value(QStringLiteral("nickname")).toString()},
                       {QStringLiteral("avatar"), who.value(QStringLiteral("avatar")).toString()},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("cover"), QStringLiteral("{{base}}/static/images/banner2.png")},
                       {QStringLiteral("image"), QStringLiteral("{{base}}/static/images/banner2.png")},
                       {QStringLiteral("live_h5"), shareurl},
                       {QStringLiteral("channel_status"), QStringLiteral("1")},
                       {QStringLiteral("shareicon"), QStringLiteral("{{base}}/static/images/share.png")},
                       {QStringLiteral("sharetxt"), sharetxt},
                       {QStringLiteral("creatime"), now},
                       {QStringLiteral("ctime"), now},
                       {QStringLiteral("relateid"), channelid},
                       {QStringLiteral("sn"), channelid},
                       {QStringLiteral("type"), QStringLiteral("live")},
                       {QStringLiteral("cateid"), param(request, QStringLiteral("cateid"))},
                       {QStringLiteral("channel_describe"), QStringLiteral("现场直播")}};
    // Prepended so the list stays newest first. The owner uid is kept beside the record for
    // liveStop's ownership check.
    m_liveChannels.prepend({record, user->uid});
    // Push address: m_rtmpBase, a slash, then "ch" and the id, e.g. m_rtmpBase + "/ch9001".
    const QJsonObject data{{QStringLiteral("upstream"), m_rtmpBase + QLatin1Char('/') + QStringLiteral("ch%1").arg(channelid)},
                           {QStringLiteral("channelid"), channelid},
                           {QStringLiteral("shareurl"), fillBase(shareurl)},
                           {QStringLiteral("sharetxt"), sharetxt}};
    return content(data, QStringLiteral("直播已创建"));
}

Reply SampleService::liveStop(const RecordedRequest &request)
{
    const User *user = userFor(request);
    if (!user)
        return content(QJsonValue::Null, kLiveLoginFirst, kNeedLogin);
    // Only channels started during the run are searched, so a sample channel's id falls through to
    // the "does not exist" answer.
    const QString channelid = param(request, QStringLiteral("channelid"));
    for (LiveChannel &channel : m_liveChannels) {
        if (channel.record.value(QStringLiteral("relateid")).toString() != channelid)
            continue;
        // Another reader's channel is refused with code 1 and left unchanged.
        if (channel.owner != user->uid)
            return content(QJsonValue::Null, QStringLiteral("不能关闭别人的直播"), 1);
        // The record stays listed with status "0", so liveList still shows it and its watch page
        // reads as ended. Stopping it again succeeds again.
        channel.record.insert(QStringLiteral("channel_status"), QStringLiteral("0"));
        return content(QJsonObject{{QStringLiteral("channelid"), channelid}}, QStringLiteral("直播已结束"));
    }
    return content(QJsonValue::Null, QStringLiteral("直播不存在"), 1);
}

Reply SampleService::liveWatchPage(const RecordedRequest &request)
{
    // The watch page needs no session. An unknown id keeps the default title and shows the ended
    // text.
    const QString id = param(request, QStringLiteral("id"));
    QString title = QStringLiteral("直播");
    bool onAir = false;
    for (const LiveChannel &channel : std::as_const(m_liveChannels)) {
        if (channel.record.value(QStringLiteral("relateid")).toString() == id) {
            title = channel.record.value(QStringLiteral("title")).toString();
            // liveCreate writes "1" and liveStop writes "0". Any other value counts as off air.
            onAir = channel.record.value(QStringLiteral("channel_status")).toString() == QLatin1String("1");
        }
    }
    Reply reply;
    reply.contentType = "text/html; charset=utf-8";
    // The multi-argument arg() fills %1, %2 and %3 in one pass, so a title containing "%2" is not
    // substituted again. The title is HTML-escaped, the id is percent-encoded for the link's
    // query, and {{base}} becomes m_base afterwards.
    reply.body = QStringLiteral(
                     "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>%1</title>"
                     "<style>body{margin:0;background:#111;color:#eee;font-family:sans-serif}"
                     ".v{height:220px;background:linear-gradient(#333,#000);display:flex;align-items:center;"
                     "justify-content:center}p{padding:0 16px}a{color:#f77}</style></head><body>"
                     "<div class=\"v\">%2</div><h3 style=\"padding:0 16px\">%1</h3>"
                     "<p><a href=\"{{base}}/static/live.html?from=%3\">更多直播</a></p></body></html>")
                     .arg(htmlEscaped(title), onAir ? QStringLiteral("直播中") : QStringLiteral("直播已结束"),
                          QString::fromLatin1(QUrl::toPercentEncoding(id)))
                     .replace(QStringLiteral("{{base}}"), m_base)
                     .toUtf8();
    return reply;
}

Reply SampleService::sampleVideo(const QString &name, const RecordedRequest &request) const
{
    const QString dir = mediaDir();
    QFile file(dir + QLatin1Char('/') + name);
    Reply reply;
    // A build without a media directory and a file that cannot be opened both get a 404 with a
    // plain-text hint.
    if (dir.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        reply.status = 404;
        reply.contentType = "text/plain; charset=utf-8";
        reply.body = "sample video not generated (build the devserver_media target)";
        return reply;
    }
    reply.contentType = "video/mp4";
    // The whole file is read into memory on each request, and every range is cut from that copy.
    const QByteArray all = file.readAll();
    // Accept-Ranges is sent on full and partial answers alike, so players know they may ask for
    // ranges.
    reply.headers.append(qMakePair(QByteArray("Accept-Ranges"), QByteArray("bytes")));
    // Players read the file in byte ranges ("bytes=FROM-" or "bytes=FROM-TO").
    static const QRegularExpression range(QStringLiteral(R"(^bytes=(\d+)-(\d*)$)"));
    const QRegularExpressionMatch match = range.match(QString::fromLatin1(request.headers.value("range")).trimmed());
    // Only the single "FROM-" or "FROM-TO" form matches. No header, a suffix range such as
    // "bytes=-500", or several ranges all get the whole file with the default status.
    if (!match.hasMatch()) {
        reply.body = all;
        return reply;
    }
    const qint64 from = match.captured(1).toLongLong();
    // For a 1000-byte file: "bytes=100-" gives 100 to 999, "bytes=100-5000" is clamped to 100 to
    // 999, and "bytes=0-0" gives byte 0 alone.
    const qint64 to = match.captured(2).isEmpty() ? all.size() - 1 : qMin<qint64>(match.captured(2).toLongLong(), all.size() - 1);
    if (from >= all.size() || to < from) {
        reply.status = 416;
        reply.headers.append(qMakePair(QByteArray("Content-Range"), "bytes */" + QByteArray::number(all.size())));
        reply.body.clear();
        return reply;
    }
    reply.status = 206;
    reply.headers.append(qMakePair(QByteArray("Content-Range"), "bytes " + QByteArray::number(from) + '-'
                                                                    + QByteArray::number(to) + '/'
                                                                    + QByteArray::number(all.size())));
    // The end is inclusive, hence the +1: "bytes=100-199" sends 100 bytes.
    reply.body = all.mid(from, to - from + 1);
    return reply;
}

} // namespace qh::dev
