/*
 * Implements QSCommon's text, time, colour and picture helpers. Time texts pass through
 * floatValue, which uses ReplyNumber, and then dateFromFloatSeconds, which turns non-finite or
 * out-of-range values into an invalid date, so formatting gives an empty text instead of a bogus
 * date. TimeToTurn formats a time, reads the text back and measures its age against qh::Clock, and
 * isLoadNewData reads the texts it makes. The size helpers word-wrap capped text with
 * QFontMetricsF. The picture helpers return null images for empty sizes or rects.
 */
#include "qscommon.h"

#include "replynumber.h"

#include "platform/base/clock.h"
#include "platform/widgets/label.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QJsonValue>
#include <QPainter>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>
#include <limits>

namespace {
// Unix times outside years 1 to 9999 cannot be shown as dates.
constexpr double maxShownSeconds = 253402300799.0;
constexpr double minShownSeconds = -62135596800.0;

// A float Unix time as a date, or an invalid one when it is no real time.
QDateTime dateFromFloatSeconds(float seconds)
{
    // NaN and infinities fail the isfinite test, and the bounds keep fromMSecsSinceEpoch within
    // years 1 to 9999.
    if (!std::isfinite(seconds) || seconds > maxShownSeconds || seconds < minShownSeconds)
        return {};
    // The multiply is done in double so it cannot overflow a float, and floor rounds negative
    // times down, so -0.5 s gives -500 ms.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::floor(double(seconds) * 1000.0)));
}

// One hexadecimal pair: blanks skipped, an optional "0x", then as many
// hex digits as there are. A pair that holds none reads 0.
int scanHexPair(const QString &pair)
{
    int i = 0;
    while (i < pair.size() && pair.at(i).isSpace())
        ++i;
    // The prefix needs both characters: "0x" alone is skipped and leaves no digits, so it reads 0,
    // while "0F" is not a prefix and reads 15.
    if (i + 1 < pair.size() && pair.at(i) == QLatin1Char('0')
        && (pair.at(i + 1) == QLatin1Char('x') || pair.at(i + 1) == QLatin1Char('X')))
        i += 2;
    int value = 0;
    for (; i < pair.size(); ++i) {
        const char16_t c = pair.at(i).unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            break;
        // Reading stops at the first non-hex character, so "7g" reads 7.
        value = value * 16 + digit;
    }
    return value;
}
} // namespace

bool QSCommon::isNull(const QVariant &object)
{
    if (!object.isValid())
        return true;
    const QMetaType type = object.metaType();
    if (type == QMetaType::fromType<std::nullptr_t>())
        return true;
    // A QJsonObject lookup of a missing key gives an undefined value, which is treated like the
    // JSON null.
    if (type == QMetaType::fromType<QJsonValue>()) {
        const QJsonValue v = object.toJsonValue();
        return v.isNull() || v.isUndefined();
    }
    return false;
}

QSizeF QSCommon::labelBoundingSize(const QSizeF &size, const QFont &font, const QString &content)
{
    const QFontMetricsF metrics(font);
    const QSizeF needed =
        metrics.boundingRect(QRectF(QPointF(0, 0), size), Qt::TextWordWrap, qh::cappedText(content)).size();
    // When one word is wider than `size`, boundingRect can report more than `size`; boundedTo
    // clips both dimensions back to it.
    return needed.boundedTo(size);
}

QSizeF QSCommon::boudingRectWithSize(const QSizeF &size, const QString &text, double fontSize)
{
    QFont font = QGuiApplication::font();
    if (fontSize > 0)
        font.setPointSizeF(fontSize);
    const QFontMetricsF metrics(font);
    QSizeF needed = metrics.boundingRect(QRectF(QPointF(0, 0), size), Qt::TextWordWrap, qh::cappedText(text)).size();
    // The last line that fits is cut: the height stops at the whole lines
    // that fit (at least one).
    if (needed.height() > size.height()) {
        const qreal line = metrics.lineSpacing();
        // With a height of 50 and a line spacing of 16, floor(50/16) is 3 and the height becomes
        // 48. With a height of 10, floor gives 0 and max keeps 16, which is still above `size`.
        needed.setHeight(std::max(line, std::floor(size.height() / line) * line));
    }
    return needed;
}

QString QSCommon::getTimeToShowWithTimestamp(const QString &timestamp)
{
    const QDateTime when = dateFromFloatSeconds(floatValue(timestamp));
    return when.isValid() ? when.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
}

QVariantMap &QSCommon::null(QVariantMap &dictionary)
{
    for (auto it = dictionary.begin(); it != dictionary.end(); ++it) {
        // Only QString values are changed, and a null QString counts as empty; values of other
        // types stay as they are.
        if (it->metaType() == QMetaType::fromType<QString>() && it->toString().isEmpty())
            *it = QStringLiteral(" ");
    }
    return dictionary;
}

QString QSCommon::currTimestamp()
{
    // "%f" prints six decimals, such as 1700000000.123456.
    return QString::asprintf("%f", qh::Clock::instance()->nowSeconds());
}

