#pragma once
// Touches and mouse as the app reads them each frame. The platform (the
// headless script, the desktop window) feeds raw pointer state; Input turns
// it into touches with phases.
#include <optional>
#include <vector>

#include "platform/engine/math.h"

namespace vesk {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position{0};       // screen pixels, origin bottom-left
    Vec2 deltaPosition{0};  // since the last frame; a drag upwards is +y
    TouchPhase phase = TouchPhase::Began;
};

class Input {
public:
    // --- fed by the platform, any time between frames ---
    // A finger is down at `position` (pressing or moving).
    void SetFinger(int fingerId, Vec2 position);
    // The finger was lifted; its Ended touch shows in the next frame.
    void ReleaseFinger(int fingerId);
    void SetMousePosition(Vec2 position) { mousePending_ = position; }
    void SetMouseButton(int button, bool down);
    // A mouse button's left-button press also acts as finger 0 when enabled.

    // --- read by the app ---
    int touchCount() const { return static_cast<int>(touches_.size()); }
    const Touch& GetTouch(int index) const { return touches_.at(static_cast<std::size_t>(index)); }
    const std::vector<Touch>& touches() const { return touches_; }
    Vec2 mousePosition() const { return mouse_; }
    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;

    // Called by the engine at the start of each frame.
    void BeginFrame();

private:
    struct Finger {
        int id;
        Vec2 position;
        Vec2 lastPosition;
        bool down = true;          // false once released
        bool reportedBegan = false;
        bool reportedEnded = false;
    };
    std::vector<Finger> fingers_;
    std::vector<Touch> touches_;
    Vec2 mouse_{0};
    std::optional<Vec2> mousePending_;
    bool buttons_[3] = {false, false, false};
    bool buttonsPending_[3] = {false, false, false};
    bool buttonsPrev_[3] = {false, false, false};
};

}  // namespace vesk
