/*
 * Drives placing by touch through a simulated AR world and checks what a touch leaves behind: an
 * anchor, a queue entry, a message and a stored pose. Start builds a scene in which the placement
 * component uses the simulated rig and hands its anchors to a recorder in place of a hosting
 * queue. The tests then set finger positions in screen pixels, run frames and read the results.
 * Start has to come first, because it fills the pointers and the camera that the helpers use.
 */
#include "ar_stories/ar_placement_manager.h"

#include <gtest/gtest.h>

#include "ar_stories/anchor_host_queue.h"
#include "platform/ar/ar_sim_fixture.h"
#include "platform/engine/physics.h"
#include "platform/engine/scene_object.h"
#include "shell/snackbar_text_manager.h"
#include "ui_kit/ui_factory.h"

namespace vesk::test {
namespace {

// Keeps each pointer it is handed, null included, so a test can tell "called with nothing" from
// "not called". It does not own the anchors.
struct QueueRecorder final : AnchorHostQueue {
    std::vector<ARAnchor*> queued;
    void QueueAnchor(ARAnchor* anchor) override { queued.push_back(anchor); }
};

// A floor 1.2 m below the camera, which looks down at it; a button covers
// the bottom-left quarter of the screen.
class PlacementTest : public ::testing::Test {
protected:
    ARSimApp ar;
    QueueRecorder queue;
    ARPlacementManager* placement = nullptr;
    Text* snackbarText = nullptr;

