#include "live/panorama/equirectprojector.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// atan2 from a minimax polynomial for atan on [0, 1], folded into the
// other octants: within about 1e-5 radians, several times cheaper than the
// library's.
inline double fastAtan2(double y, double x)
{
    const double ax = std::abs(x);
    const double ay = std::abs(y);
    const double hi = std::max(ax, ay);
    if (hi == 0)
        return 0;
    const double t = std::min(ax, ay) / hi;
    const double t2 = t * t;
    double r = t
        * (0.99997726 + t2 * (-0.33262347 + t2 * (0.19354346 + t2 * (-0.11643287 + t2 * (0.05265332 + t2 * -0.01172120)))));
    if (ay > ax)
        r = M_PI_2 - r;
    if (x < 0)
        r = M_PI - r;
    return y < 0 ? -r : r;
}

} // namespace

void EquirectProjector::setView(double yaw, double pitch)
{
    // A drag or a sensor can hand over NaN or infinity; the table's
    // float-to-int steps are undefined for them, so such an angle is
    // ignored and the view keeps the one it had.
    if (!std::isfinite(yaw))
        yaw = m_yaw;
    if (!std::isfinite(pitch))
        pitch = m_pitch;
    yaw = std::remainder(yaw, 360.0);
    pitch = qBound(-89.0, pitch, 89.0);
    if (yaw == m_yaw && pitch == m_pitch)
        return;
    m_yaw = yaw;
    m_pitch = pitch;
    m_dirty = true;
}

void EquirectProjector::setFieldOfView(double horizontalDegrees)
{
    if (!std::isfinite(horizontalDegrees))
        return;
    horizontalDegrees = qBound(20.0, horizontalDegrees, 150.0);
    if (horizontalDegrees == m_fov)
        return;
    m_fov = horizontalDegrees;
    m_dirty = true;
}

void EquirectProjector::setStereo(bool stereo)
{
    if (stereo == m_stereo)
        return;
    m_stereo = stereo;
    m_dirty = true;
}

void EquirectProjector::setOutputSize(const QSize &size)
{
    if (size == m_output)
        return;
    m_output = size;
    m_dirty = true;
}

