#pragma once
// The simulated phone: permissions answered by a scripted user, a vibrator
// and host activity that report on the event bus, and preferences kept in a
// JSON file in the data directory.
#include <map>
#include <set>
#include <string>

#include "platform/services/services.h"

namespace vesk {

class Engine;
class EventBus;
class Log;

class SimPermissions : public IPermissions {
public:
    // `grantOnRequest`: the permissions the simulated user accepts when asked.
    SimPermissions(EventBus& events, std::set<std::string> grantOnRequest, std::set<std::string> grantedAtStart = {})
        : events_(events), grantOnRequest_(std::move(grantOnRequest)), granted_(std::move(grantedAtStart)) {}
    bool HasUserAuthorizedPermission(const std::string& permission) const override;
    void RequestUserPermission(const std::string& permission) override;
    int requestCount(const std::string& permission) const;

private:
    EventBus& events_;
    std::set<std::string> grantOnRequest_;
    std::set<std::string> granted_;
    std::map<std::string, int> requests_;
};

class SimVibrator : public IVibrator {
public:
    explicit SimVibrator(EventBus& events) : events_(events) {}
    void Vibrate(std::int64_t milliseconds) override;

private:
    EventBus& events_;
};

class SimActivity : public IActivity {
public:
    explicit SimActivity(EventBus& events) : events_(events) {}
    bool moveTaskToBack(bool nonRoot) override;
    bool inBackground() const { return inBackground_; }
    void Resume() { inBackground_ = false; }

private:
    EventBus& events_;
    bool inBackground_ = false;
};

// Kept as a JSON object of texts and whole numbers; each Save replaces the
// file atomically. A file that does not read as one starts empty.
class FilePreferences : public IPreferences {
public:
    static constexpr std::size_t kMaxFileBytes = 1u << 20;
    FilePreferences(std::string path, Log& log);
    bool HasKey(const std::string& key) const override;
    int GetInt(const std::string& key, int fallback) const override;
    void SetInt(const std::string& key, int value) override;
    std::string GetString(const std::string& key, const std::string& fallback) const override;
    void SetString(const std::string& key, const std::string& value) override;
    void DeleteKey(const std::string& key) override;
    void Save() override;

private:
    std::string path_;
    Log& log_;
    std::map<std::string, std::string> strings_;
    std::map<std::string, int> ints_;
};

struct SimPhoneOptions {
    std::set<std::string> grantOnRequest{kPermissionCamera, kPermissionFineLocation};
    std::set<std::string> grantedAtStart;
    bool hasVibrator = true;
};

// Installs the simulated phone services (and packaged resources, fixed text
// metrics) into the engine's registry.
void InstallSimPhone(Engine& engine, const SimPhoneOptions& options = {});

}  // namespace vesk
