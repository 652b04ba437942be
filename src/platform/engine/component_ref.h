#pragma once
// A reference to a component that knows when the component is gone: get()
// is null once it has been destroyed (its object destroyed or the scene
// unloaded), so records that outlive a frame can hold scene objects safely.
#include "platform/engine/component.h"

namespace vesk {
class SceneObject;
}

namespace vesk {

template <typename T>
class ComponentRef {
public:
    ComponentRef() = default;
    ComponentRef(T* component) : ptr_(component) {  // NOLINT: implicit like a pointer
        if (component) token_ = component->lifetime();
    }
    T* get() const { return ptr_ && !token_.expired() && !ptr_->destroyed() ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() {
        ptr_ = nullptr;
        token_.reset();
    }

private:
    T* ptr_ = nullptr;
    LifetimeToken token_;
};

// Gives a scene object a lifetime token of its own.
class ObjectLifetime : public Component {};

// A reference to a scene object that turns null once the object is destroyed.
class SceneObjectRef {
public:
    SceneObjectRef() = default;
    SceneObjectRef(SceneObject* object);  // NOLINT: implicit like a pointer
    SceneObject* get() const;
    SceneObject* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() { ref_.reset(); }
    friend bool operator==(const SceneObjectRef& a, const SceneObjectRef& b) { return a.get() == b.get(); }

private:
    ComponentRef<ObjectLifetime> ref_;
};

}  // namespace vesk
