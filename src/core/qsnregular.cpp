/*
 * Finds every match of the web-address and mobile-number patterns in a text. Each public reader
 * compiles its pattern once, into a function-local static, and hands it to allMatches, which
 * collects the global matches in text order.
 */
#include "qsnregular.h"

#include <QRegularExpression>

namespace {
QList<QRegularExpressionMatch> allMatches(const QRegularExpression &pattern, const QString &text)
{
    QList<QRegularExpressionMatch> matches;
    // An empty text answers an empty list without running the pattern.
    if (text.isEmpty())
        return matches;
    QRegularExpressionMatchIterator it = pattern.globalMatch(text);
    while (it.hasNext())
        matches.append(it.next());
    return matches;
}

// Unicode properties make "\d" take every decimal digit, as the links were
// always found; "[0-9]" stays ASCII.
constexpr auto options = QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;
} // namespace

QList<QRegularExpressionMatch> QSNRegular::getUrlWithString(const QString &text)
{
    // Built on the first call only; later calls reuse the compiled pattern.
    static const QRegularExpression pattern(urlPattern, options);
    return allMatches(pattern, text);
}

QList<QRegularExpressionMatch> QSNRegular::getMobileNumWithString(const QString &text)
{
    static const QRegularExpression pattern(mobilePattern, options);
    return allMatches(pattern, text);
}
