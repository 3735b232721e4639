#pragma once

#include "platform/widgets/attributedtext.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

// Joins two or three plain texts into one styled text, each segment in its
// own font and colour. A segment without a font gets no style at all (the
// default font and colour); a segment with a font but no colour (an invalid
// QColor) gets the font only, in the default colour.
// Nothing in the app calls them.
namespace NSMutableAttributedStringVask {

using Font = std::optional<QFont>;

[[nodiscard]] qh::AttributedText attributeStringWithFont1(const Font &font1, const QColor &color1,
                                                          const Font &font2, const QColor &color2,
                                                          const Font &font3, const QColor &color3,
                                                          const QString &text1, const QString &text2,
                                                          const QString &text3);

[[nodiscard]] qh::AttributedText attributeStringWithFont1(const Font &font1, const QColor &color1,
                                                          const Font &font2, const QColor &color2,
                                                          const QString &text1, const QString &text2);

// The grey pair: text1 in RGB(123, 119, 116), text2 in RGB(162, 157, 154),
// both in the 18-point system font.
[[nodiscard]] qh::AttributedText attributeStringWithText1(const QString &text1, const QString &text2);

} // namespace NSMutableAttributedStringVask
