#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>

namespace qh {
class Page;
class TableView;
} // namespace qh

// Static helpers pages call everywhere: null tests, text sizes, time texts,
// colours from hexadecimal text, picture crop and scale, the page in front
// and table footers. The text and null helpers may run on any thread; the
// rest belong to the main thread.
class QSCommon
{
public:
    QSCommon() = delete;

    // Nothing (an invalid QVariant), a null pointer or the JSON null. An
    // empty text or the number 0 is not null.
    [[nodiscard]] static bool isNull(const QVariant &object);

    // The size `content` needs in `font`, word-wrapped within `size`.
    [[nodiscard]] static QSizeF labelBoundingSize(const QSizeF &size, const QFont &font, const QString &content);
    // The same in the system font of `fontSize` points; the last line that
    // fits is cut rather than the height exceeding `size`.
    [[nodiscard]] static QSizeF boudingRectWithSize(const QSizeF &size, const QString &text, double fontSize);

    // "yyyy-MM-dd HH:mm" in the device's time zone for a Unix time text.
    [[nodiscard]] static QString getTimeToShowWithTimestamp(const QString &timestamp);
    // Replaces every empty text value by one space; returns `dictionary`.
    static QVariantMap &null(QVariantMap &dictionary);
    // The current Unix time, "%f".
    [[nodiscard]] static QString currTimestamp();
    // How long ago a Unix time text was: "刚刚", minutes, hours, days, the
    // date and time, or years.
    [[nodiscard]] static QString TimeToTurn(const QString &timestamp);
    // Whether data of an age text made by TimeToTurn() is worth loading again.
    [[nodiscard]] static bool isLoadNewData(const QString &ageText);
    // "RRGGBB"; texts shorter than six characters give grey 137.
    [[nodiscard]] static QColor hexColorToRed(const QString &text);
    // Sets the status bar back to its default (dark) style after 0.2 s.
    static void showStatusBar();

    // The picture drawn to fill `size` exactly.
    [[nodiscard]] static QImage scaleToSize(const QImage &image, const QSizeF &size);
    // The part of the picture inside `rect` (bitmap pixels), clipped to it;
    // a null picture when nothing of it is inside.
    [[nodiscard]] static QImage getSubImage(const QRect &rect, const QImage &image);

    // The page in front, found from the key window.
    [[nodiscard]] static qh::Page *getCurrentVC();

    static void isDisIDNull(const QString &text, const std::function<void()> &disIDNull,
                            const std::function<void()> &disIDNoNull);
    // An empty, clear footer so no separator lines show below the last row.
    static void setExtraCellLineHidden(qh::TableView *tableView);
    // The picture drawn in its own colours on bar items (our bars never tint
    // pictures, so it comes back unchanged).
    [[nodiscard]] static QImage cancelDefaultBlue(const QImage &image);

    // The Unix time of "yyyy-MM-dd HH:mm:ss" read in Asia/Shanghai, "%ld";
    // "0" when the text does not parse.
    [[nodiscard]] static QString TurnToTime(const QString &text);

    // Number readings of a text: leading blanks, a sign, then a number;
    // the rest is ignored and no number reads 0.
    [[nodiscard]] static float floatValue(const QString &text);
    [[nodiscard]] static qint64 integerValue(const QString &text);
};
