#pragma once
// Base of every behaviour attached to a scene object. The engine calls the
// life-cycle hooks in this order: Awake (once, when the object is first
// active), OnEnable, Start (before the first Update), Update and LateUpdate
// every frame while enabled and active, OnDisable, OnDestroy.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/event.h"
#include "platform/engine/routine.h"

namespace vesk {

class SceneObject;
class Scene;
class Engine;

class Component {
public:
    Component() = default;
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    SceneObject& gameObject() const { return *object_; }
    Scene& scene() const;
    Engine& engine() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool value);
    // Enabled, on an object that is active in the hierarchy, and not destroyed.
    bool isActiveAndEnabled() const;
    bool destroyed() const { return destroyed_; }

    // Listeners and callbacks that must die with this component hold this token.
    LifetimeToken lifetime() const { return lifetime_; }

    // Starts a routine owned by this component; it runs at once until its first wait.
    std::uint64_t StartRoutine(Routine routine);
    void StopRoutine(std::uint64_t id);
    void StopAllRoutines();
    // Calls fn after `seconds` on the scaled clock (a delayed call).
    std::uint64_t Invoke(std::function<void()> fn, double seconds);
    std::size_t RoutineCount() const;

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class SceneObject;
    friend class Scene;

    void StepRoutines();
    void ReapRoutines();

    SceneObject* object_ = nullptr;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
    std::vector<Routine> routines_;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool onEnableCalled_ = false;  // OnEnable ran and OnDisable has not yet
    bool destroyed_ = false;
};

}  // namespace vesk
