#pragma once
// The services of one running app, by type: the platform's interfaces (each
// concern declares its own) and the per-app state of the platform's modules.
#include <memory>
#include <typeindex>
#include <unordered_map>

namespace vesk {

// The services of one running app, by interface type. Each subsystem adds
// the interfaces it needs; `Get` returns null for a service the platform
// does not offer (for example a device without a vibrator).
class ServiceRegistry {
public:
    template <typename T>
    T* Get() const {
        auto it = services_.find(std::type_index(typeid(T)));
        return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
    }
    // Shared ownership, for what may outlive the registry's hold on it.
    template <typename T>
    std::shared_ptr<T> GetShared() const {
        auto it = services_.find(std::type_index(typeid(T)));
        return it == services_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
    }
    template <typename T>
    T& Set(std::unique_ptr<T> service) {
        T& ref = *service;
        services_[std::type_index(typeid(T))] = std::shared_ptr<void>(std::move(service));
        return ref;
    }
    template <typename T>
    void Remove() {
        services_.erase(std::type_index(typeid(T)));
    }
    void Clear() { services_.clear(); }

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
};

}  // namespace vesk
