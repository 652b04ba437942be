#pragma once
// The phone services the app reaches through the platform. Each is an
// interface; `sim` implements them for tests and the headless runner, the
// desktop app and a phone port bring their own.
#include <cstdint>
#include <memory>
#include <optional>
#include <typeindex>
#include <unordered_map>
#include <string>
#include <vector>

#include "platform/image.h"

namespace vesk {

inline constexpr const char* kPermissionCamera = "android.permission.CAMERA";
inline constexpr const char* kPermissionFineLocation = "android.permission.ACCESS_FINE_LOCATION";

class IPermissions {
public:
    virtual ~IPermissions() = default;
    virtual bool HasUserAuthorizedPermission(const std::string& permission) const = 0;
    // Shows the system's request; the answer arrives later (poll HasUserAuthorizedPermission).
    virtual void RequestUserPermission(const std::string& permission) = 0;
};

class IVibrator {
public:
    virtual ~IVibrator() = default;
    virtual void Vibrate(std::int64_t milliseconds) = 0;
};

// The host activity: sends the app to the background without ending it.
class IActivity {
public:
    virtual ~IActivity() = default;
    virtual bool moveTaskToBack(bool nonRoot) = 0;
};

// Small persistent key/value settings of the platform.
class IPreferences {
public:
    virtual ~IPreferences() = default;
    virtual bool HasKey(const std::string& key) const = 0;
    virtual int GetInt(const std::string& key, int fallback = 0) const = 0;
    virtual void SetInt(const std::string& key, int value) = 0;
    virtual std::string GetString(const std::string& key, const std::string& fallback = {}) const = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual void DeleteKey(const std::string& key) = 0;
    virtual void Save() = 0;
};

// Pictures and other files packaged with the app.
class IResources {
public:
    virtual ~IResources() = default;
    // Every picture of a packaged folder, in name order; empty when there is none.
    virtual std::vector<TexturePtr> LoadAllPictures(const std::string& folder) = 0;
    // One packaged picture by its path without extension ("connection_icons/3"), or null.
    virtual TexturePtr LoadPicture(const std::string& path) = 0;
};

// Measures text as the renderer will draw it (rich-text tags take no room).
class ITextMeasurer {
public:
    virtual ~ITextMeasurer() = default;
    struct Size {
        float width = 0;
        float height = 0;
    };
    // Wraps at `wrapWidth` layout units (<= 0: no wrapping); `bold` is the
    // label's own style (rich-text runs may add bold inside).
    virtual Size Measure(const std::string& text, float fontSize, float wrapWidth, bool richText,
                         bool bold) const = 0;
};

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
