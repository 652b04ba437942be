#include "platform/engine/input.h"

#include <algorithm>

namespace vesk {

void Input::SetFinger(int fingerId, Vec2 position, bool fromMouse) {
    for (auto& f : fingers_) {
        if (f.id == fingerId && f.down) {
            f.position = position;
            return;
        }
    }
    fingers_.push_back({fingerId, position, position, true, false, false, fromMouse});
}

void Input::ReleaseFinger(int fingerId) {
    for (auto& f : fingers_)
        if (f.id == fingerId) f.down = false;
}

void Input::SetMouseButton(int button, bool down) {
    if (button >= 0 && button < 3) buttonsPending_[button] = down;
}

bool Input::GetMouseButton(int button) const {
    return button >= 0 && button < 3 && buttons_[button];
}
bool Input::GetMouseButtonDown(int button) const {
    return button >= 0 && button < 3 && buttons_[button] && !buttonsPrev_[button];
}
bool Input::GetMouseButtonUp(int button) const {
    return button >= 0 && button < 3 && !buttons_[button] && buttonsPrev_[button];
}

float Input::GetAxis(std::string_view axisName) const {
    // A tenth of a pixel per unit: a quick flick reads a few units.
    constexpr float kMouseSensitivity = 0.1f;
    if (axisName == kMouseAxisX) return motion_.x * kMouseSensitivity;
    if (axisName == kMouseAxisY) return motion_.y * kMouseSensitivity;
    return 0;
}

// The first touch of a finger (not of a mouse) drives the pointer and holds
// the left button; it runs after the touches of the frame are known.
void Input::ApplyTouchesAsMouse() {
    const Touch* first = nullptr;
    for (const Touch& t : touches_) {
        if (!t.fromMouse) {
            first = &t;
            break;
        }
    }
    if (!simulateMouseWithTouches_ || !first) return;
    mouse_ = first->position;
    motion_ += first->deltaPosition;
    if (first->phase != TouchPhase::Ended && first->phase != TouchPhase::Canceled) buttons_[0] = true;
}

void Input::BeginFrame() {
    for (int i = 0; i < 3; ++i) {
        buttonsPrev_[i] = buttons_[i];
        buttons_[i] = buttonsPending_[i];
    }
    if (mousePending_) mouse_ = *mousePending_;
    motion_ = motionPending_;
    motionPending_ = Vec2(0);
    scrolls_ = std::move(scrollsPending_);
    scrollsPending_.clear();
    keys_ = std::move(keysPending_);
    keysPending_.clear();

    // Fingers that ended last frame are gone now.
    std::erase_if(fingers_, [](const Finger& f) { return f.reportedEnded; });
    touches_.clear();
    for (auto& f : fingers_) {
        Touch t;
        t.fingerId = f.id;
        t.position = f.position;
        t.fromMouse = f.fromMouse;
        if (!f.reportedBegan) {
            t.phase = TouchPhase::Began;
            t.deltaPosition = Vec2(0);
            f.reportedBegan = true;
            // A finger pressed and released between two frames still shows
            // as Began this frame and Ended the next.
        } else if (!f.down) {
            t.phase = TouchPhase::Ended;
            f.reportedEnded = true;
            t.deltaPosition = f.position - f.lastPosition;
        } else {
            t.deltaPosition = f.position - f.lastPosition;
            t.phase = (t.deltaPosition == Vec2(0)) ? TouchPhase::Stationary : TouchPhase::Moved;
        }
        f.lastPosition = f.position;
        touches_.push_back(t);
    }
    ApplyTouchesAsMouse();
}

}  // namespace vesk
