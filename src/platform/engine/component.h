#pragma once
// Base of every behaviour attached to a scene object. The engine calls the
// life-cycle hooks in this order: Awake (once, when the object is first
// active), OnEnable, Start (before the first Update), Update and LateUpdate
// every frame while enabled and active, OnDisable, OnDestroy.
//
// Per-frame work costs only the components that have some: the base class's
// Update and LateUpdate do nothing and, the first time they run, take the
// component off the scene's list for that hook, so a class that does not
// override them is never called per frame again. (An override that calls
// them leaves the list the same way: a component whose per-frame work is
// over for good says so.) A component whose per-frame work is over only for
// now calls SetProcessing(false), and SetProcessing(true) when it has some
// again (a fade that starts): it is called from the next frame on, in its
// place among the others. Routines that wait on a clock are not looked at
// until their time can have come.
#include <cstdint>
#include <functional>
#include <limits>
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
    bool isActiveAndEnabled() const { return !destroyed_ && enabled_ && objectActive_; }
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

    // Takes the component off the per-frame lists (Update and LateUpdate)
    // and puts it back on them. Idle is the default for nothing: a new
    // component is on both lists until its hooks prove empty.
    void SetProcessing(bool on);
    bool processing() const { return frameHooks_ != 0; }

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update();
    virtual void LateUpdate();
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class SceneObject;
    friend class Scene;

    static constexpr std::uint8_t kUpdateHook = 1, kLateUpdateHook = 2;
    static constexpr double kEveryFrame = -std::numeric_limits<double>::infinity();

    // Steps every routine whose wait is over; true when one finished. `due`
    // gets the earliest scaled and real times at which a wait can be over
    // (kEveryFrame when one waits for something else than a clock).
    struct Due {
        double scaled = kEveryFrame, real = kEveryFrame;
    };
    bool StepRoutines(const Time& clock, Due& due);
    Due RoutinesDue() const;
    void ReapRoutines();

    // What the frame loop reads of every component first, side by side.
    SceneObject* object_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool onEnableCalled_ = false;  // OnEnable ran and OnDisable has not yet
    bool destroyed_ = false;
    bool objectActive_ = false;                                // the object's activeInHierarchy, handed down by it
    bool routineOwner_ = false;                                // on the scene's list of components with routines
    std::uint8_t frameHooks_ = kUpdateHook | kLateUpdateHook;  // hooks still called per frame
    std::uint8_t listedHooks_ = 0;                             // the scene's per-frame lists this component is on
    std::uint64_t order_ = 0;                                  // creation order in the scene
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
    std::vector<Routine> routines_;
};

}  // namespace vesk
