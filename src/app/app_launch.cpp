/*
 * Settles where the data, the assets and the configuration are, then loads the deployment from the
 * file chosen. An argument from the caller comes before an environment variable, and that before a
 * default; a variable set to an empty string counts as unset. The first step that fails ends the
 * launch with a message.
 */
#include "app/app_launch.h"

#include <cstdlib>
#include <filesystem>

namespace vesk {
namespace fs = std::filesystem;

namespace {
// The source tree: two levels above build/bin/<program>, else the working directory.
fs::path SourceTree(const char* argv0) {
    std::error_code ec;
    fs::path exe = fs::canonical("/proc/self/exe", ec);
    if (ec && argv0) exe = fs::absolute(argv0, ec);
    // Tries the nearest directory first and needs both folders in it: /src/build/bin/vesk tests
    // /src/build/bin, /src/build and then /src. The root itself is not tried.
    for (fs::path p = exe.parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path())
        if (fs::exists(p / "assets", ec) && fs::exists(p / "config", ec)) return p;
    return fs::current_path(ec);
}

std::string DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/vesk";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/vesk";
    return "vesk-data";
}
}  // namespace

Result<LaunchPaths> PrepareLaunch(const char* argv0, const std::string& dataDir, const std::string& configFile) {
    LaunchPaths out;
    fs::path tree = SourceTree(argv0);
    out.dataDir = dataDir.empty() ? DefaultDataDir() : dataDir;
    std::error_code ec;
    fs::create_directories(out.dataDir, ec);
    // The error from creating the directory is not read; this test decides, whether the directory
    // is new or was there before.
    if (!fs::is_directory(out.dataDir, ec)) return Fail("cannot create the data directory " + out.dataDir);

    const char* assets = std::getenv("VESK_ASSETS");
    out.assetsDir = assets && *assets ? assets : (tree / "assets").string();

    if (!configFile.empty())
        out.configFile = configFile;
    else if (const char* env = std::getenv("VESK_CONFIG"); env && *env)
        out.configFile = env;
    else
        out.configFile = (tree / "config" / "deployment.json").string();
    // Only a file named by the caller must exist here; a path from VESK_CONFIG or the default goes
    // to the loader unchecked.
    if (!configFile.empty() && !fs::exists(out.configFile, ec)) return Fail("no configuration file " + out.configFile);
    auto deployment = LoadDeploymentConfig(out.configFile);
    if (!deployment) return Fail(deployment.error());
    out.deployment = std::move(*deployment);
    return out;
}

}  // namespace vesk
