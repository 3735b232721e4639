#pragma once

#include "core/qswgs84togcj02.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class RWLocationManager;

// What reverse geocoding tells about a position; any part may be empty.
struct RWPlacemark
{
    QString name;
    QString administrativeArea; // province
    QString locality;           // city
    QString subLocality;        // district
};

struct RWLocationError
{
    QString message;
};

// One request's position source, made anew for every request. It reports
// to its delegate: positions through locationManager(manager, locations),
// errors through locationManager(manager, error).
class RWPlatformLocationManager
{
public:
    virtual ~RWPlatformLocationManager() = default;

    void setDelegate(RWLocationManager *delegate) { m_delegate = delegate; }
    [[nodiscard]] RWLocationManager *delegate() const { return m_delegate; }
    // Metres; negative is the best the device can do.
    void setDesiredAccuracy(double metres) { m_desiredAccuracy = metres; }
    [[nodiscard]] double desiredAccuracy() const { return m_desiredAccuracy; }
    void setDistanceFilter(double metres) { m_distanceFilter = metres; }
    [[nodiscard]] double distanceFilter() const { return m_distanceFilter; }

    virtual void requestWhenInUseAuthorization() = 0;
    virtual void startUpdatingLocation() = 0;
    virtual void stopUpdatingLocation() = 0;

    static constexpr double bestAccuracy = -1.0;

private:
    QPointer<RWLocationManager> m_delegate;
    double m_desiredAccuracy = 100.0;
    double m_distanceFilter = 0.0;
};

// The device's location services: whether they are on, what the user
// allowed, a position source per request and reverse geocoding.
class RWLocationPlatform
{
public:
    enum class AuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Always = 3, WhenInUse = 4 };
    using GeocodeCompletion = std::function<void(const QList<RWPlacemark> &placemarks, const RWLocationError &error)>;

    virtual ~RWLocationPlatform() = default;
    [[nodiscard]] virtual bool locationServicesEnabled() const = 0;
    [[nodiscard]] virtual AuthorizationStatus authorizationStatus() const = 0;
    [[nodiscard]] virtual std::unique_ptr<RWPlatformLocationManager> makeLocationManager() = 0;
    virtual void reverseGeocodeLocation(const QSLocationCoordinate &location, GeocodeCompletion completion) = 0;
};

// This machine has no position source: location services count as off,
// so a request tells the user how to turn them on.
class RWStandInLocationPlatform : public RWLocationPlatform
{
public:
    [[nodiscard]] bool locationServicesEnabled() const override;
    [[nodiscard]] AuthorizationStatus authorizationStatus() const override;
    [[nodiscard]] std::unique_ptr<RWPlatformLocationManager> makeLocationManager() override;
    void reverseGeocodeLocation(const QSLocationCoordinate &location, GeocodeCompletion completion) override;
};

// Finds the device's position once and hands back its place name,
// province, city and district. Main thread only.
class RWLocationManager : public QObject
{
    Q_OBJECT
public:
    using LocationBlock = std::function<void(const QString &name, const QString &province, const QString &city,
                                             const QString &district)>;

    static RWLocationManager *locationManager();

    // The platform the requests use (the stand-in unless set; tests and a
    // port with a position source set their own).
    static void setPlatform(std::shared_ptr<RWLocationPlatform> platform);
    [[nodiscard]] static std::shared_ptr<RWLocationPlatform> platform();

    // Starts one request; a later request takes over the block.
    void startLocation(LocationBlock block);

    // Reports of the request's position source.
    void locationManager(RWPlatformLocationManager *manager, const QList<QSLocationCoordinate> &locations);
    void locationManager(RWPlatformLocationManager *manager, const RWLocationError &error);

    [[nodiscard]] LocationBlock location() const;
    void setLocation(LocationBlock block);
    // The position source of the current request.
    [[nodiscard]] RWPlatformLocationManager *platformLocationManager() const { return m_locationManager.get(); }

    static inline const QString alertTitle = QStringLiteral("提示");
    static inline const QString alertMessage = QStringLiteral("需要开启定位服务,请到设置->隐私,打开定位服务");
    static inline const QString alertButton = QStringLiteral("我知道了");

private:
    RWLocationManager() = default;

    mutable std::mutex m_blockMutex; // the block is an atomic property
    LocationBlock m_location;
    std::unique_ptr<RWPlatformLocationManager> m_locationManager;
};
