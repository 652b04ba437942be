#include "platform/collider_tap.h"

#include <vector>

#include "platform/engine.h"
#include "platform/event_system.h"
#include "platform/physics.h"
#include "platform/scene_object.h"

namespace vesk {

void ColliderTapRouter::Update() {
    Input& input = engine().input();
    if (input.touchCount() == 0) return;
    const Touch& t = input.GetTouch(0);
    if (t.phase != TouchPhase::Began || engine().eventSystem().IsPointerOverGameObject(t.position)) return;
    Camera* cam = Camera::main();
    if (!cam) return;
    RaycastHit hit;
    if (!Physics::Raycast(cam->ScreenPointToRay(t.position), hit)) return;
    SceneObject* target = hit.object();
    // Handlers may destroy objects: collect first, then call those still alive.
    std::vector<std::pair<TapHandler*, LifetimeToken>> handlers;
    for (auto& c : target->components())
        if (auto* h = dynamic_cast<TapHandler*>(c.get()); h && c->isActiveAndEnabled())
            handlers.emplace_back(h, c->lifetime());
    for (auto& [h, token] : handlers)
        if (!token.expired()) h->OnTap();
}

}  // namespace vesk
