/*
 * Owns the tree of scene objects and runs their components' hooks. Register gives each component a
 * rising order number and puts it on the lists that RunStart, RunUpdate and RunLateUpdate walk;
 * RunRoutines walks a list of its own, sorted by the same number. Destroying marks things and
 * moves their owning pointers to graveyards, and EndFrame takes the raw pointers off the lists
 * before it frees that memory, so it belongs after the other passes. Hooks may add or destroy
 * components while a pass runs, so the passes go by index and leave removals until their loop is
 * over.
 */
#include "platform/engine/scene.h"

#include <algorithm>

#include "platform/engine/engine.h"

namespace vesk {

Scene::Scene(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)) {}

// The hooks run first, while the objects are still allocated; only then are the graveyards
// emptied.
Scene::~Scene() {
    DestroyAll();
    graveyard_.clear();
    componentGraveyard_.clear();
}

SceneObject& Scene::CreateObject(std::string objectName, SceneObject* parent) {
    auto obj = std::make_unique<SceneObject>(*this, std::move(objectName));
    SceneObject& ref = *obj;
    ref.parent_ = parent;
    // A new object starts out as active as its parent; a root starts active.
    ref.activeInHierarchy_ = !parent || parent->activeInHierarchy_;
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
    // Set before `scope` closes, so the object is in place by the time the build ends.
    obj.setPosition(position);
    obj.setRotation(rotation);
    return obj;
}

void Scene::Register(Component& c) {
    // Numbers only rise and components are appended, so the lists stay sorted by order_, which the
    // binary searches below depend on.
    c.order_ = nextOrder_++;
    components_.push_back(&c);
    unstarted_.push_back(&c);
    updaters_.push_back(&c);
    lateUpdaters_.push_back(&c);
    // Both bits are set because the component has just joined both lists; a bit records actual
    // membership, not whether the hook is wanted.
    c.listedHooks_ = Component::kUpdateHook | Component::kLateUpdateHook;
    if (building()) {
        pendingWake_.push_back(&c);
    } else {
        Wake(c);
    }
}

// Counts the owners whose order is at most `order`: the insertion point for a new owner, and one
// past the place of a listed one. With orders 3, 7 and 9, both 7 and 8 give 2; entry 1 is the
// owner with 7, while 8 would be inserted at 2.
std::size_t Scene::RoutineOwnerIndex(std::uint64_t order) const {
    auto at = std::upper_bound(routineOwners_.begin(), routineOwners_.end(), order,
                               [](std::uint64_t o, const RoutineOwner& owner) { return o < owner.order; });
    return static_cast<std::size_t>(at - routineOwners_.begin());
}

Scene::RoutineOwner* Scene::FindRoutineOwner(const Component& c) {
    const std::size_t i = RoutineOwnerIndex(c.order_);
    return i > 0 && routineOwners_[i - 1].component == &c ? &routineOwners_[i - 1] : nullptr;
}

void Scene::RoutineStarted(Component& c) {
    if (RoutineOwner* owner = FindRoutineOwner(c)) {
        owner->dueScaled = owner->dueReal = Component::kEveryFrame;  // the next frame looks and sets the times
        routinesDueScaled_ = routinesDueReal_ = Component::kEveryFrame;
        return;
    }
    routinesDueScaled_ = routinesDueReal_ = Component::kEveryFrame;
    routineOwners_.insert(routineOwners_.begin() + static_cast<std::ptrdiff_t>(RoutineOwnerIndex(c.order_)),
                          {c.order_, Component::kEveryFrame, Component::kEveryFrame, &c, false});
    c.routineOwner_ = true;
    // Tells a running RunRoutines that its index and references into the list may no longer fit.
    ++routineOwnersChanged_;
}

// Only leaves a mark; EndFrame does the reaping, so the list does not shrink under RunRoutines.
void Scene::RoutineStopped(Component& c) {
    if (RoutineOwner* owner = FindRoutineOwner(c)) owner->reap = routinesToReap_ = true;
}

void Scene::Wake(Component& c) {
    if (c.destroyed_ || !c.object_->activeInHierarchy()) return;
    if (!c.awoken_) {
        // Set before the call, so a nested Wake cannot run Awake twice.
        c.awoken_ = true;
        c.Awake();
    }
    // Checked afresh, since Awake may have disabled or destroyed the component or deactivated its
    // object.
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
    // A component destroyed by an earlier one's hook is still allocated here, and Wake skips it.
    for (Component* c : pending) Wake(*c);
}

// Hooks come in pairs: OnDisable runs only if OnEnable did, and OnDestroy only if Awake did. Both
// run before destroyed_ is set, so they still see a live component.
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
    // Children go before the object's own components, and the object is marked last. The size is
    // read again on each pass because a hook may add to these vectors.
    for (std::size_t i = 0; i < object.children_.size(); ++i) MarkDestroyed(*object.children_[i]);
    for (std::size_t i = 0; i < object.components_.size(); ++i) MarkDestroyed(*object.components_[i]);
    object.destroyed_ = true;
    object.RefreshActiveInHierarchy();
}

