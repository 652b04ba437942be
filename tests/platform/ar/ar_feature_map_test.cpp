// Feature-map quality of the simulated world and the map-quality indicator
// fed with it; the simulated location service and its faults.
#include <gtest/gtest.h>

#include "ar_sim_fixture.h"
#include "platform/ar/ar_map_quality_indicator.h"
#include "platform/engine/physics.h"
#include "platform/services/location.h"

namespace vesk::test {
namespace {

// Places the simulated camera around an anchor and asks the anchor manager how well the
// surroundings are mapped for hosting. The world gathers viewing directions as frames run, so a
// test moves with StandAround, which also runs a frame, and only then reads QualityHere. The
// location tests use the same fixture for the service that derives its position from the camera.
class FeatureMap : public ARSimTest {
protected:
    // Stands `distance` from `anchor` at the compass-style angle (degrees about +Y, 0 = -Z side), looking at it.
    void StandAround(Vec3 anchor, float angle, float distance, float height = 1.2f) {
        // The distance is measured along the floor and the height comes on top. At angle 0,
        // distance 1.5 and height 1.2 the eye is at anchor + (0, 1.2, -1.5), which gives yaw 0 and
        // a pitch of about 38.7 degrees downwards; at angle 90 it stands on the +X side.
        const float a = angle * kDegToRad;
        Vec3 eye = anchor + Vec3(std::sin(a) * distance, height, -std::cos(a) * distance);
        Vec3 d = glm::normalize(anchor - eye);
        world().SetCameraPose(eye, std::atan2(d.x, d.z) * kRadToDeg, -std::asin(d.y) * kRadToDeg);
        app.Frames(1);
    }
    FeatureMapQuality QualityHere() {
        return rig.anchorManager->EstimateFeatureMapQualityForHosting(
            {rig.cameraObject->position(), rig.cameraObject->rotation()});
    }
};

TEST_F(FeatureMap, QualityGrowsWithViewingDirectionsAndFallsWithDistance) {
    StartWorld(RoomWorld());
    const Vec3 at{0, 0, 2};
    StandAround(at, 0, 1.5f);
    EXPECT_EQ(QualityHere(), FeatureMapQuality::Insufficient) << "nothing to map yet";
    ARAnchor* anchor = rig.anchorManager->AddAnchor({at, Quat(1, 0, 0, 0)});
    ASSERT_NE(anchor, nullptr);
    // No frame has run since the anchor was added, yet the current view already counts as one
    // direction.
    EXPECT_EQ(world().SectorsSeen(anchor->trackableId), 1);
    EXPECT_EQ(QualityHere(), FeatureMapQuality::Insufficient);
    StandAround(at, 50, 1.5f);
    EXPECT_EQ(QualityHere(), FeatureMapQuality::Sufficient);
    StandAround(at, 100, 1.5f);
    StandAround(at, 150, 1.5f);
    // The stops at 0, 50, 100 and 150 degrees each fall into a different sector.
    EXPECT_EQ(world().SectorsSeen(anchor->trackableId), 4);
    EXPECT_EQ(QualityHere(), FeatureMapQuality::Good);
    StandAround(at, 150, 4.5f);  // the same views blur from farther away
    EXPECT_EQ(QualityHere(), FeatureMapQuality::Insufficient);
    world().SetCameraPose({0, 1.5f, 0}, 180, 0);  // looking away from the anchor
    app.Frames(1);
    EXPECT_EQ(QualityHere(), FeatureMapQuality::Insufficient);
}

TEST_F(FeatureMap, IndicatorReachesTheThresholdAfterAWalkAroundTheAnchor) {
    StartWorld(RoomWorld());
    const Vec3 at{0, 0, 2};
    StandAround(at, 0, 1.5f);
    ARAnchor* anchor = rig.anchorManager->AddAnchor({at, Quat(1, 0, 0, 0)});
    ASSERT_NE(anchor, nullptr);
    SceneObject& go = BuildMapQualityIndicator(app.scene(), &anchor->gameObject());
    auto* indicator = go.GetComponent<MapQualityIndicator>();
    indicator->DrawIndicator(PlaneAlignment::HorizontalUp, rig.camera);

    // Straight above: the top view, nothing recorded.
    world().SetCameraPose(at + Vec3(0, 1.5f, 0.01f), 0, 89);
    app.Frames(1);
    indicator->UpdateQualityState(QualityHere());
    indicator->Refresh();
    EXPECT_TRUE(indicator->ReachTopviewAngle());
    EXPECT_EQ(indicator->qualityScore(), 0);

    // Walk the half circle in front of the arc and back, feeding the quality as the scene does.
    bool reached = false;
    // Each pass has 25 stops, 7.5 degrees apart. The second negates the angle and so walks back
    // from 90 to -90; both loops end as soon as the threshold is reached.
    for (int pass = 0; pass < 2 && !reached; ++pass)
        for (float angle = -90; angle <= 90 && !reached; angle += 7.5f) {
            StandAround(at, pass == 0 ? angle : -angle, 1.2f);
            // The quality of this stop must be handed over before Refresh, and the score is read
            // after it.
            indicator->UpdateQualityState(QualityHere());
            indicator->Refresh();
            // At 1.2 across and 1.2 up the camera looks down at 45 degrees, which must not count
            // as the top view.
            EXPECT_FALSE(indicator->ReachTopviewAngle());
            reached = indicator->ReachQualityThreshold();
        }
    EXPECT_TRUE(reached) << "score " << indicator->qualityScore();
    EXPECT_GE(indicator->qualityScore(), indicator->QualityThreshold);
}

TEST_F(FeatureMap, LocationServiceFollowsTheCamera) {
    SimARWorldDesc w = RoomWorld();
    w.locationStartSeconds = 0.5;
    StartWorld(w);
    ILocationService& loc = Location(app.engine());
    EXPECT_TRUE(loc.isEnabledByUser());
    EXPECT_EQ(loc.lastData().latitude, 0) << "no fix before the service runs";
    loc.Start(1, 0.1f);
    EXPECT_EQ(loc.status(), LocationServiceStatus::Initializing);
    // Just over the half second that the service needs to start.
    Seconds(0.6);
    ASSERT_EQ(loc.status(), LocationServiceStatus::Running);
    EXPECT_NEAR(loc.lastData().latitude, 44.39123f, 1e-5f);
    EXPECT_NEAR(loc.lastData().longitude, 8.980497f, 1e-5f);
    const float before = loc.lastData().latitude;
    // Start asked for updates every 0.1 metres, so a step of 0.05 leaves the last fix exactly as
    // it was.
    world().MoveCamera({0, 0, 0.05f});  // under the update distance
    app.Frames(1);
    EXPECT_EQ(loc.lastData().latitude, before);
    world().MoveCamera({0, 0, 100});  // a hundred metres north
    app.Frames(1);
    // One degree of latitude is taken as 111100 metres, so the step is about 0.0009 degrees. The
    // tolerance is about two metres, well above the float spacing at this latitude.
    EXPECT_NEAR(loc.lastData().latitude - before, 100 / 111100.0f, 2e-5f);
}

TEST_F(FeatureMap, LocationFaults) {
    for (bool disabled : {true, false}) {
        SCOPED_TRACE(disabled ? "disabled" : "failing");
        // A fresh description in each round keeps the first fault from carrying over into the
        // second.
        SimARWorldDesc w = RoomWorld();
        (disabled ? w.faults.locationDisabled : w.faults.locationFails) = true;
        sim = InstallSimAR(app.engine(), w);
        // Both faults end in the same failed status; only this flag tells a service switched off
        // by the user from one that fails.
        EXPECT_EQ(Location(app.engine()).isEnabledByUser(), !disabled);
        Location(app.engine()).Start(1, 0.1f);
        Seconds(1);
        EXPECT_EQ(Location(app.engine()).status(), LocationServiceStatus::Failed);
    }
}

}  // namespace
}  // namespace vesk::test
