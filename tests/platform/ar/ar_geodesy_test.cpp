// Geodesy of the simulated world: world poses to geospatial poses and back
// through geospatial anchors, against GeographicLib's geodesics.
#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>

#include "ar_sim_fixture.h"
#include "platform/ar/ar_earth_manager.h"
#include "platform/ar/ar_geospatial.h"
#include "platform/services/location.h"
#include "platform/sim/sim_ar_geodesy.h"

namespace vesk::test {
namespace {

// Checks the conversion between world coordinates and latitude, longitude and altitude, first on
// its own and then through the earth and anchor managers. An independent geodesic solver measures
// each step, so an error made alike in both directions of the conversion cannot hide. The later
// tests convert poses to geospatial ones, build anchors from them and expect the poses back, which
// works only once the earth is tracking.
TEST(SimGeodesy, WorldAxesPointAlongTheHeading) {
    // One hundred metres along world +X and +Z, for three headings of +Z.
    struct Case {
        double heading;
        Vec3 step;
        // A step along +Z has the heading itself as its azimuth, and +X lies 90 degrees further
        // clockwise. With heading 200, -X gives 200 + 90 + 180 = 470, which is 110.
        double bearing;  // azimuth of the step, degrees clockwise from north
    } cases[] = {
        {0, {0, 0, 100}, 0},    {0, {100, 0, 0}, 90},    {90, {0, 0, 100}, 90},
        {90, {100, 0, 0}, 180}, {-30, {0, 0, 100}, 330}, {200, {-100, 0, 0}, 110},
    };
    const auto& wgs = GeographicLib::Geodesic::WGS84();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "heading " << c.heading << " step " << c.step.x << "," << c.step.z);
        SimGeodesy g(44.39123, 8.980497, 10, c.heading);
        GeoPoint a = g.ToGeo({0, 0, 0}), b = g.ToGeo(c.step);
        EXPECT_NEAR(a.latitude, 44.39123, 1e-9);
        EXPECT_NEAR(a.longitude, 8.980497, 1e-9);
        double distance = 0, azi1 = 0, azi2 = 0;
        wgs.Inverse(a.latitude, a.longitude, b.latitude, b.longitude, distance, azi1, azi2);
        EXPECT_NEAR(distance, 100, 0.01);
        // The solver returns azimuths from -180 to 180, so -30 has to become 330 before the
        // comparison.
        EXPECT_NEAR(std::fmod(azi1 + 360, 360), c.bearing, 0.01);
        EXPECT_NEAR(b.altitude, 10, 0.01);  // the tangent plane rises under a millimetre in 100 m
        EXPECT_NEAR(g.Bearing(c.step), c.bearing, 1e-3);
    }
}

TEST(SimGeodesy, PointsRoundTripWithinAMillimetre) {
    // A southern latitude and a heading off the compass axes make swapped axes or a wrong sign
    // show up in the result.
    SimGeodesy g(-33.8688, 151.2093, 58, 37);
    for (Vec3 p : {Vec3(0, 0, 0), Vec3(1.25f, -0.5f, 3.75f), Vec3(-850, 12, 1200), Vec3(2000, 300, -1500)}) {
        Vec3 back = g.ToWorld(g.ToGeo(p));
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y << "," << p.z);
        // The allowance grows with distance: the last point is about 2518 metres out, which gives
        // roughly 1.5 millimetres.
        ExpectNear(back, p, 0.001f + 2e-7f * glm::length(p));  // float world coordinates set the floor
    }
}

class GeospatialRoundTrip : public ARSimTest {};

