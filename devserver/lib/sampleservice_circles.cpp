// Circle columns and author spaces. Besides the authors of the sample
// world, the circles know a set of their own (data/world/circles.json):
// enough members for a column to page, and one author with enough articles
// for the space to page. Follow state is the same as everywhere else.

#include "sampleservice.h"

#include <algorithm>

namespace qh::dev {

// Each lambda captures this, so these handlers call into the service they are stored in.
void SampleService::registerCirclesHandlers()
{
    m_handlers.insert(QStringLiteral("Zone&a=group"), [this](const RecordedRequest &r) { return circleGroup(r); });
    m_handlers.insert(QStringLiteral("Zone&a=space"), [this](const RecordedRequest &r) { return circleSpace(r); });
}

// Loads at most once per service, the first time either circle handler runs. The flag is set
// before reading, so a missing or bad file is not read again.
void SampleService::loadCircleWorld()
{
    if (m_circleWorldLoaded)
        return;
    m_circleWorldLoaded = true;
    const QJsonValue world = readJson(QStringLiteral("world/circles.json"));
    for (const QJsonValue &a : world[QStringLiteral("authors")].toArray())
        m_circleAuthors.append(a.toObject());
    for (const QJsonValue &d : world[QStringLiteral("docs")].toArray())
        m_circleDocs.append(d.toObject());
}

// Authors of the sample world win over circle-only authors when a uid appears in both lists.
// Comparing via toVariant().toString() lets a numeric uid 42 match the text "42". The pointer
// stays valid only while the lists are unchanged.
const QJsonObject *SampleService::circleAuthor(const QString &uid) const
{
    auto match = [&](const QJsonObject &a) { return a.value(QStringLiteral("uid")).toVariant().toString() == uid; };
    auto it = std::find_if(m_authors.cbegin(), m_authors.cend(), match);
    if (it != m_authors.cend())
        return &*it;
    it = std::find_if(m_circleAuthors.cbegin(), m_circleAuthors.cend(), match);
    return it != m_circleAuthors.cend() ? &*it : nullptr;
}

Reply SampleService::circleGroup(const RecordedRequest &request)
{
    loadCircleWorld();
    const QString cid = param(request, QStringLiteral("cid"));
    const QJsonArray circles = readJson(QStringLiteral("content/Zone_index.json"))[QStringLiteral("data")].toArray();
    for (const QJsonValue &circle : circles) {
        // cateid is compared as text for the same reason, so a numeric cateid matches the cid
        // string.
        if (circle[QStringLiteral("cateid")].toVariant().toString() != cid)
            continue;
        QJsonArray all;
        for (const QJsonValue &member : circle[QStringLiteral("users")].toArray()) {
            const QJsonObject *author = circleAuthor(member[QStringLiteral("uid")].toVariant().toString());
            // Members unknown to both author lists are passed on as recorded, with only fillBase
            // applied.
            all.append(author ? authorRow(*author) : fillBase(member));
        }
        // Paging happens before overlayState, so follow state is laid over just the returned rows.
        QJsonValue users = pageSlice(all, pageOf(request));
        overlayState(users, userFor(request));
        return content(QJsonObject{{QStringLiteral("users"), users}});
    }
    return content(QJsonValue::Null, QStringLiteral("圈子不存在"), 1);
}

Reply SampleService::circleSpace(const RecordedRequest &request)
{
    loadCircleWorld();
    const QString uid = param(request, QStringLiteral("uid"));
    const auto it = std::find_if(m_circleAuthors.cbegin(), m_circleAuthors.cend(), [&](const QJsonObject &a) {
        return a.value(QStringLiteral("uid")).toVariant().toString() == uid;
    });
    // Only circle-only authors are answered here; every other uid, including an empty one, goes to
    // authorSpace.
    if (uid.isEmpty() || it == m_circleAuthors.cend())
        return authorSpace(request); // the sample world's authors, or "青禾号不存在"
    QJsonArray docs;
    for (const QJsonObject &doc : std::as_const(m_circleDocs)) {
        if (doc.value(QStringLiteral("uid")).toVariant().toString() == uid)
            docs.append(fillBase(QJsonValue(doc)));
    }
    QJsonObject author = authorRow(*it);
    // docnum counts all of the author's docs, not just the returned page.
    author.insert(QStringLiteral("docnum"), int(docs.size()));
    QJsonValue data = QJsonObject{{QStringLiteral("author"), author},
                                  {QStringLiteral("docs"), pageSlice(docs, pageOf(request))},
                                  {QStringLiteral("docnum"), int(docs.size())},
                                  {QStringLiteral("shareicon"), fillBase(QStringLiteral("{{base}}/static/images/share.png"))}};
    overlayState(data, userFor(request));
    return content(data);
}

} // namespace qh::dev
