/*
 * Builds one large JSON array of feed items by filling a single item template 12,305 times with
 * values taken from the item's index, and bigDiscoveryReply wraps that array in a reply envelope.
 * Each call to either function rebuilds the whole text.
 */
#pragma once

#include <QByteArray>
#include <QString>

// 12,305 ordinary feed items, about 10 MB of JSON, as a list: the rows of
// the long replies the reply benches send. Pictures are named below
// `pictures` ("http://host/static/images/").
inline QByteArray bigFeedRows(const QString &pictures = QStringLiteral("http://127.0.0.1/static/images/"))
{
    QByteArray rows;
    // Reserving the expected size up front means appends reallocate only if the text outgrows it.
    rows.reserve(10 * 1024 * 1024 + 4096);
    rows += '[';
    for (int i = 0; i < 12305; ++i) {
        // A comma goes before every item but the first, so the text reads "[{…},{…}…]".
        if (i)
            rows += ',';
        // For i = 7: docid 100007, imgstyle 2, uid "20007", pvcount 21, favorcount "7", favored
        // true; the two-argument arg fills %8 and %9.
        rows += QStringLiteral(
                    "{\"docid\":\"%1\",\"flag\":\"doc\",\"imgstyle\":\"%2\",\"title\":\"第%1条 市区地铁三号线今日正式开通运营，全长32公里，设站24座\","
                    "\"summary\":\"首班车6点发出，末班车22点30分，沿线设有多个换乘站，早晚高峰发车间隔4分钟。\",\"author\":\"清和晚报\","
                    "\"source\":\"清和晚报融媒体中心\",\"city\":\"清和市\",\"tag\":\"交通\","
                    "\"nickname\":\"城市观察员\",\"uid\":\"2000%3\",\"headimgurl\":\"%9author.png\","
                    "\"url\":\"http://127.0.0.1/static/article.html?id=%1\",\"imglist\":[\"%9news1.png\","
                    "\"%9news2.png\",\"%9news3.png\"],"
                    "\"ptime\":\"%4\",\"pvcount\":%5,\"favorcount\":\"%6\",\"replycount\":%7,\"favored\":%8,\"followed\":\"0\","
                    "\"shareicon\":null,\"sharetitle\":\"地铁三号线开通\",\"position\":\"清和市民广场\"}")
                    .arg(100000 + i)
                    .arg(i % 5)
                    .arg(i % 10)
                    .arg(1700000000 + i)
                    .arg(i * 3)
                    .arg(i % 13)
                    .arg(i % 17)
                    .arg(i % 2 ? QStringLiteral("true") : QStringLiteral("false"), pictures)
                    .toUtf8();
    }
    rows += ']';
    return rows;
}

// The same rows as a discovery reply ("Discover&a=index").
inline QByteArray bigDiscoveryReply(const QString &pictures = QStringLiteral("http://127.0.0.1/static/images/"))
{
    // Only "hotdocs" carries the rows; the other lists stay empty.
    return "{\"errcode\":0,\"errmsg\":\"成功\",\"data\":{\"toutu\":[],\"celebrity\":[],\"hotcate\":[],\"hotdocs\":"
           + bigFeedRows(pictures) + "}}";
}
