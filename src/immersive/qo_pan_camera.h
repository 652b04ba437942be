#pragma once
// Drag-to-pan for a camera rig (the object this component sits on, with
// the camera as its first child): a one-finger drag, or on a desktop a drag
// with the left mouse button, pushes the rig sideways and up or down; the
// push carries on with inertia and dies down. A step that would take the rig
// outside its limits is dropped whole.
//
// A drag that begins on a UI control (a card, the story panel's text)
// belongs to the control and does not pan.
//
// One per app: a second one removes its own object when it is created.
#include <optional>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace vesk {

class Engine;
class SceneObject;

class qo_pan_camera : public Component {
public:
    // The registered instance of the app `engine` runs, or null (one per
    // app: two apps in one process have one each).
    static qo_pan_camera* instance(Engine& engine);

    float posx = 0, posy = 0, posz = 0;  // target position of the rig (set at start)
    float yvelocity = 0, xvelocity = 0;
    std::string mouseAxisY = "Mouse Y";
    std::string mouseAxisX = "Mouse X";
    float yspeed = 0.1f, xspeed = 0.1f;
    float inverty = -1, invertx = -1;            // -1: the rig moves against the finger
    float dampeningy = 0.9f, dampeningx = 0.9f;  // velocity kept from one frame to the next
    float velocity_adjust = 20;                  // velocity per unit of movement in a frame
    float limit_top = 0, limit_bottom = -75;
    // As the rig was first set up: the right limit below the left one leaves
    // no room, so it never moves sideways unless a scene sets its own limits.
    float limit_left = 0, limit_right = -75;
    float pc_adjust = 4;  // extra factor for mouse drags
    float zoom_current = 4;
    float touchdragadjust = 0.05f, phonedragadjust = 0.5f;  // extra factors for touch drags
    bool allow_drag = true;
    SceneObject* cam = nullptr;  // the rig's first child, at start

    void allow_drag_on() { allow_drag = true; }
    void allow_Drag_off() { allow_drag = false; }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    bool OverUI(Vec2 screenPoint);
    std::optional<int> uiFinger_;  // the finger that went down on a control
    bool mouseOnUI_ = false;       // the left button went down on a control
};

}  // namespace vesk
