/*
 * Maintains the object tree: ownership between siblings' lists, cached active state, and
 * conversion between local and world poses. An activation change runs in two passes:
 * RefreshActiveInHierarchy settles the flags of the whole subtree, then PropagateActivation calls
 * the component hooks, which can therefore rely on those flags. World poses are not cached; each
 * is worked out from the local fields up through the parents, and the setters convert back into
 * the parent's space.
 */
#include "platform/engine/scene_object.h"

#include <algorithm>
#include <glm/gtc/matrix_inverse.hpp>

#include "platform/engine/scene.h"

namespace vesk {

SceneObject::SceneObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}
SceneObject::~SceneObject() = default;

void SceneObject::RefreshActiveInHierarchy() {
    // Reads only the parent's cached flag, so a parent must be refreshed before its children.
    const bool now = activeSelf_ && !destroyed_ && (!parent_ || parent_->activeInHierarchy_);
    if (now == activeInHierarchy_) return;  // the children's state follows from this one's
    activeInHierarchy_ = now;
    for (auto& c : components_) c->objectActive_ = now;
    for (auto& child : children_) child->RefreshActiveInHierarchy();
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active || destroyed_) return;
    bool parentActive = !parent_ || parent_->activeInHierarchy();
    activeSelf_ = active;
    RefreshActiveInHierarchy();
    // Under an inactive parent only the flags change, since the effective state stays off and no
    // hook is due.
    if (parentActive && !scene_->building()) PropagateActivation(active);
}

void SceneObject::PropagateActivation(bool nowActive) {
    // Loops by index and rereads the size, because a hook may add components and reallocate the
    // vector.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        if (c.destroyed_) continue;
        if (nowActive) {
            if (!c.awoken_) {
                c.awoken_ = true;
                c.Awake();
            }
            // Awake may have disabled the component or deactivated the object, so both are checked
            // again here.
            if (c.enabled_ && !c.onEnableCalled_ && activeInHierarchy()) {
                c.onEnableCalled_ = true;
                c.OnEnable();
            }
        } else {
            // Deactivating an object stops the routines of its components.
            c.StopAllRoutines();
            if (c.onEnableCalled_) {
                // Cleared before the call, so a nested deactivation from inside OnDisable can't
                // run the hook twice.
                c.onEnableCalled_ = false;
                c.OnDisable();
            }
        }
    }
    for (std::size_t i = 0; i < children_.size(); ++i) {
        SceneObject& child = *children_[i];
        // A child switched off by itself was inactive before and stays so, which lets its whole
        // subtree be skipped.
        if (child.activeSelf_) child.PropagateActivation(nowActive);
    }
}

void SceneObject::AttachComponent(std::unique_ptr<Component> c) {
    c->object_ = this;
    c->objectActive_ = activeInHierarchy_;
    // Taken before the move, which leaves c null.
    Component& ref = *c;
    components_.push_back(std::move(c));
    scene_->Register(ref);
}

std::size_t SceneObject::siblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : scene_->roots_;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return i;
    return 0;
}

void SceneObject::SetSiblingIndex(std::size_t index) {
    auto& list = parent_ ? parent_->children_ : scene_->roots_;
    std::size_t from = siblingIndex();
    auto self = std::move(list[from]);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
    // Clamped after the removal, so index is the final position: in A, B, C, D, moving A to 2
    // gives B, C, A, D, and moving it to 9 puts it last.
    index = std::min(index, list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
}

void SceneObject::SetParent(SceneObject* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    for (SceneObject* p = newParent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    // The world pose has to be read while the old parent is still linked, as it is derived through
    // parent_.
    Vec3 worldPos = position();
    Quat worldRot = rotation();
    Vec3 worldScale = lossyScale();
    auto& from = parent_ ? parent_->children_ : scene_->roots_;
    auto it = std::find_if(from.begin(), from.end(), [this](auto& p) { return p.get() == this; });
    if (it == from.end()) return;
    // Holds ownership between the two lists; erasing the entry without this would delete the
    // object.
    auto self = std::move(*it);
    from.erase(it);
    parent_ = newParent;
    auto& to = parent_ ? parent_->children_ : scene_->roots_;
    to.push_back(std::move(self));
    RefreshActiveInHierarchy();
    if (worldPositionStays) {
        setPosition(worldPos);
        setRotation(worldRot);
        // Divides per axis: a world scale of 6 under a parent scale of 2 gives 3 locally. An axis
        // the parent scales to 0 gets 0 instead of a division by zero.
        Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1);
        localScale = Vec3(ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                          ps.z != 0 ? worldScale.z / ps.z : 0);
    }
}

SceneObject* SceneObject::FindChild(const std::string& childName) const {
    for (auto& c : children_) {
        if (c->destroyed_) continue;
        if (c->name_ == childName) return c.get();
        if (auto* found = c->FindChild(childName)) return found;
    }
    return nullptr;
}

Mat4 SceneObject::localToWorldMatrix() const {
    Mat4 local = TRS(localPosition, localRotation, localScale);
    // The parent's matrix stands on the left, so a point passes through the local transform first.
    return parent_ ? parent_->localToWorldMatrix() * local : local;
}

Mat4 SceneObject::worldToLocalMatrix() const {
    return glm::inverse(localToWorldMatrix());
}

Vec3 SceneObject::position() const {
    return parent_ ? parent_->TransformPoint(localPosition) : localPosition;
}

void SceneObject::setPosition(const Vec3& world) {
    localPosition = parent_ ? parent_->InverseTransformPoint(world) : world;
}

Quat SceneObject::rotation() const {
    return parent_ ? parent_->rotation() * localRotation : localRotation;
}

void SceneObject::setRotation(const Quat& world) {
    // Solves world = parent * local for local; normalizing keeps rounding errors from building up
    // in the quaternion.
    localRotation = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * world) : world;
}

Vec3 SceneObject::lossyScale() const {
    return parent_ ? parent_->lossyScale() * localScale : localScale;
}

Vec3 SceneObject::TransformPoint(const Vec3& local) const {
    return Vec3(localToWorldMatrix() * Vec4(local, 1.0f));
}

Vec3 SceneObject::InverseTransformPoint(const Vec3& world) const {
    return Vec3(worldToLocalMatrix() * Vec4(world, 1.0f));
}

void SceneObject::LookAt(const Vec3& target, const Vec3& worldUp) {
    Vec3 dir = target - position();
    // A target practically at the object's own position gives no usable direction, so the rotation
    // is kept.
    if (glm::length(dir) < 1e-9f) return;
    setRotation(LookRotation(dir, worldUp));
}

void SceneObject::Rotate(const Vec3& eulerDegrees) {
    localRotation = glm::normalize(localRotation * EulerToQuat(eulerDegrees));
}

}  // namespace vesk
