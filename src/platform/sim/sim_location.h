#pragma once
// The simulated location service and compass, derived from the AR camera's
// pose and the world's geographic origin: the service reports a fix once it
// has started and then whenever the camera has moved the update distance;
// the compass reads the camera's heading.
#include <functional>

#include "platform/engine/math.h"
#include "platform/services/location.h"

namespace vesk {

class SimARWorld;

class SimLocationService : public ILocationService {
public:
    // `wallClock`: seconds since 1970, for the fixes' timestamps.
    SimLocationService(SimARWorld& world, std::function<double()> wallClock)
        : world_(world), wallClock_(std::move(wallClock)) {}

    bool isEnabledByUser() const override;
    void Start(float desiredAccuracyInMeters, float updateDistanceInMeters) override;
    void Stop() override;
    LocationServiceStatus status() const override { return status_; }
    LocationInfo lastData() const override { return last_; }

    // Advances start-up and reports new fixes (run every frame after the world's tick).
    void Tick();

private:
    void Fix();

    SimARWorld& world_;
    std::function<double()> wallClock_;
    LocationServiceStatus status_ = LocationServiceStatus::Stopped;
    double startedAt_ = 0;
    float updateDistance_ = 0;
    LocationInfo last_;
    Vec3 lastFixPosition_{0};
};

class SimCompass : public ICompass {
public:
    explicit SimCompass(SimARWorld& world) : world_(world) {}
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override { enabled_ = enabled; }
    float trueHeading() const override;
    float magneticHeading() const override { return trueHeading(); }  // no declination in the simulation
    float headingAccuracy() const override;

private:
    SimARWorld& world_;
    bool enabled_ = false;
};

}  // namespace vesk
