/*
 * Runs one-shot position requests through a replaceable platform that by default reports location
 * services as off, so a request only shows the alert. With a platform that has services, each
 * request makes a fresh position source, makes this manager its delegate and starts it. When
 * positions arrive, the last one is reverse geocoded and the source is stopped. The first
 * placemark then goes to whichever block is stored when the geocoder answers, read under the block
 * mutex.
 */
#include "rwlocationmanager.h"

#include "platform/base/logging.h"
#include "platform/kits/phoneapplication.h"
#include "platform/widgets/alertview.h"

namespace {
// A function-local static, so the default platform exists on first use whatever the order of
// static initialisation; setPlatform() assigns through this reference.
std::shared_ptr<RWLocationPlatform> &platformRef()
{
    static std::shared_ptr<RWLocationPlatform> platform = std::make_shared<RWStandInLocationPlatform>();
    return platform;
}

// Its start only logs and it never calls the delegate, so a request that gets it receives no
// answer.
class StandInLocationManager : public RWPlatformLocationManager
{
public:
    void requestWhenInUseAuthorization() override { }
    void startUpdatingLocation() override { qCInfo(lcKit) << "no position source on this machine"; }
    void stopUpdatingLocation() override { }
};
} // namespace

bool RWStandInLocationPlatform::locationServicesEnabled() const
{
    qCInfo(lcKit) << "location services are not present on this machine";
    return false;
}

RWLocationPlatform::AuthorizationStatus RWStandInLocationPlatform::authorizationStatus() const
{
    return AuthorizationStatus::NotDetermined;
}

std::unique_ptr<RWPlatformLocationManager> RWStandInLocationPlatform::makeLocationManager()
{
    return std::make_unique<StandInLocationManager>();
}

// Answers at once with no placemarks and an error; the geocode callback in locationManager()
// returns on an empty list, so no block runs.
void RWStandInLocationPlatform::reverseGeocodeLocation(const QSLocationCoordinate &, GeocodeCompletion completion)
{
    qCInfo(lcKit) << "reverse geocoding is not present on this machine";
    if (completion)
        completion({}, RWLocationError{QStringLiteral("no geocoder")});
}

RWLocationManager *RWLocationManager::locationManager()
{
    static RWLocationManager *shared = nullptr;
    static std::once_flag once;
    // Made once and never deleted, so the pointer stays valid for the whole process.
    std::call_once(once, [] { shared = new RWLocationManager; });
    return shared;
}

void RWLocationManager::setPlatform(std::shared_ptr<RWLocationPlatform> platform)
{
    platformRef() = platform ? std::move(platform) : std::make_shared<RWStandInLocationPlatform>();
}

std::shared_ptr<RWLocationPlatform> RWLocationManager::platform()
{
    return platformRef();
}

RWLocationManager::LocationBlock RWLocationManager::location() const
{
    std::lock_guard lock(m_blockMutex);
    return m_location;
}

void RWLocationManager::setLocation(LocationBlock block)
{
    std::lock_guard lock(m_blockMutex);
    m_location = std::move(block);
}

void RWLocationManager::startLocation(LocationBlock block)
{
    setLocation(std::move(block));
    // The local shared pointer keeps this platform alive for the whole call, even if setPlatform()
    // replaces it meanwhile.
    const std::shared_ptr<RWLocationPlatform> source = platform();
    // NotDetermined passes this test, so the authorization request below can still ask the user.
    if (source->locationServicesEnabled()
        && source->authorizationStatus() != RWLocationPlatform::AuthorizationStatus::Denied) {
        // The old source stops before the new one replaces it, so it cannot
        // report into the new request.
        if (m_locationManager)
            m_locationManager->stopUpdatingLocation();
        m_locationManager = source->makeLocationManager();
        if (!m_locationManager)
            return;
        m_locationManager->setDelegate(this);
        m_locationManager->setDesiredAccuracy(RWPlatformLocationManager::bestAccuracy);
        m_locationManager->setDistanceFilter(1000.0);
        if (qh::PhoneApplication::sharedApplication()->systemVersion() >= 8.0)
            m_locationManager->requestWhenInUseAuthorization();
        m_locationManager->startUpdatingLocation();
        return;
    }
    // The block was already stored above, so it stays set even though no source is started here.
    qh::AlertView::show(alertTitle, alertMessage, alertButton, {});
}

void RWLocationManager::locationManager(RWPlatformLocationManager *manager, const QList<QSLocationCoordinate> &locations)
{
    if (!manager || locations.isEmpty())
        return;
    // The geocoder may answer after this object is gone; the QPointer turns that late answer into
    // a no-op.
    QPointer<RWLocationManager> self(this);
    platform()->reverseGeocodeLocation(locations.last(), [self](const QList<RWPlacemark> &placemarks,
                                                                const RWLocationError &) {
        if (!self || placemarks.isEmpty())
            return;
        // The block is read when the answer comes, not when the request began, so a
        // startLocation() made in between receives this earlier position's place.
        const LocationBlock block = self->location();
        if (!block)
            return;
        const RWPlacemark &first = placemarks.first();
        block(first.name, first.administrativeArea, first.locality, first.subLocality);
    });
    // Stops before the geocoder answers: one position is all a request wants.
    manager->stopUpdatingLocation();
}

void RWLocationManager::locationManager(RWPlatformLocationManager *, const RWLocationError &error)
{
    // Errors are only logged; the stored block is not called, so the caller hears nothing.
    qCInfo(lcKit).noquote() << QStringLiteral("失败") << error.message;
}