void Scene::Destroy(SceneObject& object) {
    if (object.destroyed_) return;
    MarkDestroyed(object);
    auto& list = object.parent_ ? object.parent_->children_ : roots_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &object; });
    if (it != list.end()) {
        // Moving this one pointer takes the whole subtree along, since each object owns its
        // children. References to it stay valid until graveyard_ is cleared.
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

// Each Destroy takes the last root out of roots_, which ends the loop; roots created by a hook
// meanwhile are destroyed too.
void Scene::DestroyAll() {
    while (!roots_.empty()) Destroy(*roots_.back());
}

namespace {
// Depth first, a parent before its children: for A with child B, followed by root D, the order is
// A, B, D. With activeOnly an inactive object hides its whole subtree, so testing activeSelf at
// each level is enough.
template <typename Pred>
SceneObject* FindIn(const std::vector<std::unique_ptr<SceneObject>>& list, Pred& pred, bool activeOnly) {
    for (auto& o : list) {
        if (o->destroyed() || (activeOnly && !o->activeSelf())) continue;
        if (pred(*o)) return o.get();
        if (auto* found = FindIn(o->children(), pred, activeOnly)) return found;
    }
    return nullptr;
}

void Walk(const std::vector<std::unique_ptr<SceneObject>>& list, const std::function<void(SceneObject&, int)>& fn,
          bool activeOnly, int depth) {
    // By index, so that `fn` may add objects; those appended to a list being walked are visited as
    // well.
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
    Walk(
        roots_,
        [&](SceneObject& o, int) {
            if (o.tag() == tag) out.push_back(&o);
        },
        true, 0);
    return out;
}

void Scene::ForEachObject(const std::function<void(SceneObject&, int)>& fn, bool activeOnly) const {
    Walk(roots_, fn, activeOnly, 0);
}

// Components that are inactive, disabled or not yet awake stay in unstarted_ and are tried again
// on the next call.
void Scene::RunStart() {
    // Components added meanwhile start next frame.
    const std::size_t count = unstarted_.size();
    if (count == 0) return;
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = unstarted_[i];
        if (c->started_ || !c->isActiveAndEnabled() || !c->awoken_) continue;
        c->started_ = true;
        c->Start();
    }
    std::erase_if(unstarted_, [](const Component* c) { return c->started_ || c->destroyed_; });
}

template <bool kLate>
void Scene::RunFrameHook(std::vector<Component*>& list, std::vector<Component*>& returning) {
    // Components added meanwhile are not started yet; those whose hook turned
    // out to be the base class's empty one, or that stopped processing, leave
    // the list afterwards.
    constexpr std::uint8_t bit = kLate ? Component::kLateUpdateHook : Component::kUpdateHook;
    if (!returning.empty()) {
        for (Component* c : returning) {
            // Relist may have queued the same component twice; after the first insertion its bit
            // is set and the second is skipped.
            if (c->destroyed_ || (c->listedHooks_ & bit) != 0) continue;
            // Goes back to its creation-order place: order 7 returning to a list of 2, 5, 9 lands
            // before 9.
            const auto at = std::upper_bound(list.begin(), list.end(), c->order_,
                                             [](std::uint64_t o, const Component* other) { return o < other->order_; });
            list.insert(at, c);
            c->listedHooks_ |= bit;
        }
        returning.clear();
    }
    const std::size_t count = list.size();
    bool dropped = false;
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = list[i];
        if ((c->frameHooks_ & bit) == 0) {
            dropped = true;
            continue;
        }
        if (!c->started_ || !c->isActiveAndEnabled()) continue;
        if constexpr (kLate) {
            c->LateUpdate();
        } else {
            c->Update();
        }
        // The hook may have cleared its own bit during the call just made.
        dropped = dropped || (c->frameHooks_ & bit) == 0;
    }
    if (dropped) {
        std::erase_if(list, [](Component* c) {
            if ((c->frameHooks_ & bit) != 0) return false;
            // Records that the component is off the list, so that a later Relist queues it again.
            c->listedHooks_ &= static_cast<std::uint8_t>(~bit);
            return true;
        });
    }
}

// Queues rather than inserts, because a hook may call this while the list is being walked; the
// next run of that hook merges the queue.
void Scene::Relist(Component& c) {
    // Still on a list (it left only in wish, not yet in fact): nothing to do.
    if ((c.listedHooks_ & Component::kUpdateHook) == 0) returningUpdaters_.push_back(&c);
    if ((c.listedHooks_ & Component::kLateUpdateHook) == 0) returningLateUpdaters_.push_back(&c);
}

