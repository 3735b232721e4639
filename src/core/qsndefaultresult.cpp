/*
 * Finds the TRKUrlField member behind a URL-typed property of QSNDefaultResult from its
 * meta-object property index.
 */
#include "qsndefaultresult.h"

#include <QHash>

#include <utility>

TRKUrlField *QSNDefaultResult::urlField(int propertyIndex)
{
    using Field = TRKUrlField QSNDefaultResult::*;
    // Built once on the first call and shared by every record: it maps each URL property's index
    // to a pointer to its member, so a new URL property needs a row here.
    static const QHash<int, Field> fields = [] {
        const std::pair<const char *, Field> all[] = {
            {"sourceurl", &QSNDefaultResult::m_sourceurl},
            {"shareurl", &QSNDefaultResult::m_shareurl},
            {"simgurl", &QSNDefaultResult::m_simgurl},
            {"bimgurl", &QSNDefaultResult::m_bimgurl},
            {"mimgurl", &QSNDefaultResult::m_mimgurl},
            {"imgurl", &QSNDefaultResult::m_imgurl},
            {"headimgurl", &QSNDefaultResult::m_headimgurl},
            {"url", &QSNDefaultResult::m_url},
            {"img", &QSNDefaultResult::m_img},
            {"shareicon", &QSNDefaultResult::m_shareicon},
            {"author_headimgurl", &QSNDefaultResult::m_author_headimgurl},
        };
        QHash<int, Field> byIndex;
        for (const auto &[name, field] : all)
            byIndex.insert(staticMetaObject.indexOfProperty(name), field);
        return byIndex;
    }();
    const auto it = fields.constFind(propertyIndex);
    // Applies the member pointer to this record; any index not in the table, including every
    // non-URL property, gives null.
    return it == fields.cend() ? nullptr : &(this->*(*it));
}
