#pragma once
// Keys and the right mouse button as a person walking with the phone in an
// AR scene: W/S forward and back, A/D left and right, Q/E down and up (in the
// camera's own frame), the arrow keys or a drag with the right mouse button
// turn it. Keys are taken by their place on the keyboard (scancodes), so the
// same keys work on any layout. Held keys move at a fixed speed scaled by the
// frame time; nothing moves while an input field has the keyboard.
#include <array>
#include <utility>

#include "platform/engine/math.h"

union SDL_Event;

namespace vesk {

// How far the camera goes in one frame: `move` in its own frame (+Z ahead,
// +X right, +Y up), metres; yaw (turning right) and pitch (looking down), degrees.
struct CameraMotion {
    Vec3 move{0};
    float yaw = 0;
    float pitch = 0;
    bool any() const { return move != Vec3(0) || yaw != 0 || pitch != 0; }
};

class ARCameraKeys {
public:
    static constexpr float kWalkSpeed = 1.5f;   // metres per second
    static constexpr float kTurnSpeed = 90.0f;  // degrees per second, arrow keys
    static constexpr float kDragDegreesPerPixel = 0.25f;

    // Notes held keys and right-button drags; other events are left alone.
    void Handle(const SDL_Event& event);
    // The motion of the frame that lasted `seconds`, and the drag since the
    // last call. With `keyboardTaken` (an input field has focus) the keys
    // move nothing and the drag is dropped.
    CameraMotion Take(double seconds, bool keyboardTaken);
    // Lets everything go (the window lost the focus: the key-ups will not come).
    void ReleaseAll();

private:
    enum Key { Forward, Back, Left, Right, Down, Up, TurnLeft, TurnRight, LookUp, LookDown, kKeyCount };
    static const std::pair<int, Key> kKeys[];  // SDL scancode -> key

    std::array<bool, kKeyCount> held_{};
    bool dragging_ = false;
    Vec2 drag_{0};  // window pixels moved with the right button since the last Take
};

}  // namespace vesk
