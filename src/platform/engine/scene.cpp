#include "platform/engine/scene.h"

#include <algorithm>

#include "platform/engine/engine.h"

namespace vesk {

Scene::Scene(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)) {}

Scene::~Scene() {
    DestroyAll();
    graveyard_.clear();
    componentGraveyard_.clear();
}

SceneObject& Scene::CreateObject(std::string objectName, SceneObject* parent) {
    auto obj = std::make_unique<SceneObject>(*this, std::move(objectName));
    SceneObject& ref = *obj;
    ref.parent_ = parent;
    (parent ? parent->children_ : roots_).push_back(std::move(obj));
    return ref;
}

SceneObject& Scene::Instantiate(const Template& prefab, SceneObject* parent) {
    BuildScope scope(*this);
    return prefab(*this, parent);
}

SceneObject& Scene::Instantiate(const Template& prefab, const Vec3& position, const Quat& rotation,
                                SceneObject* parent) {
    BuildScope scope(*this);
    SceneObject& obj = prefab(*this, parent);
    obj.setPosition(position);
    obj.setRotation(rotation);
    return obj;
}

void Scene::Register(Component& c) {
    components_.push_back(&c);
    if (building()) {
        pendingWake_.push_back(&c);
    } else {
        Wake(c);
    }
}

void Scene::Wake(Component& c) {
    if (c.destroyed_ || !c.object_->activeInHierarchy()) return;
    if (!c.awoken_) {
        c.awoken_ = true;
        c.Awake();
    }
    if (c.enabled_ && !c.onEnableCalled_ && !c.destroyed_ && c.object_->activeInHierarchy()) {
        c.onEnableCalled_ = true;
        c.OnEnable();
    }
}

void Scene::WakePending() {
    // Awake runs for the whole batch before any OnEnable-dependent work of
    // later components, in the order the components were added.
    auto pending = std::move(pendingWake_);
    pendingWake_.clear();
    for (Component* c : pending) Wake(*c);
}

void Scene::MarkDestroyed(Component& c) {
    if (c.destroyed_) return;
    if (c.onEnableCalled_) {
        c.onEnableCalled_ = false;
        c.OnDisable();
    }
    if (c.awoken_) c.OnDestroy();
    c.destroyed_ = true;
    c.lifetime_.reset();
    c.StopAllRoutines();
    hasDestroyed_ = true;
}

void Scene::MarkDestroyed(SceneObject& object) {
    if (object.destroyed_) return;
    for (std::size_t i = 0; i < object.children_.size(); ++i) MarkDestroyed(*object.children_[i]);
    for (std::size_t i = 0; i < object.components_.size(); ++i) MarkDestroyed(*object.components_[i]);
    object.destroyed_ = true;
}

void Scene::Destroy(SceneObject& object) {
    if (object.destroyed_) return;
    MarkDestroyed(object);
    auto& list = object.parent_ ? object.parent_->children_ : roots_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &object; });
    if (it != list.end()) {
        graveyard_.push_back(std::move(*it));
        list.erase(it);
    }
}

void Scene::Destroy(Component& component) {
    if (component.destroyed_) return;
    MarkDestroyed(component);
    auto& list = component.object_->components_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &component; });
    if (it != list.end()) {
        componentGraveyard_.push_back(std::move(*it));
        list.erase(it);
    }
}

void Scene::DestroyAll() {
    while (!roots_.empty()) Destroy(*roots_.back());
}

namespace {
template <typename Pred>
SceneObject* FindIn(const std::vector<std::unique_ptr<SceneObject>>& list, Pred& pred, bool activeOnly) {
    for (auto& o : list) {
        if (o->destroyed() || (activeOnly && !o->activeSelf())) continue;
        if (pred(*o)) return o.get();
        if (auto* found = FindIn(o->children(), pred, activeOnly)) return found;
    }
    return nullptr;
}

void Walk(const std::vector<std::unique_ptr<SceneObject>>& list,
          const std::function<void(SceneObject&, int)>& fn, bool activeOnly, int depth) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        SceneObject& o = *list[i];
        if (o.destroyed() || (activeOnly && !o.activeSelf())) continue;
        fn(o, depth);
        Walk(o.children(), fn, activeOnly, depth + 1);
    }
}
}  // namespace

SceneObject* Scene::Find(const std::string& objectName) const {
    auto pred = [&](const SceneObject& o) { return o.name() == objectName; };
    return FindIn(roots_, pred, true);
}

SceneObject* Scene::FindIncludingInactive(const std::string& objectName) const {
    auto pred = [&](const SceneObject& o) { return o.name() == objectName; };
    return FindIn(roots_, pred, false);
}

SceneObject* Scene::FindWithTag(const std::string& tag) const {
    auto pred = [&](const SceneObject& o) { return o.tag() == tag; };
    return FindIn(roots_, pred, true);
}

std::vector<SceneObject*> Scene::FindGameObjectsWithTag(const std::string& tag) const {
    std::vector<SceneObject*> out;
    Walk(roots_, [&](SceneObject& o, int) { if (o.tag() == tag) out.push_back(&o); }, true, 0);
    return out;
}

void Scene::ForEachObject(const std::function<void(SceneObject&, int)>& fn, bool activeOnly) const {
    Walk(roots_, fn, activeOnly, 0);
}

void Scene::RunStart() {
    const std::size_t count = components_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = components_[i];
        if (!c || c->started_ || !c->isActiveAndEnabled() || !c->awoken_) continue;
        c->started_ = true;
        c->Start();
    }
}

void Scene::RunUpdate() {
    const std::size_t count = components_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = components_[i];
        if (c && c->started_ && c->isActiveAndEnabled()) c->Update();
    }
}

void Scene::RunRoutines() {
    // Routines run even on disabled components, but not on inactive objects.
    const std::size_t count = components_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = components_[i];
        if (c && !c->destroyed_ && !c->routines_.empty() && c->object_->activeInHierarchy()) c->StepRoutines();
    }
}

void Scene::RunLateUpdate() {
    const std::size_t count = components_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = components_[i];
        if (c && c->started_ && c->isActiveAndEnabled()) c->LateUpdate();
    }
}

void Scene::EndFrame() {
    for (Component* c : components_)
        if (c && !c->destroyed_) c->ReapRoutines();
    if (!hasDestroyed_) return;
    std::erase_if(components_, [](Component* c) { return c->destroyed_; });
    std::erase_if(pendingWake_, [](Component* c) { return c->destroyed_; });
    graveyard_.clear();
    componentGraveyard_.clear();
    hasDestroyed_ = false;
}

}  // namespace vesk
