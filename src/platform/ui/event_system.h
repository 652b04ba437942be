#pragma once
// Routes touches to UI controls: a tap that begins and ends on the same
// control clicks it; a drag on a slider moves it, on a scroll view scrolls
// it. Also answers "is this screen point over a UI control".
#include <map>

#include "platform/engine/event.h"
#include "platform/engine/math.h"

namespace vesk {

class Engine;
class Graphic;
class Selectable;
class InputField;
class Dropdown;
class ScrollRect;
class RectTransform;
class SceneObject;
struct KeyInput;

class EventSystem {
public:
    explicit EventSystem(Engine& engine) : engine_(engine) {}

    // The engine's event system (its UI is installed on first use).
    static EventSystem& Of(Engine& engine);

    // Topmost raycast-target graphic under a screen point, or null. Parts of
    // an element that its scroll view or text field clips away are not hit.
    Graphic* RaycastUI(Vec2 screenPoint) const;
    // The control a tap at the point reaches (null when none), and the
    // topmost graphic there (what covers the point).
    struct TapTarget {
        Selectable* control = nullptr;
        Graphic* graphic = nullptr;
        Dropdown* openDropdown = nullptr;  // an open list takes every tap first
    };
    TapTarget TargetAt(Vec2 screenPoint) const;
    // The part of an element's screen rectangle a user can see: within the
    // screen and within every scroll view and text field around it.
    // `clippedBy` names the clipping element when that part is empty.
    static Rect VisibleScreenRect(const RectTransform& rect, const SceneObject** clippedBy = nullptr);
    bool IsPointerOverGameObject(Vec2 screenPoint) const { return RaycastUI(screenPoint) != nullptr; }
    // For a finger of the current frame's touches.
    bool IsPointerOverGameObject(int fingerId) const;

    InputField* focusedInput() const;
    void Focus(InputField* field);

    // Once per frame after input (a frame phase of the UI): taps and drags,
    // then the wheel (the scroll view under the point) and the keyboard (the
    // focused input field).
    void ProcessTouches();
    void ProcessScrollsAndKeys();

    // Options of an open drop-down list: their screen rects (for rendering
    // and hit tests). The list opens below the drop-down.
    static Rect OptionScreenRect(const Dropdown& dropdown, int index);

private:
    struct Press {
        Selectable* target = nullptr;
        LifetimeToken token;
        ScrollRect* scroll = nullptr;
        LifetimeToken scrollToken;
        Vec2 start{0};
        bool dragging = false;
    };
    Selectable* SelectableUnder(Vec2 screenPoint, ScrollRect** scroll) const;
    bool HandleOpenDropdown(Vec2 screenPoint);
    void HandleKey(const KeyInput& key);

    Engine& engine_;
    std::map<int, Press> presses_;
    InputField* focused_ = nullptr;
    LifetimeToken focusedToken_;
};

}  // namespace vesk
