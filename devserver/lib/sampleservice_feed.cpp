/*
 * Serves the topic detail route: the rows come from a recorded, paged sample file, and the topic
 * header is replaced by the entry in world/topics.json whose id matches the request. The reply
 * body is parsed, edited and written back in compact form. A parse failure, a missing "topic" key
 * or an unknown id returns the sample reply unchanged.
 */
#include "sampleservice.h"

#include <QJsonDocument>

namespace qh::dev {

void SampleService::registerFeedHandlers()
{
    m_handlers.insert(QStringLiteral("Tag&a=detail"), [this](const RecordedRequest &r) { return topicDetail(r); });
}

Reply SampleService::topicDetail(const RecordedRequest &request)
{
    // The rows come from the paged sample files; the header is the topic
    // the request names ("id"), so every topic of the list opens as itself.
    Reply reply = fromDataFile(request, QStringLiteral("content/Tag_detail.json"), Envelope::Content);
    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson(reply.body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return reply;
    QJsonObject object = doc.object();
    QJsonObject data = object.value(QStringLiteral("data")).toObject();
    if (!data.contains(QStringLiteral("topic")))
        return reply;
    const QString id = param(request, QStringLiteral("id"));
    for (const QJsonValue &entry : readJson(QStringLiteral("world/topics.json")).toArray()) {
        const QJsonObject topic = entry.toObject();
        if (topic.value(QStringLiteral("id")).toVariant().toString() != id)
            continue;
        QJsonObject header;
        // Only these six keys are copied into the header. A key the topic lacks is inserted as
        // Undefined, which QJsonObject treats as removing the key.
        for (const char *key : {"id", "name", "title", "summary", "titleimg", "shareurl"})
            header.insert(QLatin1String(key), topic.value(QLatin1String(key)));
        data.insert(QStringLiteral("topic"), fillBase(QJsonValue(header)));
        object.insert(QStringLiteral("data"), data);
        reply.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
        // Only the first topic with a matching id is used.
        break;
    }
    return reply;
}

} // namespace qh::dev
