// Mouse and keyboard as touches: the window's y axis turned upwards, a
// press-drag-release as began / moved / ended, the modifier keys' second
// finger, and keys into the focused input field. Runs on SDL's offscreen
// video driver, so it needs no display.
#include "platform/desktop/desktop_input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/desktop/desktop_window.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/ui/event_system.h"
#include "ui_kit/ui_factory.h"

namespace vesk {
namespace {

// Feeds hand-made SDL events to the input under test and reads the resulting touches from the
// engine. Events are handed over first; a Step then makes their effect visible as touch phases or
// field text, so the tests alternate between the two.
class DesktopInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be set before the window opens, because SDL picks its video driver when video
        // starts.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        WindowOptions o;
        o.width = 540;
        o.height = 960;
        o.vsync = false;
        // Where the window cannot be opened, the tests are skipped, not failed.
        if (Status opened = window_.Open(o); !opened) GTEST_SKIP() << opened.error();
        // The engine's screen is measured in the window's drawable pixels, while mouse events come
        // in window units; pixelRatioX converts between them.
        engine_ = std::make_unique<Engine>(EngineOptions{window_.drawableWidth(), window_.drawableHeight()});
        engine_->scenes().Register("T", [](Scene&) {});
        engine_->scenes().LoadNow("T");
        input_ = std::make_unique<DesktopInput>(*engine_);
    }
    // Takes window coordinates, with y counted down from the top edge.
    void Button(bool down, int x, int y) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        input_->Handle(e, window_);
    }
    void Move(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        input_->Handle(e, window_);
    }
    // Returns null when no such finger is down. Ask again after each Step instead of keeping the
    // pointer, as the touches change from frame to frame.
    const Touch* Finger(int id) {
        for (auto& t : engine_->input().touches())
            if (t.fingerId == id) return &t;
        return nullptr;
    }
    DesktopWindow window_;
    std::unique_ptr<Engine> engine_;
    // Declared after the engine it is built on, so that it is destroyed first.
    std::unique_ptr<DesktopInput> input_;
};

TEST_F(DesktopInputTest, TheLeftButtonIsOneFingerWithYUp) {
    const float h = static_cast<float>(window_.drawableHeight());
    const float k = window_.pixelRatioX();
    Button(true, 100, 200);
    engine_->Step(0.016);
    ASSERT_TRUE(Finger(0));
    EXPECT_EQ(Finger(0)->phase, TouchPhase::Began);
    EXPECT_FLOAT_EQ(Finger(0)->position.x, 100 * k);
    // At a pixel ratio of 1 and a height of 960, y = 200 from the top becomes 760 from the bottom.
    EXPECT_FLOAT_EQ(Finger(0)->position.y, h - 200 * k);
    engine_->Step(0.016);
    // A frame without a new event leaves the finger down but at rest.
    EXPECT_EQ(Finger(0)->phase, TouchPhase::Stationary);
    Move(100, 150);  // upwards on the screen
    engine_->Step(0.016);
    EXPECT_EQ(Finger(0)->phase, TouchPhase::Moved);
    EXPECT_GT(Finger(0)->deltaPosition.y, 0);
    Button(false, 100, 150);
    engine_->Step(0.016);
    EXPECT_EQ(Finger(0)->phase, TouchPhase::Ended);
    // An ended touch is reported for one frame and is gone in the next.
    engine_->Step(0.016);
    EXPECT_EQ(engine_->input().touchCount(), 0);
    EXPECT_FALSE(Finger(1));
}

TEST_F(DesktopInputTest, CtrlMirrorsASecondFingerAboutTheCentre) {
    // Set through SDL's global state, because a mouse button event carries no modifiers of its
    // own.
    SDL_SetModState(KMOD_LCTRL);
    Button(true, 100, 200);
    engine_->Step(0.016);
    ASSERT_TRUE(Finger(0) && Finger(1));
    Vec2 screen = engine_->screenSize();
    // Two points mirrored about the centre add up to the screen size: on 540 by 960, (100, 760)
    // pairs with (440, 200).
    Vec2 sum = Finger(0)->position + Finger(1)->position;
    EXPECT_FLOAT_EQ(sum.x, screen.x);
    EXPECT_FLOAT_EQ(sum.y, screen.y);
    // Letting go of Ctrl lifts the second finger, the first stays down.
    SDL_SetModState(KMOD_NONE);
    SDL_Event up{};
    up.type = SDL_KEYUP;
    up.key.keysym.sym = SDLK_LCTRL;
    up.key.keysym.mod = KMOD_NONE;
    input_->Handle(up, window_);
    engine_->Step(0.016);
    EXPECT_EQ(Finger(1)->phase, TouchPhase::Ended);
    EXPECT_NE(Finger(0)->phase, TouchPhase::Ended);
    Button(false, 100, 200);
    engine_->Step(0.016);
    // The first Step reports the lifted finger as ended, the second removes it.
    engine_->Step(0.016);
    EXPECT_EQ(engine_->input().touchCount(), 0);
}

TEST_F(DesktopInputTest, KeysGoToTheFocusedField) {
    Scene& scene = *engine_->activeScene();
    SceneObject& canvas = ui::CreateCanvas(scene);
    InputField& field = ui::CreateInputField(scene, canvas, "Field", "hint", {0, 0}, {800, 120});
    std::string submitted;
    field.onEndEdit.AddListener(field.lifetime(), [&](const std::string& t) { submitted = t; });
    // Runs one frame before the field's rectangle is read for the tap.
    engine_->Step(0);
    // A tap on the field focuses it.
    Rect r = field.gameObject().GetComponent<RectTransform>()->ScreenRect();
    const float k = window_.pixelRatioX();
    // The reverse of the touch conversion: from pixels with y up to window units with y down. At
    // ratio 1 and height 960, a centre at y = 700 is clicked at 260.
    int x = static_cast<int>(r.center().x / k), y = static_cast<int>((window_.drawableHeight() - r.center().y) / k);
    Button(true, x, y);
    engine_->Step(0.016);
    Button(false, x, y);
    engine_->Step(0.016);
    ASSERT_EQ(EventSystem::Of(*engine_).focusedInput(), &field);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The accented letter takes two bytes in UTF-8, so the text also shows that such a character
    // arrives whole.
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "caf\xc3\xa9!");
    input_->Handle(text, window_);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    // Takes away the exclamation mark only; the two-byte letter before it must stay complete.
    key.key.keysym.sym = SDLK_BACKSPACE;
    input_->Handle(key, window_);
    engine_->Step(0.016);  // the event system hands keys to the field in the next frame
    EXPECT_EQ(field.text(), "caf\xc3\xa9");
    // The same key-down event is reused with another key. Return ends the edit, which calls the
    // listener with the final text.
    key.key.keysym.sym = SDLK_RETURN;
    input_->Handle(key, window_);
    engine_->Step(0.016);
    EXPECT_EQ(submitted, "caf\xc3\xa9");
}

}  // namespace
}  // namespace vesk
