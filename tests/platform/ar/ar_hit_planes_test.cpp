// Planes grown from hit-test results (a browser's AR without plane
// detection) and the raycast against plane records that the web backend's
// taps use.
#include "platform/ar/ar_hit_planes.h"

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

struct Planes {
    TrackableId next = 10;
    HitTestPlanes planes{[this] { return next++; }};
};

TEST(HitTestPlanes, HitsOnOneSurfaceGrowItAndOthersStartTheirOwn) {
    Planes p;
    const Vec3 up{0, 1, 0};
    const TrackableId floor = p.planes.Add({0, 0, 2}, up);
    EXPECT_EQ(p.planes.Add({1.0f, 0.03f, 2.5f}, up), floor);          // 3 cm off, same facing: the floor
    EXPECT_EQ(p.planes.Add({0.5f, 0, 1}, Vec3(0, 2, 0.1f)), floor);   // a normal a few degrees off, not of unit length
    EXPECT_EQ(p.planes.Add({-0.5f, 0, 1}, Vec3(0.2f, 1, 0)), floor);  // 11 degrees off: level
    const TrackableId table = p.planes.Add({0, 0.75f, 2}, up);        // higher: a table
    const TrackableId wall = p.planes.Add({0, 1.5f, 4}, {0, 0, -1});  // at the same place facing elsewhere
    EXPECT_NE(table, floor);
    EXPECT_NE(wall, floor);
    EXPECT_EQ(p.planes.Add({0, 1, 0}, {0, 0, 0}), kInvalidTrackableId);  // no normal
    EXPECT_EQ(p.planes.Add({NAN, 0, 0}, up), kInvalidTrackableId);

    ASSERT_EQ(p.planes.planes().size(), 3u);
    const ARPlaneData& f = p.planes.planes()[0];
    EXPECT_EQ(f.alignment, PlaneAlignment::HorizontalUp);
    EXPECT_EQ(p.planes.planes()[2].alignment, PlaneAlignment::Vertical);
    // The rectangle takes each hit with its margin: x -0.75..1.25, z (along +Z) -1.25..0.75 from the first hit.
    EXPECT_NEAR(f.size.x, 2.0f, 1e-4f);
    EXPECT_NEAR(f.size.y, 2.0f, 1e-4f);
    EXPECT_NEAR(glm::dot(f.pose.up(), up), 1.0f, 1e-5f);
}

TEST(RaycastPlanes, KindsNearestFirstAndWhatIsMissed) {
    Planes p;
    p.planes.Add({0, 0, 2}, {0, 1, 0});     // floor square, 0.5 m a side round (0, 0, 2)
    p.planes.Add({0, 0.8f, 3}, {0, 1, 0});  // table square round (0, 0.8, 3)
    const std::vector<ARPlaneData>& planes = p.planes.planes();
    const Vec3 eye{0, 1.5f, 0};
    auto cast = [&](Vec3 at, TrackableType types) { return RaycastPlanes(planes, {eye, at - eye}, types); };

    // Down at the floor's square: inside the floor, and the table's extension nearer.
    auto hits = cast({0, 0, 2}, TrackableType::Planes);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].hitType, TrackableType::PlaneWithinInfinity);
    EXPECT_EQ(hits[0].trackableId, planes[1].id);
    EXPECT_EQ(hits[1].hitType, TrackableType::PlaneWithinPolygon);
    EXPECT_NEAR(hits[1].pose.position.z, 2.0f, 1e-4f);
    EXPECT_LT(hits[0].distance, hits[1].distance);
    // Only inside outlines: the floor alone.
    hits = cast({0, 0, 2}, TrackableType::PlaneWithinPolygon);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].trackableId, planes[0].id);
    // Beside both squares: only the extensions answer; up into the sky, nothing.
    EXPECT_TRUE(cast({2, 0, 2}, TrackableType::PlaneWithinPolygon | TrackableType::PlaneWithinBounds).empty());
    EXPECT_EQ(cast({2, 0, 2}, TrackableType::Planes).size(), 2u);
    EXPECT_TRUE(cast({0, 3, 2}, TrackableType::Planes).empty());
    // A plane whose tracking is gone is not hit.
    std::vector<ARPlaneData> lost = planes;
    lost[0].trackingState = TrackingState::None;
    EXPECT_TRUE(RaycastPlanes(lost, {eye, Vec3(0, 0, 2) - eye}, TrackableType::PlaneWithinPolygon).empty());
}

}  // namespace
}  // namespace vesk::test
