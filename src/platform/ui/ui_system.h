#pragma once
// What the UI of one engine owns: the event system that routes touches, wheel
// and text to the controls, the queue of layout rebuilds, and the colours of
// the control parts a renderer draws itself. Installed on an engine the first
// time the UI needs it (a UI element wakes, a layout is marked); installing it
// registers the touch routing and the layout pass as frame phases, so the
// engine itself never names the UI.
#include <memory>
#include <vector>

#include "platform/engine/event.h"
#include "platform/engine/math.h"

namespace vesk {

class Engine;
class EventSystem;
class RectTransform;

// The colours of what a renderer draws for controls beyond their graphics:
// a slider's fill and knob, a toggle's mark, the caret and the selection, an
// open drop-down's list, and the clear colour behind everything. The app's
// look sets them (see ui_kit).
struct ControlStyle {
    Vec4 background{0, 0, 0, 1};
    Vec4 accent{0.2f, 0.6f, 1, 1};
    Vec4 accentSoft{0.2f, 0.4f, 0.6f, 1};
    Vec4 surfaceRaised{0.2f, 0.2f, 0.2f, 1};
    Vec4 text{1, 1, 1, 1};
    Vec4 textMuted{0.7f, 0.7f, 0.7f, 1};
    Vec4 link{0.55f, 0.76f, 1.0f, 1};  // the markup's link blue in control texts
};

class UiSystem {
public:
    explicit UiSystem(Engine& engine);
    ~UiSystem();
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    // The engine's UI, installed on first use.
    static UiSystem& Of(Engine& engine);

    EventSystem& eventSystem() { return *eventSystem_; }
    ControlStyle style;

    // Layout rebuilds at the end of the frame (LayoutRebuilder).
    void MarkForRebuild(RectTransform& rect);
    void ProcessLayoutRebuilds();

private:
    struct RebuildRequest {
        LifetimeToken token;
        RectTransform* rect;
    };
    std::unique_ptr<EventSystem> eventSystem_;
    std::vector<RebuildRequest> rebuildQueue_;
};

}  // namespace vesk
