#pragma once
// A running app with the simulated AR platform on a world of the test's own,
// an AR rig in an empty scene, and helpers to move the camera and let time pass.
#include <gtest/gtest.h>

#include "platform/ar/ar_anchor_manager.h"
#include "platform/ar/ar_plane_manager.h"
#include "platform/ar/ar_raycast_manager.h"
#include "platform/ar/ar_rig.h"
#include "platform/ar/ar_session_components.h"
#include "platform/engine/render_components.h"
#include "platform/sim/sim_ar_cloud.h"
#include "platform/sim/sim_ar_install.h"
#include "platform/sim/sim_ar_world.h"
#include "support/test_app.h"

namespace vesk {
// State names in test messages.
inline void PrintTo(CloudAnchorState s, std::ostream* os) {
    *os << ToString(s);
}
inline void PrintTo(PromiseState s, std::ostream* os) {
    *os << ToString(s);
}
inline void PrintTo(TrackableType s, std::ostream* os) {
    *os << ToString(s);
}
inline void PrintTo(TrackingState s, std::ostream* os) {
    *os << ToString(s);
}
inline void PrintTo(ARSessionState s, std::ostream* os) {
    *os << ToString(s);
}
}  // namespace vesk

namespace vesk::test {

// A floor of 10 x 10 m around the origin and a 4 x 3 m wall 4 m ahead, found at once.
inline SimARWorldDesc RoomWorld() {
    SimARWorldDesc w = DefaultSimARWorld();
    w.planes.clear();
    w.planes.push_back({"floor", {0, 0, 0}, {0, 1, 0}, {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}});
    w.planes.push_back({"wall", {0, 1.5f, 4}, {0, 0, -1}, {{-2, -1.5f}, {2, -1.5f}, {2, 1.5f}, {-2, 1.5f}}});
    w.featurePointSpacing = 0;
    w.detectionSeconds = 0;
    w.sessionStartSeconds = 0;
    w.hostSeconds = 0.5;
    w.resolveSeconds = 0.25;
    return w;
}

// One run of the app: a fresh data directory, the simulation and a rig.
struct ARSimApp {
    void StartWorld(SimARWorldDesc world, SimAROptions options = {}) {
        sim = InstallSimAR(app.engine(), std::move(world), std::move(options));
        app.engine().scenes().Register("ARTest", [this](Scene& s) { rig = BuildARRig(s); });
        app.Load("ARTest");
    }
    void Seconds(double s) { app.Run(s); }
    SimARWorld& world() { return *sim.world; }

    TestApp app;
    SimAR sim;
    ARRig rig;
};

class ARSimTest : public ::testing::Test, public ARSimApp {};

inline void ExpectNear(const Vec3& a, const Vec3& b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace vesk::test