void EquirectProjector::rebuild(const QSize &source, qsizetype stride)
{
    const int ow = m_output.width();
    const int oh = m_output.height();
    const int sw = source.width();
    const int sh = source.height();
    const qsizetype pixels = qsizetype(ow) * oh;
    m_rowOffsets.resize(pixels);
    m_columns.resize(pixels);
    ++m_builds;
    // As many fraction bits as leave room for a column plus a whole turn.
    m_fractionBits = 16;
    while (m_fractionBits > 0 && (quint64(sw) << (m_fractionBits + 1)) > quint64(0xffffffffu))
        --m_fractionBits;
    const double unit = double(quint64(1) << m_fractionBits);

    const int eyes = m_stereo ? 2 : 1;
    const int eyeWidth = qMax(1, ow / eyes);
    const double tanX = std::tan(qDegreesToRadians(m_fov) / 2);
    const double tanY = tanX * double(oh) / eyeWidth;
    const double cp = std::cos(qDegreesToRadians(m_pitch)), sp = std::sin(qDegreesToRadians(m_pitch));

    // One eye's columns; a stereo band shows the same view twice. The rays
    // of column ex and of its mirror (eyeWidth - 1 - ex) differ only in the
    // sign of nx: the same latitude, the opposite longitude. So each row
    // works out half an eye with a fast arc tangent (good to 1e-5 radians,
    // a hundredth of a source pixel) and mirrors the rest: a tilt rebuilds
    // the table every frame of a drag.
    QVector<double> nxOf(eyeWidth);
    for (int ex = 0; ex < eyeWidth; ++ex)
        nxOf[ex] = (2.0 * (ex + 0.5) / eyeWidth - 1.0) * tanX;
    const int half = (eyeWidth + 1) / 2;
    QVector<quint32> eyeOffsets(eyeWidth);
    QVector<quint32> eyeColumns(eyeWidth);
    const double wholeTurn = double(sw) * unit;
    for (int y = 0; y < oh; ++y) {
        const double ny = (1.0 - 2.0 * (y + 0.5) / oh) * tanY; // up is positive
        // Camera ray (nx, ny, 1) pitched about the x axis; the yaw is added
        // to its longitude when a frame is drawn.
        const double y1 = ny * cp + sp;
        const double z1 = -ny * sp + cp;
        for (int ex = 0; ex < half; ++ex) {
            const double nx = nxOf[ex];
            const double lon = fastAtan2(nx, z1);                        // -pi..pi
            const double lat = fastAtan2(y1, std::sqrt(nx * nx + z1 * z1)); // -pi/2..pi/2
            const double column = qBound(0.0, (lon / (2 * M_PI) + 0.5) * sw, double(sw));
            const int v = qBound(0, int((0.5 - lat / M_PI) * sh), sh - 1);
            const quint32 offset = quint32(qsizetype(v) * stride);
            eyeOffsets[ex] = offset;
            eyeColumns[ex] = quint32(column * unit);
            const int mirror = eyeWidth - 1 - ex;
            if (mirror != ex) {
                eyeOffsets[mirror] = offset;
                eyeColumns[mirror] = quint32(qBound(0.0, (double(sw) - column) * unit, wholeTurn));
            }
        }
        quint32 *offsets = m_rowOffsets.data() + qsizetype(y) * ow;
        quint32 *columns = m_columns.data() + qsizetype(y) * ow;
        for (int x = 0; x < ow; x += eyeWidth) {
            const int n = qMin(eyeWidth, ow - x);
            std::copy_n(eyeOffsets.constData(), n, offsets + x);
            std::copy_n(eyeColumns.constData(), n, columns + x);
        }
    }
    m_tableSource = source;
    m_tableStride = stride;
    m_tablePitch = m_pitch;
    m_tableFov = m_fov;
    m_tableStereo = m_stereo;
    m_tableOutput = m_output;
}

bool EquirectProjector::tableFits(const QSize &source, qsizetype stride) const
{
    return m_builds > 0 && source == m_tableSource && stride == m_tableStride && m_pitch == m_tablePitch
           && m_fov == m_tableFov && m_stereo == m_tableStereo && m_output == m_tableOutput;
}

QImage EquirectProjector::project(const QImage &source)
{
    if (source.isNull() || m_output.isEmpty())
        return {};
    QImage src = source;
    if (src.depth() != 32)
        src = src.convertToFormat(QImage::Format_RGB32);
    if ((m_dirty || src.size() != m_tableSource || src.bytesPerLine() != m_tableStride)
        && !tableFits(src.size(), src.bytesPerLine()))
        rebuild(src.size(), src.bytesPerLine());
    m_dirty = false;

    QImage out(m_output, src.format() == QImage::Format_ARGB32_Premultiplied ? QImage::Format_ARGB32_Premultiplied
                                                                              : QImage::Format_RGB32);
    const int ow = m_output.width();
    const int oh = m_output.height();
    const quint32 sw = quint32(src.width());
    // The yaw as a shift along the source row, in [0, one turn).
    double turn = m_yaw / 360.0;
    turn -= std::floor(turn);
    const quint32 shift = qMin(quint32(turn * sw * double(quint64(1) << m_fractionBits)),
                               (sw << m_fractionBits) - 1);
    const int bits = m_fractionBits;
    const uchar *pixels = src.constBits();
    for (int y = 0; y < oh; ++y) {
        auto *dst = reinterpret_cast<quint32 *>(out.scanLine(y));
        const quint32 *offsets = m_rowOffsets.constData() + qsizetype(y) * ow;
        const quint32 *columns = m_columns.constData() + qsizetype(y) * ow;
        for (int x = 0; x < ow; ++x) {
            quint32 u = (columns[x] + shift) >> bits;
            if (u >= sw)
                u -= sw;
            dst[x] = *reinterpret_cast<const quint32 *>(pixels + offsets[x] + qsizetype(u) * 4);
        }
    }
    return out;
}