QString QSCommon::TimeToTurn(const QString &timestamp)
{
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    const QDateTime shown = dateFromFloatSeconds(floatValue(timestamp));
    const QString T = shown.isValid() ? shown.toString(format) : QString();
    if (T.isEmpty())
        return {};
    if (T.size() <= 11)
        return T;
    // The text is read back in local time without seconds' fractions, so the age is counted in
    // whole seconds.
    const QDateTime parsed = QDateTime::fromString(T, format);
    if (!parsed.isValid())
        return T;
    const double a = qh::Clock::instance()->nowSeconds() - double(parsed.toSecsSinceEpoch());
    // Times in the future give a negative age and also land here.
    if (a < 20)
        return QStringLiteral("刚刚");
    const qint64 m = qint64(a / 60.0);
    // Ages from 20 to 59 seconds give m of 0, which is shown as 1 minute.
    if (m < 60)
        return QStringLiteral("%1分钟前").arg(m == 0 ? 1 : m);
    const qint64 h = m / 60;
    if (h < 24)
        return QStringLiteral("%1小时前").arg(h);
    const qint64 dd = h / 24;
    if (dd < 30)
        return QStringLiteral("%1天前").arg(dd);
    // Ages of 30 to 359 days show the date. For 400 days, mo is 13 and 13/12 shows 1 year.
    const qint64 mo = dd / 30;
    if (mo < 12)
        return T;
    return QStringLiteral("%1年前").arg(mo / 12);
}

bool QSCommon::isLoadNewData(const QString &ageText)
{
    if (ageText == QStringLiteral("刚刚"))
        return false;
    if (ageText.contains(QStringLiteral("分钟"))) {
        QString rest = ageText;
        rest.remove(QStringLiteral("分钟前"));
        // "1分钟前" reads 1 and gives false, while "5分钟前" gives true.
        return integerValue(rest) > 1;
    }
    return true;
}

QColor QSCommon::hexColorToRed(const QString &text)
{
    if (text.size() < 6) {
        const float grey = 137.0f / 255.0f;
        return QColor::fromRgbF(grey, grey, grey, 1.0f);
    }
    // Each channel takes two characters, and anything after the sixth, such as an alpha pair, is
    // ignored.
    const float r = float(scanHexPair(text.mid(0, 2))) / 255.0f;
    const float g = float(scanHexPair(text.mid(2, 2))) / 255.0f;
    const float b = float(scanHexPair(text.mid(4, 2))) / 255.0f;
    return QColor::fromRgbF(r, g, b, 1.0f);
}

QImage QSCommon::scaleToSize(const QImage &image, const QSizeF &size)
{
    // toSize rounds each side, so sides under half a pixel become empty and the result is a null
    // image.
    const QSize pixels = size.toSize();
    if (pixels.isEmpty())
        return {};
    QImage scaled(pixels, QImage::Format_ARGB32_Premultiplied);
    scaled.fill(Qt::transparent);
    if (!image.isNull()) {
        QPainter painter(&scaled);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The picture is stretched to the whole rect without keeping its aspect ratio. A null
        // source leaves a transparent image of the requested size.
        painter.drawImage(QRectF(QPointF(0, 0), size), image);
    }
    return scaled;
}

QImage QSCommon::getSubImage(const QRect &rect, const QImage &image)
{
    // normalized() flips rects with negative sides, and the intersection clips them to the
    // picture's bounds.
    const QRect inside = rect.normalized().intersected(image.rect());
    if (image.isNull() || inside.isEmpty())
        return {};
    QImage part = image.copy(inside);
    // copy() keeps the source's device pixel ratio; setting it to 1 makes the part's logical size
    // equal its pixel size.
    part.setDevicePixelRatio(1.0);
    return part;
}

void QSCommon::isDisIDNull(const QString &text, const std::function<void()> &disIDNull,
                           const std::function<void()> &disIDNoNull)
{
    // Either callback may be empty and is then skipped.
    if (text.isEmpty()) {
        if (disIDNull)
            disIDNull();
    } else if (disIDNoNull) {
        disIDNoNull();
    }
}

QImage QSCommon::cancelDefaultBlue(const QImage &image)
{
    return image;
}

QString QSCommon::TurnToTime(const QString &text)
{
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    // Texts that are not real times, such as month 13, fail to parse and give "0".
    const QDateTime local = QDateTime::fromString(text, format);
    if (!local.isValid())
        return QStringLiteral("0");
    QTimeZone shanghai(QByteArrayLiteral("Asia/Shanghai"));
    if (!shanghai.isValid())
        shanghai = QTimeZone(8 * 3600); // no zone database: China has kept UTC+8 since 1991
    // The wall-clock fields are read as Shanghai time whatever the device's time zone is.
    const QDateTime there(local.date(), local.time(), shanghai);
    if (!there.isValid())
        return QStringLiteral("0");
    return QString::number(there.toSecsSinceEpoch());
}

float QSCommon::floatValue(const QString &text)
{
    return ReplyNumber::floatFromText(text);
}

qint64 QSCommon::integerValue(const QString &text)
{
    return ReplyNumber::integerFromText(text);
}