    // Takes the world by value, so a test can change it first, for example to switch on a fault.
    void Start(SimARWorldDesc world) {
        ar.sim = InstallSimAR(ar.app.engine(), std::move(world));
        ar.app.engine().scenes().Register("Placement", [this](Scene& s) {
            ar.rig = BuildARRig(s);
            SceneObject& canvas = ui::CreateCanvas(s);
            Button& control = ui::CreateButton(s, canvas, "Control", "Control", {0, 0}, {540, 960});
            // Pinned by its corner to the screen's bottom left, the button covers x 0 to 540 and y
            // 0 to 960.
            ui::Pin(control.gameObject(), {0, 0}, {0, 0}, {0, 0});
            snackbarText = &ui::CreateSnackbarText(s, canvas);
            auto& snackbar = s.CreateObject("Snackbar").AddComponent<SnackbarTextManager>();
            snackbar.snackBarText = snackbarText;
            placement = &s.CreateObject("Placement").AddComponent<ARPlacementManager>();
            placement->snackbarTextManager = &snackbar;
            placement->arRaycastManager = ar.rig.raycastManager;
            placement->arAnchorManager = ar.rig.anchorManager;
            placement->arCloudAnchorManager = &queue;
        });
        ar.app.Load("Placement");
        ar.Seconds(0.2);
    }
    static SimARWorldDesc Floor() {
        SimARWorldDesc w = RoomWorld();
        // The floor reaches 3 m from the camera's foot point to each side; a point 20 m ahead is
        // therefore off it.
        w.planes = {{"floor", {0, -1.2f, 0}, {0, 1, 0}, {{-3, -3}, {3, -3}, {3, 3}, {-3, 3}}}};
        w.cameraPosition = {0, 0, 0};
        w.cameraPitch = 60;
        return w;
    }
    // Lets tests name a touch by the floor point in metres it should hit; the depth is dropped.
    Vec2 ScreenOf(const Vec3& world) const {
        const Vec3 p = ar.rig.camera->WorldToScreenPoint(world);
        return {p.x, p.y};
    }
    Input& input() { return ar.app.engine().input(); }
    std::size_t Anchors() const { return ar.rig.anchorManager->anchors().size(); }
};

TEST_F(PlacementTest, AHeldFingerPlacesOneAnchorInTheFirstFrameItHitsAndReportsThePose) {
    Start(Floor());
    input().SetFinger(0, ScreenOf({0.1234f, -1.2f, 0.5f}));
    ar.app.Frames(1);
    // The pose goes to the log, a sentence to the screen.
    EXPECT_TRUE(ar.app.Logged("Hit location: ((0.12, -1.20, 0.50), (0.00000, 0.00000, 0.00000, 1.00000))"));
    EXPECT_EQ(snackbarText->text(), "Anchor placed where you tapped.");
    ASSERT_EQ(queue.queued.size(), 1u);
    ASSERT_NE(queue.queued[0], nullptr);
    // The log rounds to 0.12, but the anchor must keep the unrounded position.
    EXPECT_NEAR(queue.queued[0]->pose().position.x, 0.1234f, 1e-3f);
    EXPECT_TRUE(placement->positionHasBeenSet);
    const Pose placed = placement->getHitPose();

    // Still held, then moved and lifted: later frames only repeat the raycast.
    ar.app.Frames(5);
    // Another point on the same floor: if placing were still active, this would add a second
    // anchor or move the stored pose.
    input().SetFinger(0, ScreenOf({-0.5f, -1.2f, 1.0f}));
    ar.app.Frames(3);
    input().ReleaseFinger(0);
    ar.app.Frames(2);
    EXPECT_EQ(Anchors(), 1u);
    EXPECT_EQ(queue.queued.size(), 1u);
    EXPECT_EQ(placement->getHitPose().position, placed.position);
}

TEST_F(PlacementTest, TouchesOffThePlanesOrOnAControlPlaceNothing) {
    Start(Floor());
    const Vec2 floor = ScreenOf({0.3f, -1.2f, 1.0f});
    // Guards the cases below: a point under the control would place nothing for the wrong reason.
    ASSERT_GT(floor.x, 540);  // right of the control
    struct Case {
        const char* what;
        std::vector<Vec2> path;  // finger positions, one a frame
    };
    // In the last case {500, 600} is still on the control and the finger then rests on the floor
    // for two frames. Where the finger went down decides, not where it is now.
    const std::vector<Case> cases = {
        {"the sky above the floor's edge", {ScreenOf({0, -1.2f, 20})}},
        {"the control", {{270, 480}}},
        {"a finger that went down on the control and slid onto the floor", {{270, 480}, {500, 600}, floor, floor}},
    };
    for (const Case& c : cases) {
        for (const Vec2& p : c.path) {
            input().SetFinger(0, p);
            ar.app.Frames(1);
        }
        // Lifting the finger makes the next case start with a new touch. The cases share one
        // scene, which works only as long as none of them places an anchor.
        input().ReleaseFinger(0);
        ar.app.Frames(2);
        EXPECT_EQ(Anchors(), 0u) << c.what;
        EXPECT_FALSE(placement->positionHasBeenSet) << c.what;
    }
    EXPECT_TRUE(queue.queued.empty());
    // The same floor point, tapped on its own, places.
    input().SetFinger(0, floor);
    // Shows that this point can be hit, so the zeros above come from where the touches began.
    ar.app.Frames(1);
    EXPECT_EQ(Anchors(), 1u);
}

TEST_F(PlacementTest, AFailedAnchorStillEndsPlacingAndHandsOverNothing) {
    SimARWorldDesc w = Floor();
    w.faults.anchorAttachFails = true;
    Start(w);
    input().SetFinger(0, ScreenOf({0.3f, -1.2f, 0.5f}));
    ar.app.Frames(1);
    // Placing ends even without an anchor, so the held finger does not try again in later frames.
    EXPECT_TRUE(placement->positionHasBeenSet);
    // The queue is still called once, with null, so an AnchorHostQueue has to expect a null
    // anchor.
    ASSERT_EQ(queue.queued.size(), 1u);
    EXPECT_EQ(queue.queued[0], nullptr);
    EXPECT_EQ(snackbarText->text(), ARPlacementManager::kAnchorPlacedText);
}

}  // namespace
}  // namespace vesk::test
