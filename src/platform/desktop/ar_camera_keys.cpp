/*
 * Collects SDL input between frames and turns it into one camera motion per frame. Handle records
 * which keys are down and sums up the mouse drag; Take reads the held keys, scales them by the
 * frame time and uses up the drag.
 */
#include "platform/desktop/ar_camera_keys.h"

#include <SDL.h>

namespace vesk {

const std::pair<int, ARCameraKeys::Key> ARCameraKeys::kKeys[] = {
    {SDL_SCANCODE_W, Forward},     {SDL_SCANCODE_S, Back},          {SDL_SCANCODE_A, Left},
    {SDL_SCANCODE_D, Right},       {SDL_SCANCODE_Q, Down},          {SDL_SCANCODE_E, Up},
    {SDL_SCANCODE_LEFT, TurnLeft}, {SDL_SCANCODE_RIGHT, TurnRight}, {SDL_SCANCODE_UP, LookUp},
    {SDL_SCANCODE_DOWN, LookDown},
};

void ARCameraKeys::Handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Repeats carry no change of state, and skipping them keeps a repeat from marking a
            // key as held again after ReleaseAll.
            if (e.key.repeat) break;
            for (const auto& [code, key] : kKeys)
                if (code == e.key.keysym.scancode) held_[key] = e.type == SDL_KEYDOWN;
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_RIGHT) dragging_ = e.type == SDL_MOUSEBUTTONDOWN;
            break;
        case SDL_MOUSEMOTION:
            if (dragging_) drag_ += Vec2(static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel));
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ReleaseAll();
            break;
        default:
            break;
    }
}

CameraMotion ARCameraKeys::Take(double seconds, bool keyboardTaken) {
    CameraMotion m;
    const Vec2 drag = drag_;
    // Cleared before the early return, so a drag made while typing does not turn the camera later.
    drag_ = Vec2(0);
    if (keyboardTaken) return m;
    // Opposite keys held together cancel out to 0.
    auto axis = [this](Key minus, Key plus) { return (held_[plus] ? 1.0f : 0.0f) - (held_[minus] ? 1.0f : 0.0f); };
    const float dt = seconds > 0 ? static_cast<float>(seconds) : 0.0f;
    Vec3 walk(axis(Left, Right), axis(Down, Up), axis(Back, Forward));
    // Two keys at once (ahead and right) go no faster than one.
    if (walk != Vec3(0)) m.move = glm::normalize(walk) * (kWalkSpeed * dt);
    // Only the key part depends on time: 0.02 s of TurnRight gives 1.8 degrees, and 8 pixels of
    // drag add 2.
    m.yaw = axis(TurnLeft, TurnRight) * kTurnSpeed * dt + drag.x * kDragDegreesPerPixel;
    m.pitch = axis(LookUp, LookDown) * kTurnSpeed * dt + drag.y * kDragDegreesPerPixel;
    return m;
}

void ARCameraKeys::ReleaseAll() {
    held_.fill(false);
    dragging_ = false;
    drag_ = Vec2(0);
}

}  // namespace vesk
