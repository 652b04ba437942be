#pragma once
// Mouse and keyboard as the phone's touches and keyboard:
// - the left mouse button is finger 0 (began, moved, stationary, ended);
// - holding Ctrl with it adds finger 1 mirrored about the screen centre
//   (pinch and twist), holding Shift adds finger 1 at a fixed offset beside
//   finger 0 (two-finger drag);
// - the wheel scrolls the scroll view under the pointer;
// - typed text, Backspace, Enter and Escape go to the focused input field
//   (Ctrl+V pastes).
// All of it goes into the engine's Input; the UI's event system routes it.
// Positions become screen pixels with the origin at the bottom-left.
#include "platform/engine/math.h"

union SDL_Event;

namespace vesk {

class Engine;
class DesktopWindow;

class DesktopInput {
public:
    explicit DesktopInput(Engine& engine) : engine_(engine) {}

    // Returns false when the window was asked to close.
    bool Handle(const SDL_Event& event, const DesktopWindow& window);
    // Whether the mouse pointer has moved over the window and not left it.
    bool pointerInside() const { return pointerInside_; }

    enum class SecondFinger { None, Mirror, Offset };
    // Finger 1's position for finger 0 at `p`; public for tests of the gesture.
    static Vec2 SecondFingerAt(SecondFinger mode, Vec2 p, Vec2 screen, Vec2 offset);

private:
    void UpdateSecondFinger(SecondFinger wanted);
    Vec2 ToScreen(float x, float y, const DesktopWindow& window) const;

    Engine& engine_;
    bool down_ = false;
    bool pointerInside_ = false;
    Vec2 finger_{0};
    SecondFinger second_ = SecondFinger::None;
    Vec2 offset_{0};
};

}  // namespace vesk
