#pragma once
// The phone services the app reaches through the platform. Each is an
// interface; `sim` implements them for tests and the headless runner, the
// desktop app and a phone port bring their own.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/image.h"
#include "platform/engine/service_registry.h"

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

}  // namespace vesk
