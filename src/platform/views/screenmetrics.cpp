/*
 * Keeps the screen size and scale in a single instance made on first use. The constructor reads
 * the configured size, the static setters emit changed only when a value really differs, and reset
 * reloads the configuration. A size is accepted only if it is one of the four listed sizes.
 */
#include "platform/views/screenmetrics.h"

#include "platform/base/appconfig.h"
#include "platform/base/logging.h"

namespace qh {

namespace {
const QList<QSizeF> kSupported = {QSizeF(375, 667), QSizeF(320, 480), QSizeF(320, 568), QSizeF(414, 736)};
const QSizeF kDefaultSize(375, 667);

QSizeF parseSize(const QString &text)
{
    // "375x667" splits into two parts, and " 414 X 736 " also parses because the text is trimmed
    // and lowered first. Any other text gives an empty size, which isSupported rejects.
    const QStringList parts = text.trimmed().toLower().split(QLatin1Char('x'));
    if (parts.size() != 2)
        return {};
    bool okW = false;
    bool okH = false;
    const double w = parts.at(0).trimmed().toDouble(&okW);
    const double h = parts.at(1).trimmed().toDouble(&okH);
    if (!okW || !okH)
        return {};
    return QSizeF(w, h);
}
} // namespace

ScreenMetrics::ScreenMetrics()
{
    loadFromConfig();
}

ScreenMetrics *ScreenMetrics::instance()
{
    static ScreenMetrics *metrics = new ScreenMetrics;
    return metrics;
}

void ScreenMetrics::loadFromConfig()
{
    const QString configured = AppConfig::instance().value(QStringLiteral("screen/size"));
    const QSizeF size = parseSize(configured);
    if (isSupported(size)) {
        m_size = size;
    } else {
        // An unset setting falls back without a warning; only one that is set but unsupported is
        // logged.
        if (!configured.isEmpty())
            qCWarning(lcUi) << "unsupported screen size setting" << configured << "- using 375x667";
        m_size = kDefaultSize;
    }
    m_scale = 1.0;
}

QSizeF ScreenMetrics::size()
{
    return instance()->m_size;
}

qreal ScreenMetrics::scale()
{
    return instance()->m_scale;
}

qreal ScreenMetrics::heightFactor()
{
    const qreal h = height();
    // On 375x667 the factor is 667 / 568 ≈ 1.17; on 320x480 it stays 1.
    return h > 480 ? h / 568.0 : 1.0;
}

bool ScreenMetrics::setSize(const QSizeF &size)
{
    if (!isSupported(size)) {
        qCWarning(lcUi) << "refusing unsupported screen size" << size;
        return false;
    }
    ScreenMetrics *m = instance();
    if (m->m_size != size) {
        m->m_size = size;
        Q_EMIT m->changed();
    }
    return true;
}

bool ScreenMetrics::setSize(const QString &text)
{
    return setSize(parseSize(text));
}

void ScreenMetrics::setScale(qreal scale)
{
    ScreenMetrics *m = instance();
    // A zero or negative scale is ignored, so the scale stays positive.
    if (scale <= 0 || m->m_scale == scale)
        return;
    m->m_scale = scale;
    Q_EMIT m->changed();
}

void ScreenMetrics::reset()
{
    ScreenMetrics *m = instance();
    const QSizeF oldSize = m->m_size;
    const qreal oldScale = m->m_scale;
    m->loadFromConfig();
    if (oldSize != m->m_size || oldScale != m->m_scale)
        Q_EMIT m->changed();
}

QList<QSizeF> ScreenMetrics::supportedSizes()
{
    return kSupported;
}

bool ScreenMetrics::isSupported(const QSizeF &size)
{
    return kSupported.contains(size);
}

} // namespace qh
