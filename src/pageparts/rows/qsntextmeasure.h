#pragma once

#include <QString>

#include <memory>

// How tall a text is when a row lays it out: wrapped within `width` in the
// system font of `points`, cut after the whole lines that fit in
// `maxHeight` (at least one). An empty text is 0 high. Row heights go
// through the current measure, so tests can give exact line heights.
class QSNTextMeasure
{
public:
    virtual ~QSNTextMeasure() = default;
    [[nodiscard]] virtual double heightOf(const QString &text, double width, double maxHeight,
                                          double points) const = 0;

    // The measure in use: the font measure unless a test set another.
    [[nodiscard]] static const QSNTextMeasure &current();
    // Replaces the measure (nullptr: back to the font measure). Row heights
    // measured so far are forgotten.
    static void setCurrent(std::unique_ptr<QSNTextMeasure> measure);
};

// The measure of the row views: lines of RowText wrapped with the font's
// metrics, each RowText::lineHeight high.
class QSNFontTextMeasure : public QSNTextMeasure
{
public:
    [[nodiscard]] double heightOf(const QString &text, double width, double maxHeight,
                                  double points) const override;
};
