// The keys and the right mouse button as the AR camera's walk and turn: the
// motion of held keys scales with the frame time, two keys together go no
// faster than one, nothing moves while an input field has the keyboard, and a
// lost window focus lets every key go. The default AR world of the desktop
// stands at the deployment's fixed place.
#include "platform/desktop/ar_camera_keys.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/engine/deployment_config.h"
#include "platform/engine/log.h"
#include "platform/sim/sim_ar_deployment_fix.h"
#include "platform/sim/sim_ar_world_file.h"

namespace vesk {
namespace {

SDL_Event Key(SDL_Scancode code, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

SDL_Event RightButton(bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_RIGHT;
    return e;
}

SDL_Event Motion(int dx, int dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    return e;
}

void ExpectMotion(const CameraMotion& m, Vec3 move, float yaw, float pitch, const std::string& what) {
    EXPECT_NEAR(m.move.x, move.x, 1e-4f) << what;
    EXPECT_NEAR(m.move.y, move.y, 1e-4f) << what;
    EXPECT_NEAR(m.move.z, move.z, 1e-4f) << what;
    EXPECT_NEAR(m.yaw, yaw, 1e-3f) << what;
    EXPECT_NEAR(m.pitch, pitch, 1e-3f) << what;
}

TEST(ARCameraKeys, HeldKeysMoveAndTurnInTheCamerasFrameAtAFixedSpeed) {
    const float step = ARCameraKeys::kWalkSpeed * 0.5f;  // half a second's walk
    const float turn = ARCameraKeys::kTurnSpeed * 0.5f;
    const float diagonal = step / std::sqrt(2.0f);
    struct Case {
        std::string name;
        std::vector<SDL_Scancode> keys;
        Vec3 move;
        float yaw, pitch;
    };
    const std::vector<Case> cases = {
        {"W ahead", {SDL_SCANCODE_W}, {0, 0, step}, 0, 0},
        {"S back", {SDL_SCANCODE_S}, {0, 0, -step}, 0, 0},
        {"A left", {SDL_SCANCODE_A}, {-step, 0, 0}, 0, 0},
        {"D right", {SDL_SCANCODE_D}, {step, 0, 0}, 0, 0},
        {"Q down", {SDL_SCANCODE_Q}, {0, -step, 0}, 0, 0},
        {"E up", {SDL_SCANCODE_E}, {0, step, 0}, 0, 0},
        {"W and D no faster than one", {SDL_SCANCODE_W, SDL_SCANCODE_D}, {diagonal, 0, diagonal}, 0, 0},
        {"W and S cancel", {SDL_SCANCODE_W, SDL_SCANCODE_S}, {0, 0, 0}, 0, 0},
        {"Left turns left", {SDL_SCANCODE_LEFT}, {0, 0, 0}, -turn, 0},
        {"Right turns right", {SDL_SCANCODE_RIGHT}, {0, 0, 0}, turn, 0},
        {"Up looks up", {SDL_SCANCODE_UP}, {0, 0, 0}, 0, -turn},
        {"Down looks down", {SDL_SCANCODE_DOWN}, {0, 0, 0}, 0, turn},
        {"other keys do nothing", {SDL_SCANCODE_X, SDL_SCANCODE_SPACE}, {0, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        ARCameraKeys keys;
        for (SDL_Scancode k : c.keys) keys.Handle(Key(k, true));
        ExpectMotion(keys.Take(0.5, false), c.move, c.yaw, c.pitch, c.name);
        // Still held: the next frame moves again, by its own time.
        ExpectMotion(keys.Take(0.25, false), c.move * 0.5f, c.yaw * 0.5f, c.pitch * 0.5f, c.name + ", next frame");
        for (SDL_Scancode k : c.keys) keys.Handle(Key(k, false));
        EXPECT_FALSE(keys.Take(0.5, false).any()) << c.name << ", released";
    }
}

TEST(ARCameraKeys, NothingMovesWhileAnInputFieldHasTheKeyboardOrAfterTheFocusIsLost) {
    ARCameraKeys keys;
    keys.Handle(Key(SDL_SCANCODE_W, true));
    keys.Handle(RightButton(true));
    keys.Handle(Motion(40, 0));
    EXPECT_FALSE(keys.Take(0.5, true).any());
    // The drag made while typing is dropped, not applied afterwards; the held key goes on.
    ExpectMotion(keys.Take(0.5, false), {0, 0, ARCameraKeys::kWalkSpeed * 0.5f}, 0, 0, "after typing");

    SDL_Event lost{};
    lost.type = SDL_WINDOWEVENT;
    lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    keys.Handle(lost);
    keys.Handle(Motion(40, 0));  // the right button's release did not come either
    EXPECT_FALSE(keys.Take(0.5, false).any());
    // A stray repeat after the release holds nothing.
    keys.Handle(Key(SDL_SCANCODE_W, true, true));
    EXPECT_FALSE(keys.Take(0.5, false).any());
}

TEST(ARCameraKeys, RightButtonDragTurnsOncePerPixelMoved) {
    ARCameraKeys keys;
    keys.Handle(Motion(100, 100));  // no button: nothing
    keys.Handle(RightButton(true));
    keys.Handle(Motion(30, 10));
    keys.Handle(Motion(10, -2));
    const float k = ARCameraKeys::kDragDegreesPerPixel;
    // Dragging does not depend on the frame time, and counts once.
    ExpectMotion(keys.Take(0.001, false), {0, 0, 0}, 40 * k, 8 * k, "drag");
    EXPECT_FALSE(keys.Take(0.5, false).any());
    keys.Handle(RightButton(false));
    keys.Handle(Motion(50, 50));
    EXPECT_FALSE(keys.Take(0.5, false).any());
}

class DesktopARWorldTest : public ::testing::Test {
protected:
    void Use(std::initializer_list<std::pair<const std::string, std::string>> extra) {
        config_ = DeploymentConfig{};
        config_.extra = extra;
    }
    void Place(SimARWorldDesc& world) { PlaceAtDeploymentFix(config_, log_, world); }
    DeploymentConfig config_;
    Log log_;
};

TEST_F(DesktopARWorldTest, TheDefaultWorldStandsAtTheDeploymentsFixedPlace) {
    Use({{"fixed_latitude", "45.5"}, {"fixed_longitude", "-73.6"}, {"fixed_altitude", "30"}, {"fixed_heading", "90"}});
    SimARWorldDesc w;
    Place(w);
    EXPECT_DOUBLE_EQ(w.latitude, 45.5);
    EXPECT_DOUBLE_EQ(w.longitude, -73.6);
    // The fixed altitude is the device's, which starts at the camera's height above the origin.
    EXPECT_NEAR(w.altitude + w.cameraPosition.y, 30, 1e-6);
    EXPECT_DOUBLE_EQ(w.heading, 90);

    // Missing or unusable values leave the world's own.
    Use({{"fixed_latitude", "north"}, {"fixed_longitude", "200"}, {"fixed_heading", ""}});
    SimARWorldDesc d, expected;
    Place(d);
    EXPECT_DOUBLE_EQ(d.latitude, expected.latitude);
    EXPECT_DOUBLE_EQ(d.longitude, expected.longitude);
    EXPECT_DOUBLE_EQ(d.altitude, expected.altitude);
    EXPECT_DOUBLE_EQ(d.heading, expected.heading);
}

}  // namespace
}  // namespace vesk
