#pragma once
// Where an app on a desktop finds its files before it starts: the data
// directory, the packaged assets and the deployment configuration. A phone
// port gets the same three from its OS and hands them to AppHost::Start.
#include <string>

#include "platform/engine/deployment_config.h"
#include "platform/engine/result.h"

namespace vesk {

struct LaunchPaths {
    std::string dataDir;
    std::string configFile;
    std::string assetsDir;
    DeploymentConfig deployment;  // read from configFile and the environment
};

// `dataDir` and `configFile` may be empty for the defaults: the data
// directory $XDG_DATA_HOME/vesk (or ~/.local/share/vesk), and
// config/deployment.json of the source tree. Assets: $VESK_ASSETS, or the
// source tree's assets/. Creates the data directory.
Result<LaunchPaths> PrepareLaunch(const char* argv0, const std::string& dataDir, const std::string& configFile);

}  // namespace vesk
