#pragma once
// The device's location service and compass as the app reads them. A phone
// reports real fixes; the simulated AR platform derives them from the AR
// camera's pose (sim/sim_location.h), in the desktop app too, whose default
// world stands at the deployment's fixed place. A fixed service serves tests.
// Scenes reach them through Location() and Compass(), which answer as a
// device without the service (disabled by the user, heading 0) when the
// platform offers none.
#include <string>

namespace vesk {

enum class LocationServiceStatus { Stopped, Initializing, Running, Failed };
// "Stopped", "Initializing", "Running", "Failed".
const char* ToString(LocationServiceStatus status);

struct LocationInfo {
    float latitude = 0;            // degrees
    float longitude = 0;           // degrees
    double altitude = 0;           // metres
    float horizontalAccuracy = 0;  // metres
    float verticalAccuracy = 0;    // metres
    double timestamp = 0;          // seconds since the epoch of the fix
};

class ILocationService {
public:
    virtual ~ILocationService() = default;
    // Whether the user has location switched on for the device.
    virtual bool isEnabledByUser() const = 0;
    virtual LocationServiceStatus status() const = 0;
    virtual void Start(float desiredAccuracyInMeters, float updateDistanceInMeters) = 0;
    virtual void Stop() = 0;
    // The last fix; meaningful once the service has been running.
    virtual LocationInfo lastData() const = 0;
};

class ICompass {
public:
    virtual ~ICompass() = default;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    // Degrees from true north, clockwise, 0..360.
    virtual float trueHeading() const = 0;
    virtual float magneticHeading() const { return trueHeading(); }
    // Degrees; negative when unknown.
    virtual float headingAccuracy() const { return -1; }
};

// A place that does not move: the service runs as soon as it is started.
class FixedLocationService : public ILocationService {
public:
    explicit FixedLocationService(LocationInfo where, bool enabledByUser = true)
        : where_(where), enabledByUser_(enabledByUser) {}
    bool isEnabledByUser() const override { return enabledByUser_; }
    LocationServiceStatus status() const override { return status_; }
    void Start(float desiredAccuracyInMeters, float updateDistanceInMeters) override;
    void Stop() override { status_ = LocationServiceStatus::Stopped; }
    LocationInfo lastData() const override { return where_; }
    void setLocation(const LocationInfo& where) { where_ = where; }

private:
    LocationInfo where_;
    bool enabledByUser_;
    LocationServiceStatus status_ = LocationServiceStatus::Stopped;
};

class FixedCompass : public ICompass {
public:
    explicit FixedCompass(float heading) : heading_(heading) {}
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override { enabled_ = enabled; }
    float trueHeading() const override { return heading_; }
    void setHeading(float heading) { heading_ = heading; }

private:
    float heading_;
    bool enabled_ = false;
};

class Engine;

// The app's services, or stand-ins for a device without them.
ILocationService& Location(Engine& engine);
ICompass& Compass(Engine& engine);

}  // namespace vesk
