#pragma once
// Which operating system the app runs on. The AR framework differs between
// phone systems in a few places (the rotation of a plane hit, for one), and
// the code that works around such a difference asks here. The simulated phone
// and the desktop program answer for themselves; a phone port installs the
// device's answer.
namespace vesk {

class Engine;

enum class DeviceOS { Android, IOS, Desktop, Simulated };
// "Android", "IOS", "Desktop", "Simulated".
const char* ToString(DeviceOS os);

class IPlatformIdentity {
public:
    virtual ~IPlatformIdentity() = default;
    virtual DeviceOS os() const = 0;
};

class FixedPlatformIdentity : public IPlatformIdentity {
public:
    explicit FixedPlatformIdentity(DeviceOS os) : os_(os) {}
    DeviceOS os() const override { return os_; }

private:
    DeviceOS os_;
};

// Whether the app runs on iOS; false on a platform that does not say.
bool RunsOnIOS(Engine& engine);

}  // namespace vesk
