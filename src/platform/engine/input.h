#pragma once
// Touches, mouse, wheel and keyboard as the app reads them each frame. The
// platform (the app host, the headless script, the desktop window) feeds raw
// state between frames; Input turns it into this frame's touches with phases,
// scrolls and keys. It is the one door of input: the UI's event system routes
// all of it to the controls.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"

namespace vesk {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position{0};       // screen pixels, origin bottom-left
    Vec2 deltaPosition{0};  // since the last frame; a drag upwards is +y
    TouchPhase phase = TouchPhase::Began;
    // Made by a mouse standing in for a finger (the desktop's left button),
    // not by a finger on a touch screen.
    bool fromMouse = false;
};

// The names of the mouse's movement axes (GetAxis).
inline constexpr std::string_view kMouseAxisX = "Mouse X";
inline constexpr std::string_view kMouseAxisY = "Mouse Y";

// A wheel or two-finger scroll at a screen point.
struct ScrollInput {
    Vec2 position{0};  // screen pixels
    Vec2 delta{0};     // canvas units the content moves; upwards is +y
};

// Keyboard input for the focused text field: typed text, or an editing key.
enum class EditKey { None, Backspace, Enter, Escape };
struct KeyInput {
    std::string text;  // typed or pasted text (UTF-8) when key is None
    EditKey key = EditKey::None;
    bool control = false;  // Ctrl held: Enter submits a multi-line field
};

class Input {
public:
    // --- fed by the platform, any time between frames ---
    // A finger is down at `position` (pressing or moving); `fromMouse` when
    // the platform's mouse plays the finger.
    void SetFinger(int fingerId, Vec2 position, bool fromMouse = false);
    // The finger was lifted; its Ended touch shows in the next frame.
    void ReleaseFinger(int fingerId);
    void SetMousePosition(Vec2 position) { mousePending_ = position; }
    // The mouse moved by `delta` pixels (y up), as the device reports it,
    // whether or not the pointer could follow (at the window's edge).
    void AddMouseMotion(Vec2 delta) { motionPending_ += delta; }
    void SetMouseButton(int button, bool down);
    void Scroll(Vec2 position, Vec2 delta) { scrollsPending_.push_back({position, delta}); }
    void TypeText(std::string utf8) { keysPending_.push_back({std::move(utf8), EditKey::None, false}); }
    void PressKey(EditKey key, bool control = false) { keysPending_.push_back({{}, key, control}); }

    // --- read by the app ---
    int touchCount() const { return static_cast<int>(touches_.size()); }
    const Touch& GetTouch(int index) const { return touches_.at(static_cast<std::size_t>(index)); }
    const std::vector<Touch>& touches() const { return touches_; }
    // This frame's scrolls and keys, in the order they came.
    const std::vector<ScrollInput>& scrolls() const { return scrolls_; }
    const std::vector<KeyInput>& keys() const { return keys_; }
    Vec2 mousePosition() const { return mouse_; }
    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;
    // A movement axis by name: "Mouse X" and "Mouse Y" are the mouse's
    // movement in the last frame, a tenth of its pixels (right and up are
    // positive); any other name reads 0.
    float GetAxis(std::string_view axisName) const;

    // When on, a finger on the screen also acts as the mouse: the first
    // finger's position and movement are the pointer's, and the left button
    // is held while it is down. Touches a mouse makes are not fed back.
    bool simulateMouseWithTouches() const { return simulateMouseWithTouches_; }
    void setSimulateMouseWithTouches(bool on) { simulateMouseWithTouches_ = on; }

    // Called by the engine at the start of each frame.
    void BeginFrame();

private:
    struct Finger {
        int id;
        Vec2 position;
        Vec2 lastPosition;
        bool down = true;  // false once released
        bool reportedBegan = false;
        bool reportedEnded = false;
        bool fromMouse = false;
    };
    void ApplyTouchesAsMouse();
    std::vector<Finger> fingers_;
    std::vector<Touch> touches_;
    std::vector<ScrollInput> scrolls_, scrollsPending_;
    std::vector<KeyInput> keys_, keysPending_;
    Vec2 mouse_{0};
    std::optional<Vec2> mousePending_;
    Vec2 motion_{0};
    Vec2 motionPending_{0};
    bool simulateMouseWithTouches_ = false;
    bool buttons_[3] = {false, false, false};
    bool buttonsPending_[3] = {false, false, false};
    bool buttonsPrev_[3] = {false, false, false};
};

}  // namespace vesk
