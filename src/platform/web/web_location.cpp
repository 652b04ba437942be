/*
 * Serves location and compass readings from the browser, and from the previously installed
 * services while the browser has none. The browser's callbacks leave their latest values in
 * Module.veskGeo and Module.veskCompass, and the C++ side polls these, so nothing calls into C++
 * when a fix arrives. WebLocationService, WatchBrowserPosition and ReadBrowserFix share one
 * Module.veskGeo and with it one watch. InstallWebLocation has to run once the services it wraps
 * are in place, since it fetches them and hands them to the new ones as fallbacks.
 */
#include "platform/web/web_location.h"

#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/sim/sim_location.h"

namespace vesk {
namespace {

// clang-format off
EM_JS(void, vesk_geo_start, (int highAccuracy), {
    const g = Module.veskGeo || (Module.veskGeo = {state: 0, error: ""});
    if (!navigator.geolocation) { g.state = 2; g.error = "this browser has no geolocation"; return; }
    if (g.watch !== undefined) return;
    g.watch = navigator.geolocation.watchPosition(
        (p) => {
            g.state = 1;
            g.fix = [p.coords.latitude, p.coords.longitude, p.coords.altitude || 0, p.coords.accuracy || 0,
                     p.coords.altitudeAccuracy || 0, p.timestamp / 1000];
            // As given, NaN where the device gives none (the Earth's fusion reads these).
            g.raw = [p.coords.latitude, p.coords.longitude, p.coords.altitude == null ? NaN : p.coords.altitude,
                     p.coords.accuracy, p.coords.altitudeAccuracy == null ? NaN : p.coords.altitudeAccuracy];
            g.seq = (g.seq || 0) + 1;
        },
        (e) => { if (g.state !== 1) { g.state = 2; g.error = e.message || ("error " + e.code); } },
        {enableHighAccuracy: !!highAccuracy, maximumAge: 5000, timeout: 30000});
});
// clang-format on

// clang-format off
EM_JS(void, vesk_geo_stop, (void), {
    const g = Module.veskGeo;
    if (!g || g.watch === undefined) return;
    navigator.geolocation.clearWatch(g.watch);
    g.watch = undefined;
});
// clang-format on

// 0: nothing yet, 1: a fix (written to out[0..5]), 2: failed.
// clang-format off
EM_JS(int, vesk_geo_read, (double* out), {
    const g = Module.veskGeo;
    if (!g) return 0;
    if (g.state === 1) for (let i = 0; i < 6; ++i) HEAPF64[(out >> 3) + i] = g.fix[i];
    return g.state;
});
// clang-format on

// The latest fix as given into out[0..4]; returns its sequence number (0:
// none yet), or -1 once the browser refused to give a position.
// clang-format off
EM_JS(int, vesk_geo_raw, (double* out), {
    const g = Module.veskGeo;
    if (!g) return 0;
    if (g.state === 2) return -1;
    if (!g.raw) return 0;
    for (let i = 0; i < 5; ++i) HEAPF64[(out >> 3) + i] = g.raw[i];
    return g.seq;
});
// clang-format on

// clang-format off
EM_JS(char*, vesk_geo_error, (void), {
    const text = (Module.veskGeo && Module.veskGeo.error) || "";
    const n = lengthBytesUTF8(text) + 1;
    const p = _malloc(n);
    stringToUTF8(text, p, n);
    return p;
});
// clang-format on

// The heading from the device orientation events, or a negative number
// while none has come. iOS gives webkitCompassHeading; others alpha of an
// absolute orientation (counter-clockwise from north).
// clang-format off
EM_JS(double, vesk_compass_heading, (void), {
    if (!Module.veskCompass) {
        // The first call adds the listeners and returns -1, as no event can have come yet; later
        // calls only read the stored heading.
        Module.veskCompass = {heading: -1};
        // Alpha grows counter-clockwise and a heading clockwise, hence the subtraction: alpha 90
        // gives 270, and the modulo turns the 360 of alpha 0 into 0. An event with neither kind of
        // heading leaves the stored one alone.
        const take = (e) => {
            if (typeof e.webkitCompassHeading === "number") Module.veskCompass.heading = e.webkitCompassHeading;
            else if (e.absolute && typeof e.alpha === "number") Module.veskCompass.heading = (360 - e.alpha) % 360;
        };
        window.addEventListener("deviceorientationabsolute", take);
        window.addEventListener("deviceorientation", take);
    }
    return Module.veskCompass.heading;
});
// clang-format on

class WebLocationService : public ILocationService {
public:
    WebLocationService(std::shared_ptr<ILocationService> fallback, Log& log)
        : fallback_(std::move(fallback)), log_(log) {}

