#pragma once

#include <QString>
#include <QStringView>
#include <QVariant>

// The one reader of numbers that come in replies and stored texts. Every
// place that turns a reply value into a number goes through here, so that
// all screens agree on the same odd value:
// - texts: leading blanks, an optional sign, then digits (integers) or a
//   decimal number with an optional exponent (reals); whatever follows is
//   ignored and no number at all reads 0;
// - integers saturate at the ends of their range, NaN reads 0, fractions
//   truncate toward zero;
// - reals: a value too large for the type reads as infinity of its sign, a
//   value too small for it (underflow, "1e-400") reads as zero of its sign.
namespace ReplyNumber {

[[nodiscard]] qint64 integerFromText(QStringView text);
[[nodiscard]] double doubleFromText(QStringView text);
[[nodiscard]] float floatFromText(QStringView text);

// Saturating conversions of a double.
[[nodiscard]] qint64 integerFromDouble(double value);
[[nodiscard]] float floatFromDouble(double value);

// A reply value (nothing, null, boolean, number, text) read as an integer;
// lists and dictionaries read 0.
[[nodiscard]] qint64 integerValue(const QVariant &value);

// An identifier as text: a text as it stands, a whole number with all its
// digits (never through a double when the reply held an exact integer),
// booleans "1"/"0", any other number its shortest round-trip digits;
// anything else empty.
[[nodiscard]] QString idText(const QVariant &value);

} // namespace ReplyNumber
