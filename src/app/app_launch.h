#pragma once
// What both programs do before the app starts: find the assets and the
// deployment configuration, create the data directory.
#include <optional>
#include <string>

namespace vesk {

struct LaunchPaths {
    std::string dataDir;
    std::string configFile;
    std::string assetsDir;
};

// `dataDir` and `configFile` may be empty for the defaults: the data
// directory $XDG_DATA_HOME/vesk (or ~/.local/share/vesk), and
// config/deployment.json of the source tree. Assets: $VESK_ASSETS, or the
// source tree's assets/. Returns an error message, or nothing on success.
std::optional<std::string> PrepareLaunch(const char* argv0, const std::string& dataDir,
                                         const std::string& configFile, LaunchPaths& out);

}  // namespace vesk
