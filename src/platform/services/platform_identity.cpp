/*
 * Names the device systems and answers the iOS question from the identity the engine's services
 * hold.
 */
#include "platform/services/platform_identity.h"

#include "platform/engine/engine.h"

namespace vesk {

const char* ToString(DeviceOS os) {
    switch (os) {
        case DeviceOS::Android:
            return "Android";
        case DeviceOS::IOS:
            return "IOS";
        case DeviceOS::Desktop:
            return "Desktop";
        case DeviceOS::Simulated:
            return "Simulated";
    }
    return "Simulated";
}

bool RunsOnIOS(Engine& engine) {
    const IPlatformIdentity* identity = engine.services().Get<IPlatformIdentity>();
    // The null test must come first, since a platform may install no identity.
    return identity && identity->os() == DeviceOS::IOS;
}

}  // namespace vesk