void Scene::RunUpdate() {
    RunFrameHook<false>(updaters_, returningUpdaters_);
}

void Scene::RunRoutines() {
    // Routines run even on disabled components, but not on inactive objects;
    // in creation order, and not those of components added meanwhile. A
    // component that starts its first routine meanwhile joins the list at its
    // place and is stepped when the loop gets there, as if it had been on it.
    const Time& clock = engine_->time();
    const double scaledNow = clock.time() + kTimeEpsilon, realNow = clock.unscaledTime() + kTimeEpsilon;
    // Both clocks must fall short: a scaled wait due at 5 does not hold up a real-time wait that
    // is due now.
    if (scaledNow < routinesDueScaled_ && realNow < routinesDueReal_) return;  // no wait can be over
    // The earliest times again, over what this loop sees; a routine started
    // meanwhile sets them to every frame.
    double dueScaled = std::numeric_limits<double>::infinity(), dueReal = dueScaled;
    // Reset before the loop, so that a RoutineStarted call during it lowers these members and the
    // minimum at the end keeps that value.
    routinesDueScaled_ = routinesDueReal_ = dueScaled;
    const std::uint64_t limit = nextOrder_;
    std::uint64_t seen = routineOwnersChanged_;
    for (std::size_t i = 0; i < routineOwners_.size(); ++i) {
        const RoutineOwner& owner = routineOwners_[i];
        // The list is sorted, so everything from here on was added during this loop.
        if (owner.order >= limit) break;
        if (scaledNow < owner.dueScaled && realNow < owner.dueReal) {  // no wait can be over
            dueScaled = std::min(dueScaled, owner.dueScaled);
            dueReal = std::min(dueReal, owner.dueReal);
            continue;
        }
        Component* c = owner.component;
        if (c->destroyed_ || c->routines_.empty() || !c->object_->activeInHierarchy()) {
            // Looked at again every frame, since nothing here tells when the object becomes active
            // again.
            dueScaled = dueReal = Component::kEveryFrame;
            continue;
        }
        // Copied, because stepping may insert into the list and leave `owner` dangling.
        const std::uint64_t order = owner.order;
        Component::Due due;
        const bool finished = c->StepRoutines(clock, due);
        if (seen != routineOwnersChanged_) {  // the list grew meanwhile: find our place again
            seen = routineOwnersChanged_;
            // If this owner has order 9 at index 2 and one with order 4 is inserted, the search
            // gives 4 and the owner is found at 3. The loop then goes on behind it without
            // stepping anyone twice.
            i = RoutineOwnerIndex(order) - 1;
        }
        RoutineOwner& after = routineOwners_[i];
        after.dueScaled = due.scaled;
        after.dueReal = due.real;
        // Keeps a mark that RoutineStopped may have set during the step.
        after.reap = after.reap || finished;
        routinesToReap_ = routinesToReap_ || finished;
        dueScaled = std::min(dueScaled, due.scaled);
        dueReal = std::min(dueReal, due.real);
    }
    routinesDueScaled_ = std::min(routinesDueScaled_, dueScaled);
    routinesDueReal_ = std::min(routinesDueReal_, dueReal);
}

void Scene::RunLateUpdate() {
    RunFrameHook<true>(lateUpdaters_, returningLateUpdaters_);
}

void Scene::EndFrame() {
    bool emptied = false;
    for (std::size_t i = 0; routinesToReap_ && i < routineOwners_.size(); ++i) {
        RoutineOwner& owner = routineOwners_[i];
        if (!owner.reap) continue;
        owner.reap = false;
        Component* c = owner.component;
        if (!c->destroyed_) c->ReapRoutines();
        emptied = emptied || c->destroyed_ || c->routines_.empty();
    }
    if (emptied) {
        // Owners without routines leave only now, when no loop is walking the list; a later
        // RoutineStarted inserts them again.
        std::erase_if(routineOwners_, [](const RoutineOwner& owner) {
            Component* c = owner.component;
            if (!c->destroyed_ && !c->routines_.empty()) return false;
            c->routineOwner_ = false;
            return true;
        });
    }
    routinesToReap_ = false;
    if (!hasDestroyed_) return;
    auto destroyed = [](const Component* c) { return c->destroyed_; };
    // These lists hold raw pointers, so each must be purged before the graveyards free the
    // components.
    std::erase_if(components_, destroyed);
    std::erase_if(pendingWake_, destroyed);
    std::erase_if(unstarted_, destroyed);
    std::erase_if(updaters_, destroyed);
    std::erase_if(lateUpdaters_, destroyed);
    std::erase_if(returningUpdaters_, destroyed);
    std::erase_if(returningLateUpdaters_, destroyed);
    graveyard_.clear();
    componentGraveyard_.clear();
    hasDestroyed_ = false;
}

}  // namespace vesk
