/*
 * Supplies the process-wide text measurer. That is an installed replacement when one is set, and a
 * static font-based measurer otherwise. setCurrent swaps the measurer and clears the row height
 * cache, because the cached heights came from the previous measurer.
 */
#include "qsntextmeasure.h"

#include "qsntableviewcell.h"

#include "platform/widgets/label.h"
#include "ui/rowkit.h"

#include <cmath>

namespace {
std::unique_ptr<QSNTextMeasure> &installed()
{
    static std::unique_ptr<QSNTextMeasure> measure;
    return measure;
}
} // namespace

const QSNTextMeasure &QSNTextMeasure::current()
{
    static const QSNFontTextMeasure fontMeasure;
    const auto &measure = installed();
    // With nothing installed, the font-based measurer is returned.
    return measure ? *measure : static_cast<const QSNTextMeasure &>(fontMeasure);
}

void QSNTextMeasure::setCurrent(std::unique_ptr<QSNTextMeasure> measure)
{
    installed() = std::move(measure);
    QSNTableViewCell::clearHeightCache();
}

double QSNFontTextMeasure::heightOf(const QString &text, double width, double maxHeight, double points) const
{
    // As much as a row shows, never a hostile reply's whole text.
    const int lines = RowText::lineCount(qh::cappedText(text), width, points);
    if (lines == 0)
        return 0;
    const double line = RowText::lineHeight(points);
    // For example, maxHeight 50 with a 20-point line gives floor(2.5) = 2 lines, so five lines of
    // text measure 40. At least one line is always allowed, even when maxHeight is less than one
    // line.
    const int fit = std::max(1, int(std::floor(maxHeight / line)));
    return std::min(lines, fit) * line;
}
