#pragma once

// A position in degrees, latitude first.
struct QSLocationCoordinate
{
    double latitude = 0;
    double longitude = 0;
};

// WGS-84 positions (as satellites give them) to the GCJ-02 positions maps
// of mainland China use. Outside the box around China nothing changes.
class QSWGS84TOGCJ02
{
public:
    QSWGS84TOGCJ02() = delete;

    [[nodiscard]] static QSLocationCoordinate transformFromWGSToGCJ(QSLocationCoordinate wgs);
    // Strictly outside the box; a point on its border counts as inside.
    [[nodiscard]] static bool isLocationOutOfChina(QSLocationCoordinate location);
    [[nodiscard]] static double transformLatWithX(double x, double y);
    [[nodiscard]] static double transformLonWithX(double x, double y);
};
