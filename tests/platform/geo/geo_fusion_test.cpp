// The Earth from a location fix and a compass: the state, the camera's pose
// on the Earth and its accuracies for a table of readings, and places on the
// Earth back in session space.
#include "platform/geo/geo_fusion.h"

#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>
#include <cmath>

namespace vesk::test {
namespace {

constexpr double kLat = 44.39123, kLon = 8.980497;

// Metres between two places, and the bearing from the first to the second.
double Distance(double lat1, double lon1, double lat2, double lon2, double* bearing = nullptr) {
    double s = 0, a1 = 0, a2 = 0;
    GeographicLib::Geodesic::WGS84().Inverse(lat1, lon1, lat2, lon2, s, a1, a2);
    if (bearing) *bearing = std::fmod(a1 + 360, 360);
    return s;
}

Pose Facing(double yawDegrees, Vec3 position = Vec3(0)) {
    return {position, AngleAxis(static_cast<float>(yawDegrees), Vec3(0, 1, 0))};
}

TEST(GeoFusion, ReadingsGiveTheStateThePoseAndHonestAccuracies) {
    struct Case {
        const char* name;
        std::optional<GeoFix> fix;
        std::optional<HeadingReading> heading;
        double cameraYaw;  // session yaw of the camera when the readings came
        double now;
        TrackingState state;
        double horizontal, vertical, headingAccuracy, cameraHeading;
    } cases[] = {
        {"nothing yet", std::nullopt, std::nullopt, 0, 0, TrackingState::None, 0, 0, 0, 0},
        {"a fix, no compass", GeoFix{kLat, kLon, 19.0, 4, 3, 0}, std::nullopt, 0, 0, TrackingState::None, 0, 0, 0, 0},
        {"a compass, no fix", std::nullopt, HeadingReading{90, 10, 0}, 0, 0, TrackingState::None, 0, 0, 0, 0},
        {"good fix and compass", GeoFix{kLat, kLon, 19.0, 4, 3, 0}, HeadingReading{90, 10, 0}, 0, 0,
         TrackingState::Tracking, 4, 3, 10, 90},
        {"the camera turned in the session", GeoFix{kLat, kLon, 19.0, 4, 3, 0}, HeadingReading{90, 10, 0}, 30, 0,
         TrackingState::Tracking, 4, 3, 10, 90},
        {"accuracy grows with the fix's age", GeoFix{kLat, kLon, 19.0, 4, 3, 0}, HeadingReading{-170, 10, 19}, 0, 20,
         TrackingState::Tracking, 5, 4, 10, -170},
        {"a fix too rough to place", GeoFix{kLat, kLon, 19.0, 40, 30, 0}, HeadingReading{0, 10, 0}, 0, 0,
         TrackingState::Limited, 40, 30, 10, 0},
        {"an uncalibrated compass", GeoFix{kLat, kLon, 19.0, 4, 3, 0}, HeadingReading{0, 45, 0}, 0, 0,
         TrackingState::Limited, 4, 3, 45, 0},
        {"no altitude accuracy: modelled from horizontal", GeoFix{kLat, kLon, 19.0, 4, std::nullopt, 0},
         HeadingReading{0, 10, 0}, 0, 0, TrackingState::Tracking, 4, 6, 10, 0},
        {"no altitude at all", GeoFix{kLat, kLon, std::nullopt, 4, std::nullopt, 0}, HeadingReading{0, 10, 0}, 0, 0,
         TrackingState::Tracking, 4, 1000, 10, 0},
        {"the fix went stale", GeoFix{kLat, kLon, 19.0, 4, 3, 0}, HeadingReading{0, 10, 40}, 0, 40, TrackingState::None,
         6, 5, 10, 0},
        {"the compass went quiet", GeoFix{kLat, kLon, 19.0, 4, 3, 10}, HeadingReading{0, 10, 0}, 0, 10,
         TrackingState::None, 4, 3, 10, 0},
        {"a fix that is no place", GeoFix{95, kLon, 19.0, 4, 3, 0}, HeadingReading{0, 10, 0}, 0, 0, TrackingState::None,
         0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeoFusion f;
        const Pose camera = Facing(c.cameraYaw, {1, 1.5f, 2});
        if (c.fix) f.AddFix(*c.fix, camera);
        if (c.heading) f.AddHeading(*c.heading, camera);
        EXPECT_EQ(f.State(c.now), c.state);
        const GeospatialPose p = f.ToGeo(camera, c.now);
        EXPECT_NEAR(p.horizontalAccuracy, c.horizontal, 1e-9);
        EXPECT_NEAR(p.verticalAccuracy, c.vertical, 1e-9);
        EXPECT_NEAR(p.headingAccuracy, c.headingAccuracy, 1e-9);
        EXPECT_NEAR(p.orientationYawAccuracy, c.headingAccuracy, 1e-9);
        if (f.hasFix() && f.hasHeading()) {
            EXPECT_NEAR(p.heading, c.cameraHeading, 1e-4);
            EXPECT_NEAR(Distance(kLat, kLon, p.latitude, p.longitude), 0, 1e-6) << "the camera is at the fix";
            EXPECT_NEAR(p.altitude, c.fix->altitude.value_or(0), 1e-6);
        }
    }
}

TEST(GeoFusion, PosesAwayFromTheFixGoAlongTheCompassAndComeBack) {
    GeoFusion f;
    // The camera looks along session +X; the compass says that is east-north-east (60°).
    const Pose camera = Facing(90, {2, 1.4f, -1});
    f.AddFix({kLat, kLon, 19.0, 3, 2, 0}, camera);
    f.AddHeading({60, 5, 0}, camera);
    ASSERT_EQ(f.State(0), TrackingState::Tracking);

    // 20 m ahead of the camera and 3 m up.
    const Pose ahead = Facing(90, camera.position + Vec3(20, 3, 0));
    const GeospatialPose g = f.ToGeo(ahead, 0);
    double bearing = 0;
    EXPECT_NEAR(Distance(kLat, kLon, g.latitude, g.longitude, &bearing), 20, 0.01);
    EXPECT_NEAR(bearing, 60, 0.01);
    EXPECT_NEAR(g.altitude, 22, 0.01);
    EXPECT_NEAR(g.heading, 60, 1e-3);
    // 5° of compass error swings a point 20 m away by 1.75 m.
    EXPECT_NEAR(g.horizontalAccuracy, std::hypot(3.0, 20 * std::tan(5 * std::numbers::pi / 180)), 1e-6);

    const std::optional<Pose> back = f.ToSession(g.latitude, g.longitude, g.altitude, g.eunRotation);
    ASSERT_TRUE(back);
    EXPECT_NEAR(glm::distance(back->position, ahead.position), 0, 1e-3);
    EXPECT_NEAR(std::abs(glm::dot(back->rotation, ahead.rotation)), 1, 1e-5);
    EXPECT_FALSE(f.ToSession(91, 0, 0, Quat(1, 0, 0, 0)));
}

TEST(GeoFusion, ALaterFixReplacesTheOneInUseOnlyWhenItIsAsGoodAsThatOneHasBecome) {
    GeoFusion f;
    const Pose camera = Facing(0);
    f.AddHeading({0, 5, 0}, camera);
    f.AddFix({kLat, kLon, 19.0, 3, 2, 0}, camera);
    // A rougher fix 50 m north soon after: the first stays (it has aged to 3.5 m only).
    f.AddFix({kLat + 50 / 111'000.0, kLon, 19.0, 8, 6, 10}, camera);
    EXPECT_NEAR(f.ToGeo(camera, 10).horizontalAccuracy, 3.5, 1e-9);
    EXPECT_NEAR(Distance(kLat, kLon, f.ToGeo(camera, 10).latitude, kLon), 0, 1e-6);
    f.AddHeading({0, 5, 38}, camera);
    EXPECT_EQ(f.State(38), TrackingState::Tracking) << "fixes still come, so the Earth is not lost";
    // After 100 s the kept one is worse than a new 8 m fix.
    f.AddHeading({0, 5, 100}, camera);
    f.AddFix({kLat + 50 / 111'000.0, kLon, 19.0, 8, 6, 100}, camera);
    EXPECT_NEAR(f.ToGeo(camera, 100).horizontalAccuracy, 8, 1e-9);
    EXPECT_NEAR(Distance(kLat, kLon, f.ToGeo(camera, 100).latitude, kLon), 50, 0.5);
}

TEST(GeoFusion, TheHeadingFollowsTheCompassSmoothlyAndIgnoresACameraLookingDown) {
    GeoFusion f;
    const Pose camera = Facing(0);
    f.AddFix({kLat, kLon, 19.0, 3, 2, 0}, camera);
    f.AddHeading({350, 5, 0}, camera);
    EXPECT_NEAR(f.ToGeo(camera, 0).heading, -10, 1e-4);
    // Across north, half a time constant later: part of the way, not through south.
    f.AddHeading({10, 5, 0.5 * std::log(2.0)}, camera);
    EXPECT_NEAR(f.ToGeo(camera, 0.4).heading, 0, 1e-3);
    const Pose down{Vec3(0), AngleAxis(89, Vec3(1, 0, 0))};
    f.AddHeading({180, 5, 1}, down);
    EXPECT_NEAR(f.ToGeo(camera, 1).heading, 0, 1e-3);
}

TEST(GeoFusion, TheRearCameraBearingFromDeviceOrientationAngles) {
    struct Case {
        double alpha, beta, gamma;
        std::optional<double> bearing;
    } cases[] = {
        {0, 90, 0, 0},            // upright, facing north
        {270, 90, 0, 90},         // turned clockwise to the east (alpha counts anticlockwise)
        {90, 90, 0, 270},         // west
        {180, 60, 0, 180},        // south, tilted back a little
        {0, 0, -90, 90},          // landscape, flat side up: the camera looks east
        {0, 0, 0, std::nullopt},  // flat on a table: the camera looks at it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.alpha << " " << c.beta << " " << c.gamma);
        const std::optional<double> b = CameraBearingFromOrientation(c.alpha, c.beta, c.gamma);
        ASSERT_EQ(b.has_value(), c.bearing.has_value());
        if (b) {
            EXPECT_NEAR(std::fmod(*b - *c.bearing + 540, 360) - 180, 0, 1e-6);
        }
    }
}

}  // namespace
}  // namespace vesk::test