    bool isEnabledByUser() const override { return !fallback_ || fallback_->isEnabledByUser(); }
    LocationServiceStatus status() const override {
        // Tested before the browser's state, because the shared watch may already hold a fix for
        // WatchBrowserPosition while this service is not started.
        if (!started_) return LocationServiceStatus::Stopped;
        double fix[6];
        switch (vesk_geo_read(fix)) {
            case 1:
                return LocationServiceStatus::Running;
            case 2:
                NoteFallback();
                return fallback_ ? fallback_->status() : LocationServiceStatus::Failed;
            default:
                return LocationServiceStatus::Initializing;
        }
    }
    void Start(float desiredAccuracyInMeters, float updateDistanceInMeters) override {
        started_ = true;
        // The fallback starts along with the watch, not only after a failure, because lastData()
        // reads it until the first fix arrives.
        if (fallback_) fallback_->Start(desiredAccuracyInMeters, updateDistanceInMeters);
        // Below 100 m asks for high accuracy: 10 passes 1, 500 passes 0. The choice counts only if
        // this call opens the watch; one already running keeps its options.
        vesk_geo_start(desiredAccuracyInMeters < 100 ? 1 : 0);
    }
    void Stop() override {
        started_ = false;
        // Clears the watch but not the stored state and fix, so lastData() still returns the last
        // browser position after a stop.
        vesk_geo_stop();
        if (fallback_) fallback_->Stop();
    }
    LocationInfo lastData() const override {
        double fix[6];
        if (vesk_geo_read(fix) == 1) {
            LocationInfo info;
            info.latitude = static_cast<float>(fix[0]);
            info.longitude = static_cast<float>(fix[1]);
            // Altitude and the accuracies are 0 where the browser gives none, as vesk_geo_start
            // stores 0 for null in this array; a missing altitude is NaN only in the one
            // ReadBrowserFix reads.
            info.altitude = fix[2];
            info.horizontalAccuracy = static_cast<float>(fix[3]);
            info.verticalAccuracy = static_cast<float>(fix[4]);
            info.timestamp = fix[5];
            return info;
        }
        return fallback_ ? fallback_->lastData() : LocationInfo{};
    }

private:
    // Called from status(), which is const and may run often, so the mutable noted_ limits the log
    // to one line per service object.
    void NoteFallback() const {
        if (noted_) return;
        noted_ = true;
        char* error = vesk_geo_error();
        log_.Info(std::string("The browser gives no location (") + error + "): the simulated world's is used");
        // The text was allocated with _malloc on the JavaScript side and belongs to the caller;
        // the log line above has its own copy.
        std::free(error);
    }
    std::shared_ptr<ILocationService> fallback_;
    Log& log_;
    bool started_ = false;
    mutable bool noted_ = false;
};

class WebCompass : public ICompass {
public:
    explicit WebCompass(std::shared_ptr<ICompass> fallback) : fallback_(std::move(fallback)) {}
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override {
        enabled_ = enabled;
        if (fallback_) fallback_->setEnabled(enabled);
    }
    float trueHeading() const override {
        const double heading = vesk_compass_heading();
        // Zero is a valid heading (north), so only negative values go to the fallback. enabled_
        // does not gate the reading.
        if (heading >= 0) return static_cast<float>(heading);
        return fallback_ ? fallback_->trueHeading() : 0.0f;
    }

private:
    std::shared_ptr<ICompass> fallback_;
    bool enabled_ = false;
};

}  // namespace

void WatchBrowserPosition() {
    vesk_geo_start(1);
}

// `out` needs room for five doubles and is left untouched when the result is 0 or -1. A changed
// number means a new fix; a -1 can still be followed by fixes if the watch later succeeds.
int ReadBrowserFix(double* out) {
    return vesk_geo_raw(out);
}

// The old services are fetched before Set replaces them, and the shared pointers keep them alive
// as fallbacks.
void InstallWebLocation(Engine& engine) {
    auto& s = engine.services();
    auto simLocation = s.GetShared<ILocationService>();
    auto simCompass = s.GetShared<ICompass>();
    s.Set<ILocationService>(std::make_unique<WebLocationService>(simLocation, engine.log()));
    s.Set<ICompass>(std::make_unique<WebCompass>(simCompass));
    vesk_compass_heading();  // starts listening
    // The simulated service follows the AR camera each frame, as the simulated
    // platform's own pump would if it still found it.
    if (auto sim = std::dynamic_pointer_cast<SimLocationService>(simLocation))
        engine.AddFramePump([sim] { sim->Tick(); });
}

}  // namespace vesk
