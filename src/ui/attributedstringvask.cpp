/*
 * Builds one styled text from two or three plain segments, each added as a single run by
 * appendSegment with its own optional font and colour. The two public overloads differ only in how
 * many segments they append, and attributeStringWithText1 calls the two-segment one with fixed
 * greys and a default font set to 18 pixels.
 */
#include "attributedstringvask.h"

namespace NSMutableAttributedStringVask {

namespace {

void appendSegment(qh::AttributedText &out, const QString &text, const Font &font, const QColor &color)
{
    // A run is appended even for an empty text, so the result always holds one run per text given.
    qh::AttributedText::Run run;
    run.text = text;
    // The style list stops at its first missing value, font first: no font
    // means no colour either.
    if (font) {
        run.font = *font;
        if (color.isValid())
            run.color = color;
    }
    out.append(run);
}

QFont systemFont18()
{
    // Starts from the default font and changes only the pixel size.
    QFont f;
    f.setPixelSize(18);
    return f;
}

} // namespace

qh::AttributedText attributeStringWithFont1(const Font &font1, const QColor &color1, const Font &font2,
                                            const QColor &color2, const Font &font3, const QColor &color3,
                                            const QString &text1, const QString &text2, const QString &text3)
{
    qh::AttributedText out;
    appendSegment(out, text1, font1, color1);
    appendSegment(out, text2, font2, color2);
    appendSegment(out, text3, font3, color3);
    return out;
}

qh::AttributedText attributeStringWithFont1(const Font &font1, const QColor &color1, const Font &font2,
                                            const QColor &color2, const QString &text1, const QString &text2)
{
    qh::AttributedText out;
    appendSegment(out, text1, font1, color1);
    appendSegment(out, text2, font2, color2);
    return out;
}

qh::AttributedText attributeStringWithText1(const QString &text1, const QString &text2)
{
    return attributeStringWithFont1(systemFont18(), QColor(123, 119, 116), systemFont18(), QColor(162, 157, 154),
                                    text1, text2);
}

} // namespace NSMutableAttributedStringVask
