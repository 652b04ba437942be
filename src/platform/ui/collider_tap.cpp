/*
 * Turns the first touch of a frame into OnTap calls on the object its ray hits through the main
 * camera. A touch that does not begin in this frame, or lies on a raycast-target graphic, is
 * dropped.
 */
#include "platform/ui/collider_tap.h"

#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/physics.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/event_system.h"

namespace vesk {

void ColliderTapRouter::Update() {
    Input& input = engine().input();
    if (input.touchCount() == 0) return;
    const Touch& t = input.GetTouch(0);
    if (t.phase != TouchPhase::Began || EventSystem::Of(engine()).IsPointerOverGameObject(t.position)) return;
    Camera* cam = Camera::main(scene());
    if (!cam) return;
    RaycastHit hit;
    if (!Physics::Raycast(scene(), cam->ScreenPointToRay(t.position), hit)) return;
    SceneObject* target = hit.object();
    // Handlers may destroy objects: collect first, then call those still alive.
    std::vector<std::pair<TapHandler*, LifetimeToken>> handlers;
    for (auto& c : target->components())
        if (auto* h = dynamic_cast<TapHandler*>(c.get()); h && c->isActiveAndEnabled())
            handlers.emplace_back(h, c->lifetime());
    // The token is tested just before each call, so a handler destroyed by an earlier one is
    // skipped.
    for (auto& [h, token] : handlers)
        if (!token.expired()) h->OnTap();
}

}  // namespace vesk
