#pragma once
// A reference to a component that knows when the component is gone: get()
// is null once it has been destroyed (its object destroyed or the scene
// unloaded), so records that outlive a frame can hold scene objects safely.
#include "platform/component.h"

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

}  // namespace vesk