TEST_F(GeospatialRoundTrip, PoseToGeospatialPoseToAnchorPose) {
    SimARWorldDesc w = RoomWorld();
    // At this heading both world axes mix north and east, so the rotation has to be right and not
    // just the offsets.
    w.heading = 73;
    w.earthTrackingSeconds = 0.5;
    StartWorld(w);
    rig.extensions->setGeospatialMode(GeospatialMode::Enabled);
    // Anchors from geospatial coordinates are refused until the earth tracks, so the loop below
    // must not start earlier.
    ASSERT_TRUE(app.RunUntil([&] { return rig.earthManager->EarthTrackingState() == TrackingState::Tracking; }, 2));

    const Pose poses[] = {
        {{0, 0, 0}, Quat(1, 0, 0, 0)},
        {{2.5f, 0.1f, 4}, EulerToQuat({0, 30, 0})},
        {{-40, 3, 125}, EulerToQuat({10, 250, 5})},
    };
    for (const Pose& p : poses) {
        GeospatialPose geo = rig.earthManager->Convert(p);
        EXPECT_EQ(geo.horizontalAccuracy, w.horizontalAccuracy);
        ARGeospatialAnchor* a =
            rig.anchorManager->AddAnchor(geo.latitude, geo.longitude, geo.altitude, geo.eunRotation);
        ASSERT_NE(a, nullptr);
        // A new geospatial anchor sits at the session origin until the next update.
        ExpectNear(a->gameObject().position(), Vec3(0), 1e-6f);
        app.Frames(1);
        ExpectNear(a->gameObject().position(), p.position, 0.001f);
        // A quaternion and its negative describe the same rotation, hence the absolute value. A
        // dot product of 0.99999 allows a difference of about half a degree.
        EXPECT_GT(std::abs(glm::dot(a->gameObject().rotation(), p.rotation)), 0.99999f);
    }
}

TEST_F(GeospatialRoundTrip, CameraPoseHeadingAndTrackingGate) {
    SimARWorldDesc w = RoomWorld();
    w.heading = 90;  // world +Z points east
    w.earthTrackingSeconds = 1;
    StartWorld(w);
    world().SetCameraPose({0, 1.5f, 0}, -90, 0);  // looking along world -X: north
    EXPECT_EQ(rig.earthManager->EarthTrackingState(), TrackingState::None);
    EXPECT_EQ(rig.anchorManager->AddAnchor(44.0, 9.0, 0.0, Quat(1, 0, 0, 0)), nullptr);  // mode still off

    rig.extensions->setGeospatialMode(GeospatialMode::Enabled);
    // Half of the one second that tracking needs: the state and the camera's geospatial pose are
    // still empty. The further 0.6 seconds below bring the total to 1.1.
    Seconds(0.5);
    EXPECT_EQ(rig.earthManager->EarthTrackingState(), TrackingState::None);
    EXPECT_EQ(rig.earthManager->CameraGeospatialPose().latitude, 0);
    Seconds(0.6);
    ASSERT_EQ(rig.earthManager->EarthTrackingState(), TrackingState::Tracking);
    GeospatialPose cam = rig.earthManager->CameraGeospatialPose();
    // The world's heading of 90 and the camera's yaw of -90 add up to north.
    EXPECT_NEAR(cam.heading, 0, 1e-3);
    EXPECT_NEAR(cam.latitude, w.latitude, 1e-7);
    EXPECT_NEAR(cam.altitude, 1.5, 1e-3);
    // Facing north, the camera's rotation in the East-Up-North frame is the identity.
    EXPECT_GT(std::abs(cam.eunRotation.w), 0.99999f);
    EXPECT_NEAR(Compass(app.engine()).trueHeading(), 0, 0) << "the compass is off until enabled";
    Compass(app.engine()).setEnabled(true);
    EXPECT_NEAR(Compass(app.engine()).trueHeading(), 0, 1e-3);
    // No frame runs before the next reading, so the compass has to follow the camera's current
    // pose.
    world().TurnCamera(45, 0);
    EXPECT_NEAR(Compass(app.engine()).trueHeading(), 45, 1e-3);
}

TEST_F(GeospatialRoundTrip, FaultsKeepTheEarthFromTracking) {
    SimARWorldDesc w = RoomWorld();
    w.faults.geospatialSupport = FeatureSupported::Unsupported;
    StartWorld(w);
    EXPECT_EQ(rig.earthManager->IsGeospatialModeSupported(GeospatialMode::Enabled), FeatureSupported::Unsupported);
    rig.extensions->setGeospatialMode(GeospatialMode::Enabled);
    // The mode is enabled and time passes, so only the missing support can keep the earth from
    // tracking and the anchor from being made.
    Seconds(3);
    EXPECT_EQ(rig.earthManager->EarthTrackingState(), TrackingState::None);
    EXPECT_EQ(rig.anchorManager->AddAnchor(44.0, 9.0, 0.0, Quat(1, 0, 0, 0)), nullptr);
}

}  // namespace
}  // namespace vesk::test
