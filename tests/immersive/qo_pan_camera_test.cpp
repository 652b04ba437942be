#include "immersive/qo_pan_camera.h"

#include <gtest/gtest.h>

#include "platform/engine/physics.h"
#include "platform/engine/scene_object.h"
#include "support/test_app.h"
#include "ui_kit/ui_factory.h"

namespace vesk::test {
namespace {

class PanCameraTest : public ::testing::Test {
protected:
    TestApp app;
    SceneObject* rig = nullptr;
    qo_pan_camera* pan = nullptr;

    // The rig with its camera at `start`; `setup` may override the fields.
    void Start(Vec3 start, const std::function<void(qo_pan_camera&)>& setup = {}) {
        app.engine().scenes().Register("Pan", [&, start, setup](Scene& s) {
            rig = &s.CreateObject("CameraRig");
            rig->setPosition(start);
            s.CreateObject("Camera", rig);
            pan = &rig->AddComponent<qo_pan_camera>();
            if (setup) setup(*pan);
        });
        app.Load("Pan");
    }
    Input& input() { return app.engine().input(); }
    // One finger down, then moved by `delta` in the next frame.
    void Drag(Vec2 delta, bool fromMouse = false) {
        input().SetFinger(0, {500, 500}, fromMouse);
        app.Frames(1);
        input().SetFinger(0, Vec2(500, 500) + delta, fromMouse);
        app.Frames(1);
    }
    void Lift() {
        input().ReleaseFinger(0);
        app.Frames(1);
    }
};

TEST_F(PanCameraTest, ADragPushesTheRigWithInertiaInsideItsLimits) {
    struct Case {
        const char* what;
        Vec3 start;
        Vec2 drag;  // pixels, y up
        float limitLeft, limitRight;
        Vec3 afterDrag;   // the rig after the moving frame
        Vec3 afterGlide;  // and after one more frame without a finger
    };
    const std::vector<Case> cases = {
        // 10 px up: 10 x 0.1 x -1 x 0.05 x 0.5 x 4 = -0.1 of velocity, -0.005 that frame, 90 % of it the next.
        {"up, as the rig was set up", {0, 0, 5}, {0, 10}, 0, -75, {0, -0.005f, 5}, {0, -0.0095f, 5}},
        {"down at the top limit: the step is dropped", {0, 0, 5}, {0, -10}, 0, -75, {0, 0, 5}, {0, 0, 5}},
        {"up at the bottom limit", {0, -74.999f, 5}, {0, 10}, 0, -75, {0, -74.999f, 5}, {0, -74.999f, 5}},
        {"sideways with the limits as set up: no room", {0, -1, 5}, {10, 0}, 0, -75, {0, -1, 5}, {0, -1, 5}},
        {"sideways within limits of the scene's own",
         {0, -1, 5},
         {10, 0},
         -10,
         10,
         {-0.005f, -1, 5},
         {-0.0095f, -1, 5}},
    };
    for (const Case& c : cases) {
        Start(c.start, [c](qo_pan_camera& p) {
            p.limit_left = c.limitLeft;
            p.limit_right = c.limitRight;
        });
        Drag(c.drag);
        const Vec3 a = rig->position();
        Lift();
        const Vec3 b = rig->position();
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(a[i], c.afterDrag[i], 1e-5f) << c.what << " axis " << i;
            EXPECT_NEAR(b[i], c.afterGlide[i], 1e-5f) << c.what << " axis " << i;
        }
    }
}

TEST_F(PanCameraTest, TwoFingersAddNothingAndSwitchingOffFreezesTheGlide) {
    Start({0, 0, 0});
    Drag({0, 10});
    EXPECT_NEAR(pan->yvelocity, -0.09f, 1e-6f);
    input().SetFinger(1, {800, 800});
    input().SetFinger(0, {500, 600});  // both fingers move
    app.Frames(1);
    input().SetFinger(1, {800, 900});
    input().SetFinger(0, {500, 700});
    app.Frames(1);
    EXPECT_NEAR(pan->yvelocity, -0.09f * 0.9f * 0.9f, 1e-6f);  // only decayed
    input().ReleaseFinger(0);
    input().ReleaseFinger(1);
    app.Frames(1);

    pan->allow_Drag_off();
    const float velocity = pan->yvelocity;
    const Vec3 at = rig->position();
    Drag({0, 50});
    Lift();
    EXPECT_EQ(pan->yvelocity, velocity);
    EXPECT_EQ(rig->position(), at);
    pan->allow_drag_on();
    app.Frames(1);
    EXPECT_NEAR(rig->position().y, at.y + velocity / 20, 1e-6f);
}

// A desktop drags with the mouse (its axes, x pc_adjust); its left button's
// finger is the mouse's, not a second drag. A phone takes only fingers.
TEST_F(PanCameraTest, MouseDragsCountOnADesktopOnly) {
    for (RuntimePlatform platform : {RuntimePlatform::Desktop, RuntimePlatform::Phone}) {
        app.engine().setRuntimePlatform(platform);
        Start({0, 0, 0});
        input().SetMouseButton(0, true);
        input().SetFinger(0, {500, 500}, true);
        app.Frames(1);
        input().AddMouseMotion({0, 10});  // Mouse Y reads 1
        input().SetFinger(0, {500, 510}, true);
        app.Frames(1);
        // 1 x 0.1 x -1 x 4 x 4 = -1.6 of velocity: -0.08 in that frame.
        const float expected = platform == RuntimePlatform::Desktop ? -0.08f : 0.0f;
        EXPECT_NEAR(rig->position().y, expected, 1e-6f) << (platform == RuntimePlatform::Desktop ? "desktop" : "phone");
        input().SetMouseButton(0, false);
        input().ReleaseFinger(0);
        app.Frames(1);
    }
    EXPECT_TRUE(app.engine().input().simulateMouseWithTouches());
}

// A drag that begins on a control belongs to it; the same drag beside it pans.
TEST_F(PanCameraTest, ADragThatBeginsOnAControlDoesNotPan) {
    Start({0, -1, 0}, [](qo_pan_camera& p) {
        Scene& s = p.scene();
        SceneObject& canvas = ui::CreateCanvas(s);
        ui::Pin(ui::CreateButton(s, canvas, "Control", "Control", {0, 0}, {400, 400}).gameObject(), {0, 0}, {0, 0},
                {0, 0});
    });
    for (Vec2 start : {Vec2(200, 200), Vec2(700, 1200)}) {
        input().SetFinger(0, start);
        app.Frames(1);
        input().SetFinger(0, start + Vec2(0, 300));
        app.Frames(1);
        Lift();
        const float moved = rig->position().y + 1;
        if (start.x < 400) {
            EXPECT_EQ(moved, 0.0f);
        } else {
            EXPECT_LT(moved, -0.1f);
        }
    }
}

// The immersive square's rig pans, inside the town.
TEST_F(PanCameraTest, TheImmersiveSquarePansWithinTheTown) {
    app.RegisterAppScenes();
    app.Load("Immersive");
    SceneObject& square = app.Object("CameraRig");
    const Vec3 start = square.position();
    for (int i = 0; i < 40; ++i) {  // a long drag to the left and up, then let go
        input().SetFinger(0, {700 - 10.0f * static_cast<float>(i), 1300 + 10.0f * static_cast<float>(i)});
        app.Frames(1);
    }
    Lift();
    app.Frames(120);
    const Vec3 end = square.position();
    EXPECT_GT(end.x, start.x);  // against the finger
    EXPECT_LT(end.y, start.y);
    EXPECT_GE(end.y, 6.0f);
    EXPECT_LE(end.x, 10.0f);
    EXPECT_EQ(end.z, start.z);
}

TEST_F(PanCameraTest, TheImmersiveCameraNeverLooksUnderTheGround) {
    app.RegisterAppScenes();
    app.Load("Immersive");
    SceneObject& square = app.Object("CameraRig");
    for (int i = 0; i < 80; ++i) {  // a long drag up: the rig goes down as far as it may
        input().SetFinger(0, {540, 200 + 20.0f * static_cast<float>(i)});
        app.Frames(1);
    }
    Lift();
    app.Frames(120);
    const Vec3 low = square.position();
    EXPECT_LT(low.y, 8.0f) << "the drag took the rig to its lowest";
    Camera* camera = app.Object("Main Camera").GetComponent<Camera>();
    const Vec2 screen = app.engine().screenSize();
    for (const Vec2 corner : {Vec2(0, 0), Vec2(screen.x - 1, 0), Vec2(screen.x / 2, 0)}) {
        RaycastHit hit;
        EXPECT_TRUE(Physics::Raycast(*app.engine().scenes().activeScene(), camera->ScreenPointToRay(corner), hit))
            << "the bottom of the view at x " << corner.x << " shows ground, not sky";
    }
}

TEST_F(PanCameraTest, ASecondRigRemovesItselfAndTheNextSceneRegistersAgain) {
    app.engine().scenes().Register("TwoRigs", [](Scene& s) {
        s.CreateObject("FirstRig").AddComponent<qo_pan_camera>();
        s.CreateObject("SecondRig").AddComponent<qo_pan_camera>();
    });
    app.Load("TwoRigs");
    app.Frames(1);
    EXPECT_NE(app.Maybe("FirstRig"), nullptr);
    EXPECT_EQ(app.Maybe("SecondRig"), nullptr);
    ASSERT_NE(qo_pan_camera::instance(app.engine()), nullptr);
    EXPECT_EQ(&qo_pan_camera::instance(app.engine())->gameObject(), app.Maybe("FirstRig"));

    Start({0, 0, 0});
    EXPECT_EQ(qo_pan_camera::instance(app.engine()), pan);
}

}  // namespace
}  // namespace vesk::test
