// The minimap on the simulated AR platform: dots every 4 seconds in the
// hotspots' directions, 50 units out whatever the distance; the needle by
// the compass; the disc's half-second turns towards the camera's yaw the
// short way round.
#include "ar_stories/minimap.h"

#include <gtest/gtest.h>

#include <vector>

#include "ar_stories/minimap_ui.h"
#include "platform/ar/ar_rig.h"
#include "platform/engine/scene_object.h"
#include "platform/services/location.h"
#include "platform/sim/sim_ar_install.h"
#include "platform/sim/sim_ar_world.h"
#include "support/test_app.h"
#include "ui_kit/ui_factory.h"

namespace vesk {
namespace {

// Calls the minimap once a frame, as the scenario controllers do.
class MinimapDriver : public Component {
public:
    Minimap* minimap = nullptr;

protected:
    void Update() override { minimap->UpdateMinimap(); }
};

class MinimapTest : public ::testing::Test {
protected:
    test::TestApp app;
    SimAR sim;
    Minimap* minimap = nullptr;
    MinimapDriver* driver = nullptr;
    std::vector<Vec3> hotspots;
    bool withoutDisc = false;

    void Start(float yaw = 0) {
        SimARWorldDesc world = DefaultSimARWorld();
        world.sessionStartSeconds = 0;
        world.cameraYaw = yaw;
        sim = InstallSimAR(app.engine(), world);
        app.engine().scenes().Register("MinimapTest", [this](Scene& s) {
            BuildARRig(s);
            for (std::size_t i = 0; i < hotspots.size(); ++i) {
                SceneObject& h = s.CreateObject("HotspotObject" + std::to_string(i));
                h.setTag("hotspot");
                h.localPosition = hotspots[i];
            }
            SceneObject& canvas = ui::CreateCanvas(s);
            minimap = &BuildMinimap(s, canvas);
            if (withoutDisc) s.Find("minimap_parent")->setName("disc");
            driver = &s.CreateObject("Driver").AddComponent<MinimapDriver>();
            driver->minimap = minimap;
        });
        app.Load("MinimapTest");
    }
    SceneObject& disc() { return *minimap->minimap; }
    std::vector<Vec2> Dots() {
        std::vector<Vec2> out;
        for (SceneObject* dot : minimap->position_dots)
            out.push_back(dot->GetComponent<RectTransform>()->anchoredPosition);
        return out;
    }
};

TEST_F(MinimapTest, DotsShowDirectionsOnlyAndComeEveryFourSeconds) {
    // The camera stands at (0, 1.5, 0) looking along +Z.
    hotspots = {{1, 1.5f, 0}, {30, 1.5f, 0}, {0, 1.5f, 0}, {0, 1.5f, -2}};
    Start();
    app.Run(3.9);
    EXPECT_TRUE(minimap->position_dots.empty());
    app.Run(0.2);
    // 1 m and 30 m to the east: the same spot; at the camera: no dot; behind: below the centre.
    const std::vector<Vec2> dots = Dots();
    ASSERT_EQ(dots.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(dots[static_cast<std::size_t>(i)].x, 50, 1e-3f);
        EXPECT_NEAR(dots[static_cast<std::size_t>(i)].y, 0, 1e-3f);
    }
    EXPECT_NEAR(dots[2].x, 0, 1e-3f);
    EXPECT_NEAR(dots[2].y, -50, 1e-3f);
    for (SceneObject* dot : minimap->position_dots) EXPECT_EQ(dot->parent(), &disc());

    // The next refresh replaces them rather than adding.
    app.Run(4.0);
    EXPECT_EQ(app.scene().FindGameObjectsWithTag("hotspot").size(), 4u);
    EXPECT_EQ(minimap->position_dots.size(), 3u);
    std::size_t onDisc = 0;
    for (auto& child : disc().children())
        if (!child->destroyed()) ++onDisc;
    EXPECT_EQ(onDisc, 3u);
}

TEST_F(MinimapTest, NeedleFollowsTheTrueHeadingAtEachRefresh) {
    Start(/*yaw=*/30);                       // the default world's +Z is north: the compass reads 30
    Compass(app.engine()).setEnabled(true);  // as the scene's location start-up does
    app.Run(4.1);
    EXPECT_NEAR(minimap->compass->eulerAngles().z, 30, 0.5f);
    EXPECT_TRUE(minimap->position_dots.empty());  // no hotspots: no dots, the needle still set
}

TEST_F(MinimapTest, DiscTurnsTheShortWayWithHalfSecondSteps) {
    Start(/*yaw=*/350);
    app.Run(1.05);  // one whole turn from 0 towards 350, the next one just begun
    const float angle = disc().eulerAngles().z;
    EXPECT_GT(angle, 350);  // a few degrees below 360, not on the way to 350 through 180
    EXPECT_LT(angle, 359);
    app.Run(6);
    EXPECT_NEAR(disc().eulerAngles().z, 350, 0.5f);
}

TEST_F(MinimapTest, ALongFrameMakesOneStepAtTheStartAndEndsTheTurn) {
    Start(/*yaw=*/90);
    driver->setEnabled(false);
    disc().setRotation(EulerToQuat({0, 0, 10}));
    minimap->check_compass = true;
    app.engine().Step(0.6);
    minimap->UpdateCompass();
    EXPECT_NEAR(disc().eulerAngles().z, 10, 1e-3f);  // t = 0
    EXPECT_FALSE(minimap->compass_lerping);
    EXPECT_FLOAT_EQ(minimap->compass_end_rot, 90);
    app.engine().Step(0.1);
    minimap->UpdateCompass();
    EXPECT_NEAR(disc().eulerAngles().z, 10, 1e-3f);  // no turn in progress: nothing
}

TEST_F(MinimapTest, DoesNothingWithoutItsDisc) {
    hotspots = {{1, 1.5f, 0}};
    withoutDisc = true;
    Start(/*yaw=*/90);
    app.Run(4.5);
    EXPECT_FALSE(minimap->_minimapActive);
    EXPECT_TRUE(minimap->position_dots.empty());
    EXPECT_NEAR(app.Object("disc").eulerAngles().z, 0, 1e-3f);
}

}  // namespace
}  // namespace vesk
