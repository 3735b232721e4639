#include "live/panorama/equirectprojector.h"

#include <QtMath>

#include <cmath>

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
    m_table.resize(qsizetype(ow) * oh);
    ++m_builds;

    const int eyes = m_stereo ? 2 : 1;
    const int eyeWidth = qMax(1, ow / eyes);
    const double tanX = std::tan(qDegreesToRadians(m_fov) / 2);
    const double tanY = tanX * double(oh) / eyeWidth;
    const double cy = std::cos(qDegreesToRadians(m_yaw)), sy = std::sin(qDegreesToRadians(m_yaw));
    const double cp = std::cos(qDegreesToRadians(m_pitch)), sp = std::sin(qDegreesToRadians(m_pitch));

    for (int y = 0; y < oh; ++y) {
        const double ny = (1.0 - 2.0 * (y + 0.5) / oh) * tanY; // up is positive
        quint32 *row = m_table.data() + qsizetype(y) * ow;
        for (int x = 0; x < ow; ++x) {
            const int ex = qMin(x % eyeWidth, eyeWidth - 1);
            const double nx = (2.0 * (ex + 0.5) / eyeWidth - 1.0) * tanX;
            // Camera ray (nx, ny, 1): pitch about the x axis, then yaw about y.
            const double y1 = ny * cp + sp;
            const double z1 = -ny * sp + cp;
            const double x2 = nx * cy + z1 * sy;
            const double z2 = -nx * sy + z1 * cy;
            const double lon = std::atan2(x2, z2);                       // -pi..pi
            const double lat = std::atan2(y1, std::sqrt(x2 * x2 + z2 * z2)); // -pi/2..pi/2
            int u = int((lon / (2 * M_PI) + 0.5) * sw);
            int v = int((0.5 - lat / M_PI) * sh);
            u = (u % sw + sw) % sw;
            v = qBound(0, v, sh - 1);
            row[x] = quint32(qsizetype(v) * stride + qsizetype(u) * 4);
        }
    }
    m_tableSource = source;
    m_tableStride = stride;
    m_dirty = false;
}

QImage EquirectProjector::project(const QImage &source)
{
    if (source.isNull() || m_output.isEmpty())
        return {};
    QImage src = source;
    if (src.depth() != 32)
        src = src.convertToFormat(QImage::Format_RGB32);
    if (m_dirty || src.size() != m_tableSource || src.bytesPerLine() != m_tableStride)
        rebuild(src.size(), src.bytesPerLine());

    QImage out(m_output, src.format() == QImage::Format_ARGB32_Premultiplied ? QImage::Format_ARGB32_Premultiplied
                                                                              : QImage::Format_RGB32);
    const int ow = m_output.width();
    const int oh = m_output.height();
    const quint32 *table = m_table.constData();
    const uchar *bits = src.constBits();
    for (int y = 0; y < oh; ++y) {
        auto *dst = reinterpret_cast<quint32 *>(out.scanLine(y));
        const quint32 *row = table + qsizetype(y) * ow;
        for (int x = 0; x < ow; ++x)
            dst[x] = *reinterpret_cast<const quint32 *>(bits + row[x]);
    }
    return out;
}
