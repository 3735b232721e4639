/*
 * Converts reply values to numbers and id texts without failing. Texts are read from their leading
 * number, with trailing characters ignored and values past the range saturated. Doubles are
 * clamped to the integer or float range. The QVariant readers switch on the stored type and give 0
 * or an empty text for any type they do not handle. doubleFromText goes through realSpan and
 * cDouble, and floatFromText and the variant readers reuse the double and integer conversions.
 */
#include "replynumber.h"

#include <QByteArray>
#include <QLocale>
#include <QVarLengthArray>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <locale.h>

namespace ReplyNumber {

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The span of `text` that holds its leading decimal number (after blanks),
// or an empty span when there is none.
QStringView realSpan(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i).isSpace())
        ++i;
    const qsizetype start = i;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    bool digits = false;
    while (i < n && isDigit(text.at(i))) {
        ++i;
        digits = true;
    }
    if (i < n && text.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < n && isDigit(text.at(i))) {
            ++i;
            digits = true;
        }
    }
    if (!digits)
        return {};
    qsizetype end = i;
    // The exponent joins the span only when digits follow it: in "1e" or "2e+" the number ends
    // before the e.
    if (i < n && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        qsizetype k = i + 1;
        if (k < n && (text.at(k) == QLatin1Char('+') || text.at(k) == QLatin1Char('-')))
            ++k;
        if (k < n && isDigit(text.at(k))) {
            while (k < n && isDigit(text.at(k)))
                ++k;
            end = k;
        }
    }
    // For "  -12.5e3kg" the span is "-12.5e3"; the leading blanks and the trailing letters are
    // left out.
    return text.mid(start, end - start);
}

// strtod in the C locale whatever the process locale is: the decimal mark
// of a reply is always ".". It tells overflow (infinity) from underflow
// (zero or a subnormal) as the C library does.
double cDouble(const char *digits)
{
    // The C locale is made once, on first use, and kept for the life of the process.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return strtod_l(digits, nullptr, cLocale);
}

} // namespace

qint64 integerFromText(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    quint64 value = 0;
    // A negative number may reach one more than the positive maximum, which is the magnitude of
    // INT64_MIN.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    bool saturated = false;
    // Reading stops at the first non-digit, so "12abc" gives 12 and a text with no digits gives 0.
    for (; i < n && isDigit(text.at(i)); ++i) {
        const unsigned digit = text.at(i).unicode() - '0';
        // value*10+digit exceeds limit exactly when value > (limit−digit)/10 in integer division.
        // Once over, the remaining digits are skipped and the result pins to the limit, so
        // "99999999999999999999" gives INT64_MAX.
        if (saturated || value > (limit - digit) / 10) {
            saturated = true;
            continue;
        }
        value = value * 10 + digit;
    }
    if (saturated)
        value = limit;
    // -qint64(limit) would overflow, so the full negative magnitude maps straight to the minimum.
    if (negative)
        return value == limit ? std::numeric_limits<qint64>::min() : -qint64(value);
    return qint64(value);
}

double doubleFromText(QStringView text)
{
    const QStringView span = realSpan(text);
    if (span.isEmpty())
        return 0.0;
    // The span holds only ASCII digits, signs, a point and an e, so each UTF-16 unit fits a char;
    // the extra slot holds the terminator strtod needs.
    QVarLengthArray<char, 64> digits(span.size() + 1);
    for (qsizetype i = 0; i < span.size(); ++i)
        digits[i] = char(span.at(i).unicode());
    digits[span.size()] = '\0';
    return cDouble(digits.constData());
}

float floatFromText(QStringView text)
{
    return floatFromDouble(doubleFromText(text));
}

qint64 integerFromDouble(double value)
{
    if (std::isnan(value))
        return 0;
    // 2^63 is exact as a double; anything at or past it saturates.
    if (value >= 9223372036854775808.0)
        return std::numeric_limits<qint64>::max();
    // In the other direction, −2^63 is exactly INT64_MIN, and anything below it saturates to that
    // minimum.
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    // Within range the cast truncates toward zero: 2.9 gives 2 and −2.9 gives −2.
    return qint64(value);
}

float floatFromDouble(double value)
{
    if (std::isnan(value))
        return std::numeric_limits<float>::quiet_NaN();
    constexpr double top = double(std::numeric_limits<float>::max());
    if (value > top)
        return std::numeric_limits<float>::infinity();
    if (value < -top)
        return -std::numeric_limits<float>::infinity();
    return float(value);
}

qint64 integerValue(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return value.toLongLong();
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const quint64 u = value.toULongLong();
        // Unsigned values past INT64_MAX saturate to it rather than wrapping to a negative number.
        return u > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(u);
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return integerFromDouble(value.toDouble());
    case QMetaType::QString:
        return integerFromText(value.toString());
    default:
        // A null variant, maps, lists and any other type read as 0.
        return 0;
    }
}

QString idText(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return QString::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        // Whole values below 1e300 print with no fraction, so 1e20 gives "100000000000000000000".
        // A value of −0.0 is turned into 0.0 first, so it prints "0".
        const double d = value.toDouble();
        // A whole number is written out digit by digit, never as "1e+20".
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e300)
            return QString::number(d == 0.0 ? 0.0 : d, 'f', 0);
        // Fractions, infinities and NaN use the shortest form that reads back as the same double,
        // as 0.5 gives "0.5".
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    default:
        return {};
    }
}

} // namespace ReplyNumber
