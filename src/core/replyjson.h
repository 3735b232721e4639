#pragma once

#include <QByteArray>
#include <QVariant>

#include <optional>

// Reads a reply's JSON straight into the QVariant tree its callers take
// (objects as QVariantMap, arrays as QVariantList, texts, booleans, null as
// a nullptr value, integers as qlonglong, other numbers as double), the tree
// QJsonDocument::fromJson(bytes).toVariant() gives, without building the
// parsed document first.
//
// It reads plain, well-formed JSON only: an object or array at the top,
// the standard whitespace, escapes and number forms, valid UTF-8. For
// anything else (malformed input, a lone surrogate, a duplicate key, deep
// nesting...) it gives up and returns nothing, and the caller lets Qt's
// parser decide; so wherever it answers, the answer is the one Qt's parser
// would give, but for two cases: a number written whole that does not fit
// 64 bits is kept as a text of its digits (Qt's parser makes it a double
// and loses them; ids come that long), and a number past double's range
// reads as infinity or zero of its sign (Qt's parser refuses the whole
// document, which would lose every record of a page for one field).
namespace ReplyJson {
[[nodiscard]] std::optional<QVariant> read(const QByteArray &bytes);
} // namespace ReplyJson
