#pragma once

// A page of the Following feed ("Subscribe&a=index") for a test to serve in
// place of the sample world's: articles of one followed author, titled
// "关注的文章 1", "关注的文章 2", … so a test can wait for the rows it shows.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace qh::test {

// `articles` articles (ten: a whole page) of 城市观察员 (uid 20001), whom
// the user follows.
inline QByteArray sampleFollowingPage(int articles = 10)
{
    QJsonArray rows;
    for (int i = 0; i < articles; ++i)
        rows.append(QJsonObject{{QStringLiteral("flag"), QStringLiteral("doc")},
                                {QStringLiteral("imgstyle"), 0},
                                {QStringLiteral("docid"), QString::number(1001 + i)},
                                {QStringLiteral("title"), QStringLiteral("关注的文章 %1").arg(i + 1)},
                                {QStringLiteral("summary"), QStringLiteral("摘要")},
                                {QStringLiteral("uid"), QStringLiteral("20001")},
                                {QStringLiteral("nickname"), QStringLiteral("城市观察员")},
                                {QStringLiteral("followed"), 1},
                                {QStringLiteral("ptime"), QStringLiteral("1700000000")}});
    return QJsonDocument(QJsonObject{{QStringLiteral("errcode"), 0},
                                     {QStringLiteral("errmsg"), QStringLiteral("成功")},
                                     {QStringLiteral("subnum"), 1},
                                     {QStringLiteral("data"), rows}})
        .toJson(QJsonDocument::Compact);
}

} // namespace qh::test
