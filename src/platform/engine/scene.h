#pragma once
// One loaded scene: its object tree, lookups, templates, destruction, and the
// per-frame phases the engine runs over its components.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/scene_object.h"

namespace vesk {

class Engine;
class Scene;

// What a scene "sets" as a prefab: a function that builds an object tree
// under `parent` (nullptr: at the root) and returns its top object.
using Template = std::function<SceneObject&(Scene&, SceneObject* parent)>;

class Scene {
public:
    Scene(Engine& engine, std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    Engine& engine() const { return *engine_; }

    // Creates an empty object (active) under parent, or at the root.
    SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
    // Builds a template; its components wake once the whole tree is built.
    SceneObject& Instantiate(const Template& prefab, SceneObject* parent = nullptr);
    SceneObject& Instantiate(const Template& prefab, const Vec3& position, const Quat& rotation,
                             SceneObject* parent = nullptr);

    // Destroys an object with its children and components: their OnDisable
    // and OnDestroy run now, their routines and listeners never run again;
    // the memory is freed at the end of the frame.
    void Destroy(SceneObject& object);
    void Destroy(Component& component);

    // Lookups over active objects, in scene order (depth first).
    SceneObject* Find(const std::string& name) const;
    SceneObject* FindWithTag(const std::string& tag) const;
    std::vector<SceneObject*> FindGameObjectsWithTag(const std::string& tag) const;
    SceneObject* FindIncludingInactive(const std::string& name) const;
    template <typename T>
    T* FindObjectOfType() const {
        for (auto* c : components_)
            if (auto* t = dynamic_cast<T*>(c); c && t && c->isActiveAndEnabled()) return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> FindObjectsOfType() const {
        std::vector<T*> out;
        for (auto* c : components_)
            if (auto* t = dynamic_cast<T*>(c); c && t && c->isActiveAndEnabled()) out.push_back(t);
        return out;
    }

    const std::vector<std::unique_ptr<SceneObject>>& roots() const { return roots_; }
    // Every object, active or not, in scene order.
    void ForEachObject(const std::function<void(SceneObject&, int depth)>& fn, bool activeOnly) const;

    // While a build scope is open, new components wait to wake until it closes.
    class BuildScope {
    public:
        explicit BuildScope(Scene& s) : scene_(s) { ++scene_.buildDepth_; }
        ~BuildScope() {
            if (--scene_.buildDepth_ == 0) scene_.WakePending();
        }
        BuildScope(const BuildScope&) = delete;
        BuildScope& operator=(const BuildScope&) = delete;

    private:
        Scene& scene_;
    };
    bool building() const { return buildDepth_ > 0; }

    // --- frame phases, run by the engine ---
    void RunStart();
    void RunUpdate();
    void RunRoutines();
    void RunLateUpdate();
    void EndFrame();
    // Destroys every object (scene unload); memory is freed at EndFrame.
    void DestroyAll();

    std::size_t componentCount() const { return components_.size(); }
    // The components the frame loop still visits: for Update, for LateUpdate,
    // and for their routines (those without such work drop out after a frame).
    struct PerFrameWork {
        std::size_t updates = 0, lateUpdates = 0, routineOwners = 0;
    };
    PerFrameWork perFrameWork() const { return {updaters_.size(), lateUpdaters_.size(), routineOwners_.size()}; }

private:
    friend class SceneObject;
    friend class Component;

    void Register(Component& c);
    // A component's routines: one started (the component joins the routine
    // list, or is looked at next frame), one stopped (reaped at the end of the frame).
    void RoutineStarted(Component& c);
    void RoutineStopped(Component& c);
    // Calls Update (or LateUpdate) on the list's started, active and enabled components.
    template <bool kLate>
    static void RunFrameHook(std::vector<Component*>& list, std::vector<Component*>& returning);
    // Puts a component that left a per-frame list back on it (SetProcessing).
    void Relist(Component& c);
    void WakePending();
    void MarkDestroyed(SceneObject& object);
    void MarkDestroyed(Component& c);
    static void Wake(Component& c);

    Engine* engine_;
    std::string name_;
    std::vector<std::unique_ptr<SceneObject>> roots_;
    std::vector<Component*> components_;  // creation order
    // The per-frame lists, each in creation order: components not started
    // yet, those whose Update or LateUpdate may do work, those with routines.
    std::vector<Component*> unstarted_;
    std::vector<Component*> updaters_;
    std::vector<Component*> lateUpdaters_;
    // Components coming back to those lists, merged in creation order before
    // the list next runs (never while it runs).
    std::vector<Component*> returningUpdaters_;
    std::vector<Component*> returningLateUpdaters_;
    // Components with routines, with the earliest times their waits can be
    // over: the routine loop passes over the others without touching them.
    struct RoutineOwner {
        std::uint64_t order;
        double dueScaled, dueReal;
        Component* component;
        bool reap;  // a routine finished or was stopped: reaped at the end of the frame
    };
    std::vector<RoutineOwner> routineOwners_;
    std::size_t RoutineOwnerIndex(std::uint64_t order) const;  // of the first with a later order
    RoutineOwner* FindRoutineOwner(const Component& c);
    std::uint64_t routineOwnersChanged_ = 0;  // counts insertions, for the routine loop
    // The earliest any routine's wait can be over, and whether one needs reaping.
    double routinesDueScaled_ = -std::numeric_limits<double>::infinity();
    double routinesDueReal_ = -std::numeric_limits<double>::infinity();
    bool routinesToReap_ = false;
    std::uint64_t nextOrder_ = 1;
    std::vector<Component*> pendingWake_;
    std::vector<std::unique_ptr<SceneObject>> graveyard_;
    std::vector<std::unique_ptr<Component>> componentGraveyard_;
    int buildDepth_ = 0;
    bool hasDestroyed_ = false;
};

}  // namespace vesk
