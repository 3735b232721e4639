/*
 * Shifts a WGS-84 coordinate by the GCJ-02 offset. Two polynomial-and-sine series give raw offsets
 * measured from 35°N, 105°E, and these are then turned from arc lengths on the ellipsoid into
 * degrees. Points outside the box, or with a NaN part, come back unchanged.
 */
#include "qswgs84togcj02.h"

#include <cmath>

namespace {
constexpr double pi = 3.141592653589793;
// Krasovsky 1940 ellipsoid.
constexpr double a = 6378245.0;
constexpr double ee = 0.006693421622965943;
} // namespace

bool QSWGS84TOGCJ02::isLocationOutOfChina(QSLocationCoordinate location)
{
    return location.longitude < 72.004 || location.longitude > 137.8347 || location.latitude < 0.8293
        || location.latitude > 55.8271;
}

QSLocationCoordinate QSWGS84TOGCJ02::transformFromWGSToGCJ(QSLocationCoordinate wgs)
{
    // NaN fails every comparison of the box; keep it out explicitly.
    if (std::isnan(wgs.latitude) || std::isnan(wgs.longitude) || isLocationOutOfChina(wgs))
        return wgs;
    // Both series take the distance from 105°E and from 35°N: for (39.9, 116.4) that is x = 11.4,
    // y = 4.9.
    double dLat = transformLatWithX(wgs.longitude - 105.0, wgs.latitude - 35.0);
    double dLon = transformLonWithX(wgs.longitude - 105.0, wgs.latitude - 35.0);
    const double radLat = wgs.latitude / 180.0 * pi;
    const double magic = 1 - ee * std::sin(radLat) * std::sin(radLat);
    const double sqrtMagic = std::sqrt(magic);
    // a(1−ee)/magic^1.5 is the meridian's radius of curvature and a/√magic·cos(lat) the parallel's
    // radius, so each line divides an arc length by the matching radius and turns it into degrees.
    dLat = (dLat * 180.0) / ((a * (1 - ee)) / (magic * sqrtMagic) * pi);
    dLon = (dLon * 180.0) / (a / sqrtMagic * std::cos(radLat) * pi);
    return {wgs.latitude + dLat, wgs.longitude + dLon};
}

double QSWGS84TOGCJ02::transformLatWithX(double x, double y)
{
    double ret = -100.0 + 2.0 * x + 3.0 * y + 0.2 * y * y + 0.1 * x * y + 0.2 * std::sqrt(std::fabs(x));
    ret += (20.0 * std::sin(6.0 * x * pi) + 20.0 * std::sin(2.0 * x * pi)) * 2.0 / 3.0;
    ret += (20.0 * std::sin(y * pi) + 40.0 * std::sin(y / 3.0 * pi)) * 2.0 / 3.0;
    ret += (160.0 * std::sin(y / 12.0 * pi) + 320.0 * std::sin(y * pi / 30.0)) * 2.0 / 3.0;
    return ret;
}

double QSWGS84TOGCJ02::transformLonWithX(double x, double y)
{
    double ret = 300.0 + x + 2.0 * y + 0.1 * x * x + 0.1 * x * y + 0.1 * std::sqrt(std::fabs(x));
    ret += (20.0 * std::sin(6.0 * x * pi) + 20.0 * std::sin(2.0 * x * pi)) * 2.0 / 3.0;
    ret += (20.0 * std::sin(x * pi) + 40.0 * std::sin(x / 3.0 * pi)) * 2.0 / 3.0;
    ret += (150.0 * std::sin(x / 12.0 * pi) + 300.0 * std::sin(x / 30.0 * pi)) * 2.0 / 3.0;
    return ret;
}
