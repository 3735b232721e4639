#pragma once

#include <QImage>
#include <QSize>
#include <QVector>

// Projects an equirectangular (2:1, longitude across, latitude down)
// picture onto a flat view looking in a direction. The per-pixel source
// positions are kept in a table built for yaw 0: turning left or right only
// adds the same longitude to every pixel, which is a shift along the source
// row, so the table is rebuilt only when the view tilts, zooms or changes
// size, or the source size changes; each frame then costs one gather and
// one add per output pixel, whatever the yaw.
class EquirectProjector
{
public:
    // Degrees; yaw 0 looks at the picture's centre, positive yaw to the
    // right, positive pitch up (clamped to ±89).
    void setView(double yaw, double pitch);
    void setFieldOfView(double horizontalDegrees); // clamped to 20..150
    // Two eyes side by side, each half the output width.
    void setStereo(bool stereo);
    void setOutputSize(const QSize &size);

    [[nodiscard]] double yaw() const { return m_yaw; }
    [[nodiscard]] double pitch() const { return m_pitch; }
    [[nodiscard]] double fieldOfView() const { return m_fov; }
    [[nodiscard]] bool isStereo() const { return m_stereo; }
    [[nodiscard]] QSize outputSize() const { return m_output; }

    // The view of `source` (any 32-bit format is read as is; others are
    // converted first). Null when the source or output is empty.
    [[nodiscard]] QImage project(const QImage &source);

    // How often the table was rebuilt (tests and benchmarks).
    [[nodiscard]] int tableBuilds() const { return m_builds; }

private:
    void rebuild(const QSize &source, qsizetype stride);
    [[nodiscard]] bool tableFits(const QSize &source, qsizetype stride) const;

    double m_yaw = 0;
    double m_pitch = 0;
    double m_fov = 90;
    bool m_stereo = false;
    QSize m_output;
    QSize m_tableSource;
    qsizetype m_tableStride = 0;
    double m_tablePitch = 0;
    double m_tableFov = 0;
    bool m_tableStereo = false;
    QSize m_tableOutput;
    bool m_dirty = true;
    // Per output pixel: the byte offset of its source row, and its source
    // column at yaw 0 in fixed point (m_fractionBits below the point).
    QVector<quint32> m_rowOffsets;
    QVector<quint32> m_columns;
    int m_fractionBits = 16;
    int m_builds = 0;
};
