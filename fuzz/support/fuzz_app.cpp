/*
 * Sets up the app for fuzz targets and gives them scratch directories and a way to report a
 * failure. The constructor makes a data directory, points the engine at it and then installs the
 * simulated phone, the AR world and the scenes, after which Load can be called. Directories are
 * listed as they are made and removed by one exit handler, which an abort through Fail does not
 * run.
 */
#include "support/fuzz_app.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/app_scenes.h"
#include "platform/sim/sim_ar_install.h"
#include "platform/sim/sim_phone.h"

namespace vesk::fuzz {

namespace {

std::vector<std::string>& DirectoriesToRemove() {
    static std::vector<std::string> dirs;
    return dirs;
}

void RemoveDirectories() {
    // The error code keeps a failed removal from throwing inside an exit handler, which would end
    // in std::terminate.
    std::error_code ec;
    for (const std::string& dir : DirectoriesToRemove()) std::filesystem::remove_all(dir, ec);
}

}  // namespace

std::string TemporaryDirectory(const std::string& prefix, bool inMemory) {
    std::error_code ec;
    const std::filesystem::path base = inMemory && std::filesystem::is_directory("/dev/shm", ec)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    // mkdtemp replaces the six X characters in place, so this string becomes the real path.
    std::string pattern = (base / (prefix + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) Fail("cannot make a temporary directory");
    // Calling DirectoriesToRemove first constructs the static list before the handler is
    // registered. Exit runs in reverse order, so the handler still finds the list alive. The empty
    // test registers it only once.
    if (DirectoriesToRemove().empty()) std::atexit(RemoveDirectories);
    DirectoriesToRemove().push_back(pattern);
    return pattern;
}

FuzzApp::FuzzApp() {
    dataDir_ = TemporaryDirectory("vesk-fuzz-");
    engine_.paths().SetPersistentDataPath(dataDir_);
    engine_.paths().SetAssetsPath(VESK_SOURCE_DIR "/assets");
    engine_.deployment().storyServerUrl = "http://127.0.0.1:1";
    engine_.deployment().storyUsername = "fuzz";
    engine_.deployment().storyPassword = "fuzz";
    InstallSimPhone(engine_);
    InstallSimAR(engine_);
    RegisterAppScenes(engine_.scenes());
}

FuzzApp::~FuzzApp() = default;

void FuzzApp::Load(const std::string& sceneName) {
    engine_.scenes().LoadNow(sceneName);
    Frames(1);
}

void Fail(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::abort();
}

}  // namespace vesk::fuzz
