/*
 * Tracks a scene object through an ObjectLifetime component attached to it, reusing one that is
 * already there.
 */
#include "platform/engine/component_ref.h"

#include "platform/engine/scene_object.h"

namespace vesk {

SceneObjectRef::SceneObjectRef(SceneObject* object) {
    if (!object || object->destroyed()) return;
    ObjectLifetime* l = object->GetComponent<ObjectLifetime>();
    ref_ = l ? l : &object->AddComponent<ObjectLifetime>();
}

SceneObject* SceneObjectRef::get() const {
    ObjectLifetime* l = ref_.get();
    if (!l) return nullptr;
    SceneObject& o = l->gameObject();
    // The object may already be marked destroyed while its component still resolves.
    return o.destroyed() ? nullptr : &o;
}

}  // namespace vesk
