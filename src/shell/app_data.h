#pragma once
// The user's settings: search distance, story-server address, and whether the
// home scene shows its acknowledgement panel. A new record holds the defaults;
// resetting the settings means replacing the record with a new one.
#include <string>

#include "platform/engine/deployment_config.h"

namespace vesk {

struct AppData {
    float kgMaxDistance = 1.0f;                     // kilometres around the user
    std::string serverIp = kDefaultStoryServerUrl;  // base URL, no trailing slash
    bool showAck = true;

    bool operator==(const AppData&) const = default;

    // A new record of the app's deployment: its story server's address.
    static AppData Defaults(const DeploymentConfig& deployment) {
        AppData data;
        data.serverIp = deployment.storyServerUrl;
        return data;
    }
};

}  // namespace vesk
