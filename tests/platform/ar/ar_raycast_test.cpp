// Plane detection and raycasts of the simulated world: every kind of hit,
// the nearest first, and planes found only once the camera has seen them.
#include <gtest/gtest.h>

#include <cstring>

#include "ar_sim_fixture.h"

namespace vesk::test {
namespace {

// Casts rays into a simulated room and checks what they hit, in which order and under which
// conditions. A plane counts as found only after the camera has looked at it for long enough, so
// tests set a pose and let time pass before casting. The helpers connect the planes of the world
// description, known by name, with the found ones, known by id. The last test uses the same world
// to check the camera image and its conversion.
class ARRaycast : public ARSimTest {
protected:
    // A triangular table top beside a floor: its bounding rectangle is larger than the triangle.
    static SimARWorldDesc TableWorld() {
        SimARWorldDesc w = RoomWorld();
        // The polygon is the half of its one metre square where x + y <= 0. An offset of (-0.2,
        // -0.2) from the centre is inside it, (0.3, 0.3) is only inside the square, and (0.8, 0)
        // is outside both.
        w.planes.push_back({"table", {3, 0.8f, 2}, {0, 1, 0}, {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}}});
        w.planes.push_back(
            {"shelf", {-1.5f, 1.0f, 2}, {0, 1, 0}, {{-0.3f, -0.3f}, {0.3f, -0.3f}, {0.3f, 0.3f}, {-0.3f, 0.3f}}});
        // Replaces the room's own points, so a feature point hit can come only from this one.
        w.featurePoints = {{0.5f, 1.2f, 3}};
        return w;
    }
    std::vector<ARRaycastHit> Cast(Vec3 from, Vec3 to, TrackableType types) {
        std::vector<ARRaycastHit> hits;
        // `to` gives just the direction, so the ray runs on past it and can hit what lies behind.
        // Normalising makes the hit distance a length in world units.
        rig.raycastManager->Raycast(Ray{from, glm::normalize(to - from)}, hits, types);
        return hits;
    }
    // Found planes are matched to the description by their centre. A plane not yet found gives the
    // invalid id, which the tests also use to check that it is still missing.
    TrackableId PlaneId(const std::string& name) {
        for (ARPlane* p : rig.planeManager->trackables())
            if (glm::length(p->center() - Centre(name)) < 1e-4f) return p->trackableId;
        return kInvalidTrackableId;
    }
    Vec3 Centre(const std::string& name) {
        for (auto& p : world().desc().planes)
            if (p.name == name) return p.center;
        // An unknown name gives a point so far away that no plane's centre can match it.
        return Vec3(1e9f);
    }
};

TEST_F(ARRaycast, EachKindOfHit) {
    StartWorld(TableWorld());
    // Look at the floor, the table and the wall so that they are found; the shelf stays behind the camera.
    world().SetCameraPose({0, 1.5f, 0}, 0, 30);
    Seconds(0.1);
    world().SetCameraPose({1.5f, 1.5f, 0}, 40, 30);
    Seconds(0.1);
    // The cases below rest on both conditions: the table has been found and the shelf has not.
    ASSERT_NE(PlaneId("table"), kInvalidTrackableId);
    ASSERT_EQ(PlaneId("shelf"), kInvalidTrackableId);

    // The rays start here and not at the camera, since a cast does not depend on where the camera
    // stands.
    const Vec3 eye{1, 2, 0};
    struct Case {
        const char* what;
        Vec3 target;
        TrackableType types;
        TrackableType kind;  // of the first hit
        const char* plane;   // the first hit's plane, or null for none
    } cases[] = {
        {"inside the table's triangle",
         {2.8f, 0.8f, 1.8f},
         TrackableType::Planes,
         TrackableType::PlaneWithinPolygon,
         "table"},
        {"in the table's rectangle, outside the triangle",
         {3.3f, 0.8f, 2.3f},
         TrackableType::Planes,
         TrackableType::PlaneWithinBounds,
         "table"},
        {"past the table's rectangle",
         {3.8f, 0.8f, 2},
         TrackableType::PlaneWithinInfinity | TrackableType::PlaneWithinPolygon,
         TrackableType::PlaneWithinInfinity,
         "table"},
        {"bounds not asked for: the floor below",
         {3.3f, 0.8f, 2.3f},
         TrackableType::PlaneWithinPolygon,
         TrackableType::PlaneWithinPolygon,
         "floor"},
        {"the shelf, not yet found: an estimated plane",
         {-1.5f, 1, 2},
         TrackableType::Planes,
         TrackableType::PlaneEstimated,
         nullptr},
        {"the shelf without estimates: the floor behind it",
         {-1.5f, 1, 2},
         TrackableType::PlaneWithinPolygon,
         TrackableType::PlaneWithinPolygon,
         "floor"},
        {"a feature point in front of the wall",
         {0.5f, 1.2f, 3},
         TrackableType::AllTypes,
         TrackableType::FeaturePoint,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto hits = Cast(eye, c.target, c.types);
        ASSERT_FALSE(hits.empty());
        EXPECT_EQ(hits[0].hitType, c.kind) << ToString(hits[0].hitType);
        if (c.plane) {
            EXPECT_EQ(hits[0].trackableId, PlaneId(c.plane));
            ExpectNear(hits[0].pose.up(), Vec3(0, 1, 0), 1e-5f);
        } else if (c.kind == TrackableType::FeaturePoint) {
            EXPECT_EQ(hits[0].trackableId, SimARWorld::kPointCloudId);
            EXPECT_EQ(rig.planeManager->GetPlane(hits[0].trackableId), nullptr);  // no plane behind a feature point
        } else {
            // Reached only by the estimated plane, which belongs to no found plane and so carries
            // no id.
            EXPECT_EQ(hits[0].trackableId, kInvalidTrackableId);
        }
        // The order must hold through the whole list, not just for the first hit.
        for (std::size_t i = 1; i < hits.size(); ++i) EXPECT_LE(hits[i - 1].distance, hits[i].distance);
    }
}

TEST_F(ARRaycast, ScreenPointThroughTheARCameraAndTheWall) {
    StartWorld(RoomWorld());
    world().SetCameraPose({0, 1.5f, 0}, 0, 0);
    Seconds(0.1);
    std::vector<ARRaycastHit> hits;
    const Vec2 centre = app.engine().screenSize() * 0.5f;
    ASSERT_TRUE(rig.raycastManager->Raycast(centre, hits, TrackableType::PlaneWithinPolygon));
    // The camera stands level at z = 0 and looks along +Z, so the centre ray meets the wall at z =
    // 4, at eye height.
    EXPECT_NEAR(hits[0].distance, 4, 1e-4f);
    ExpectNear(hits[0].pose.position, {0, 1.5f, 4}, 1e-4f);
    ExpectNear(hits[0].pose.up(), {0, 0, -1}, 1e-5f);  // a wall's hit faces the room
    ARPlane* wall = rig.planeManager->GetPlane(hits[0].trackableId);
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->alignment, PlaneAlignment::Vertical);
}

TEST_F(ARRaycast, PlanesAreFoundOnlyAfterBeingSeenAndWhileDetectionIsOn) {
    SimARWorldDesc w = RoomWorld();
    w.detectionSeconds = 0.5;
    StartWorld(w);
    world().SetCameraPose({0, 1.5f, 0}, 180, -30);  // looking back and up: nothing in view
    // Twice the detection time, but with no plane in view it counts for nothing.
    Seconds(1);
    EXPECT_TRUE(rig.planeManager->trackables().empty());

    world().SetCameraPose({0, 1.5f, 0}, 0, 0);  // wall and floor ahead
    Seconds(0.3);
    EXPECT_TRUE(rig.planeManager->trackables().empty()) << "not seen long enough yet";
    // Together with the 0.3 seconds before, the planes have now been in view for 0.6, more than
    // the 0.5 needed.
    Seconds(0.3);
    ASSERT_EQ(rig.planeManager->trackables().size(), 2u);
    EXPECT_EQ(rig.planeManager->trackables()[0]->gameObject().parent(), &rig.origin->gameObject());

    // Hidden visuals stay hidden; a plane manager switched off finds nothing new.
    for (ARPlane* p : rig.planeManager->trackables()) p->SetVisualVisible(false);
    EXPECT_FALSE(rig.planeManager->trackables()[0]->gameObject().GetComponent<PolygonRenderer>()->enabled());
    rig.planeManager->setEnabled(false);
    EXPECT_FALSE(world().planeDetectionEnabled());
    Seconds(0.2);
    // Switching detection off must not remove the planes already found.
    EXPECT_EQ(rig.planeManager->trackables().size(), 2u);
}

TEST_F(ARRaycast, NothingIsHitOrAnchoredBeforeTheSessionTracks) {
    SimARWorldDesc w = RoomWorld();
    w.sessionStartSeconds = 1;
    StartWorld(w);
    EXPECT_NE(ARSession::state(app.engine()), ARSessionState::SessionTracking);
    EXPECT_TRUE(Cast({0, 1.5f, 0}, {0, 0, 2}, TrackableType::AllTypes).empty());
    EXPECT_EQ(rig.anchorManager->AddAnchor(Pose{}), nullptr);
    Seconds(1.1);
    EXPECT_EQ(ARSession::state(app.engine()), ARSessionState::SessionTracking);
    // The same ray now hits, so it was the session, not the aim, that left the first cast empty.
    EXPECT_FALSE(Cast({0, 1.5f, 0}, {0, 0, 2}, TrackableType::AllTypes).empty());
}

TEST_F(ARRaycast, CameraImageRgbaWithVerticalMirroring) {
    SimARWorldDesc w = RoomWorld();
    w.imageWidth = 64;
    w.imageHeight = 48;
    StartWorld(w);
    world().SetCameraPose({0, 1.5f, 0}, 0, 0);  // sky in the top rows, floor in the bottom ones
    ARCpuImage image;
    ASSERT_TRUE(rig.cameraManager->TryAcquireLatestCpuImage(image));
    ASSERT_EQ(image.width(), 64);
    auto upright = image.ToImage(false), mirrored = image.ToImage(true);
    ASSERT_TRUE(upright && mirrored);
    // Points at the four bytes of one pixel, rows from the top. In this 64 wide image (32, 47)
    // starts at byte (47 * 64 + 32) * 4 = 12160; index 2 is blue. The casts make the product in
    // size_t.
    auto pixel = [](const Image& im, int x, int y) {
        return &im.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(im.width) +
                         static_cast<std::size_t>(x)) *
                        4];
    };
    EXPECT_GT(pixel(*upright, 32, 0)[2], pixel(*upright, 32, 47)[2]) << "blue sky on top";
    // Compares whole rows of 256 bytes: row y of one image must equal row 47 - y of the other.
    for (int y : {0, 10, 47}) EXPECT_EQ(std::memcmp(pixel(*upright, 0, y), pixel(*mirrored, 0, 47 - y), 64 * 4), 0);
    // A conversion into a buffer too small, or outside the image, writes nothing.
    std::vector<std::uint8_t> small(10);
    CpuImageConversion c;
    EXPECT_FALSE(image.Convert(c, small));
    // Columns 60 to 69 run past the width of 64. The buffer is large enough for the full image, so
    // only the rectangle can be the reason for the refusal.
    c.inputX = 60;
    c.inputWidth = 10;
    std::vector<std::uint8_t> big(64 * 48 * 4);
    EXPECT_FALSE(image.Convert(c, big));
    image.Dispose();
    EXPECT_FALSE(image.valid());

    world().mutableDesc().faults.noCameraImage = true;
    EXPECT_FALSE(rig.cameraManager->TryAcquireLatestCpuImage(image));
}

}  // namespace
}  // namespace vesk::test
