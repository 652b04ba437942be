#include "platform/web/web_geospatial.h"

#include <emscripten.h>

#include <cmath>
#include <memory>

#include "platform/ar/ar_framework.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/geo/fused_earth.h"
#include "platform/services/services.h"
#include "platform/web/web_location.h"

namespace vesk {
namespace {

// The absolute orientation event carries no accuracy of its own: the
// orientation a phone fuses from its magnetometer is good to about this
// outdoors, away from steel and cars.
constexpr double kAbsoluteOrientationAccuracy = 15;

// Starts listening to the orientation events (once), kept as the latest
// with a sequence number.
// clang-format off
EM_JS(void, vesk_earth_start, (void), {
    const e = Module.veskEarth || (Module.veskEarth = {orientSeq: 0});
    if (e.started) return;
    e.started = true;
    const take = (ev) => {
        if (typeof ev.webkitCompassHeading === "number") {
            e.orient = [2, ev.webkitCompassHeading, typeof ev.webkitCompassAccuracy === "number" ? ev.webkitCompassAccuracy : -1, 0];
        } else if (ev.absolute && typeof ev.alpha === "number") {
            e.orient = [1, ev.alpha, ev.beta || 0, ev.gamma || 0];
        } else {
            return;
        }
        e.orientSeq++;
    };
    window.addEventListener("deviceorientationabsolute", take);
    window.addEventListener("deviceorientation", take);
});
// clang-format on

// out[0..3] the latest orientation: [1, alpha, beta, gamma] or [2, compass heading, its accuracy, 0].
// clang-format off
EM_JS(int, vesk_earth_orientation, (double* out), {
    const e = Module.veskEarth;
    if (!e || !e.orient) return 0;
    for (let i = 0; i < 4; ++i) HEAPF64[(out >> 3) + i] = e.orient[i];
    return e.orientSeq;
});
// clang-format on

std::optional<double> Given(double v) {
    return std::isnan(v) ? std::nullopt : std::optional<double>(v);
}

}  // namespace

void InstallWebGeospatial(Engine& engine) {
    auto& s = engine.services();
    std::shared_ptr<IAREarth> fallback = s.GetShared<IAREarth>();
    Engine* e = &engine;
    auto clock = [e] { return e->time().unscaledTime(); };
    auto& earth = static_cast<FusedEarth&>(
        s.Set<IAREarth>(std::make_unique<FusedEarth>([e] { return e->services().Get<IARFramework>(); }, clock)));
    earth.SetFallback(fallback.get());
    struct Seen {
        int fix = 0, orientation = 0;
        bool noted = false;
    };
    auto seen = std::make_shared<Seen>();
    engine.AddFramePump([e, &earth, fallback, seen, clock] {
        if (earth.geospatialMode() != GeospatialMode::Enabled) return;
        vesk_earth_start();
        WatchBrowserPosition();
        // A fix or a heading is tied to the camera's session pose when it is
        // taken: before the session tracks there is none, so they wait (the
        // browser repeats neither while the device stands still).
        IARFramework* ar = e->services().Get<IARFramework>();
        const bool tracking = ar && ar->trackingState() == TrackingState::Tracking;
        const double now = clock();
        double v[5];
        const int fix = ReadBrowserFix(v);
        if (fix < 0) {
            if (!seen->noted) {
                seen->noted = true;
                e->log().Info("The browser gives no location: the simulated world's Earth is used");
            }
            earth.SetFallbackActive(fallback != nullptr);
        } else if (tracking && fix != seen->fix) {
            seen->fix = fix;
            earth.SetFallbackActive(false);
            earth.AddFix({v[0], v[1], Given(v[2]), v[3], Given(v[4]), now});
        }
        const int orientation = vesk_earth_orientation(v);
        if (tracking && orientation != 0 && orientation != seen->orientation) {
            seen->orientation = orientation;
            if (v[0] == 1) {
                if (auto bearing = CameraBearingFromOrientation(v[1], v[2], v[3]))
                    earth.AddHeading({*bearing, kAbsoluteOrientationAccuracy, now});
            } else if (v[2] >= 0) {  // a negative accuracy: the compass is not calibrated
                earth.AddHeading({v[1], v[2], now});
            }
        }
    });
}

}  // namespace vesk
