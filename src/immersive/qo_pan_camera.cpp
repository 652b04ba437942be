/*
 * Moves the rig by a velocity that drags add to and that fades from frame to frame. Awake settles
 * which instance is registered with the engine, Start copies the rig's position into posx, posy
 * and posz, and Update works on those copies and writes them back. While dragging is allowed, a
 * move made to the rig elsewhere is therefore overwritten on the next Update.
 */
#include "immersive/qo_pan_camera.h"

#include "platform/engine/component_ref.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/event_system.h"

namespace vesk {
namespace {

// The registration lives with the engine, so two apps in one process each have their own.
struct PanCameraRegistration {
    ComponentRef<qo_pan_camera> instance;
};

PanCameraRegistration* Registration(Engine* engine, bool create) {
    if (!engine) return nullptr;
    if (auto* r = engine->services().Get<PanCameraRegistration>()) return r;
    return create ? &engine->services().Set(std::make_unique<PanCameraRegistration>()) : nullptr;
}

// Touches of fingers on the screen; the desktop's mouse-made finger is the mouse's drag.
int FingerCount(const Input& input) {
    int n = 0;
    for (const Touch& t : input.touches())
        if (!t.fromMouse) ++n;
    return n;
}

const Touch* FirstFinger(const Input& input) {
    for (const Touch& t : input.touches())
        if (!t.fromMouse) return &t;
    return nullptr;
}

}  // namespace

qo_pan_camera* qo_pan_camera::instance(Engine& engine) {
    PanCameraRegistration* r = Registration(&engine, false);
    return r ? r->instance.get() : nullptr;
}

void qo_pan_camera::Awake() {
    PanCameraRegistration* r = Registration(&engine(), true);
    if (!r->instance) {
        r->instance = this;
    } else if (r->instance.get() != this) {
        scene().Destroy(gameObject());
    }
}

void qo_pan_camera::OnDestroy() {
    PanCameraRegistration* r = Registration(&engine(), false);
    // A surplus instance removed by Awake also comes through here and must not clear the
    // registration of the one that stays.
    if (r && r->instance.get() == this) r->instance.reset();
}

void qo_pan_camera::Start() {
    engine().input().setSimulateMouseWithTouches(true);
    const Vec3 p = gameObject().position();
    posx = p.x;
    posy = p.y;
    posz = p.z;
    cam = gameObject().childCount() > 0 ? &gameObject().GetChild(0) : nullptr;
}

bool qo_pan_camera::OverUI(Vec2 screenPoint) {
    return EventSystem::Of(engine()).IsPointerOverGameObject(screenPoint);
}

void qo_pan_camera::Update() {
    // This also skips the damping, so velocity left over when dragging is turned off resumes when
    // it is turned on.
    if (!allow_drag) return;
    Input& input = engine().input();
    // Mouse drags where there is a mouse. (A finger on a desktop's touch
    // screen then counts twice, as a touch and as the mouse it also plays.)
    if (input.GetMouseButtonDown(0)) mouseOnUI_ = OverUI(input.mousePosition());
    if (engine().runtimePlatform() == RuntimePlatform::Desktop && input.GetMouseButton(0) && !mouseOnUI_) {
        yvelocity += input.GetAxis(mouseAxisY) * yspeed * inverty * zoom_current * pc_adjust;
        xvelocity += input.GetAxis(mouseAxisX) * xspeed * invertx * zoom_current * pc_adjust;
    }
    if (const Touch* finger = FirstFinger(input)) {
        if (finger->phase == TouchPhase::Began)
            uiFinger_ = OverUI(finger->position) ? std::optional(finger->fingerId) : std::nullopt;
        // Taken before the reset below, so the movement in a control finger's last frame is still
        // ignored.
        const bool onUI = uiFinger_ == finger->fingerId;
        if (finger->phase == TouchPhase::Ended || finger->phase == TouchPhase::Canceled) uiFinger_.reset();
        if (FingerCount(input) == 1 && !onUI) {
            const Vec2 d = finger->deltaPosition;
            yvelocity += d.y * yspeed * inverty * touchdragadjust * phonedragadjust * zoom_current;
            // With the default factors 100 units of finger movement add -1 to the velocity: a
            // first step of -0.05, and about -0.5 in all as it fades.
            xvelocity += d.x * xspeed * invertx * touchdragadjust * phonedragadjust * zoom_current;
        }
    }
    const float y = posy + yvelocity / velocity_adjust;
    // Each axis is tested alone, so a drag along a limit still slides. A refused step keeps its
    // velocity, and a smaller one may fit later: at 9.98 with a limit of 10, velocity 1 is refused
    // but 0.4 or less passes.
    if (limit_bottom <= y && y <= limit_top) posy = y;
    const float x = posx + xvelocity / velocity_adjust;
    if (limit_left <= x && x <= limit_right) posx = x;
    gameObject().setPosition({posx, posy, posz});
    yvelocity *= dampeningy;
    xvelocity *= dampeningx;
}

}  // namespace vesk
