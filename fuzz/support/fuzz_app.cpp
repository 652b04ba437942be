#include "support/fuzz_app.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "app_scenes/app_scenes.h"
#include "platform/app_paths.h"
#include "platform/deployment_config.h"
#include "platform/sim/sim_ar_install.h"
#include "platform/sim/sim_phone.h"

namespace vesk::fuzz {

FuzzApp::FuzzApp() {
    dataDir_ = (std::filesystem::temp_directory_path() / ("vesk-fuzz-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dataDir_);
    SetPersistentDataPath(dataDir_);
    SetAssetsPath(VESK_SOURCE_DIR "/assets");
    DeploymentConfig config;
    config.storyServerUrl = "http://127.0.0.1:1";
    config.storyUsername = "fuzz";
    config.storyPassword = "fuzz";
    SetDeploymentConfig(config);
    InstallSimPhone(engine_);
    InstallSimAR(engine_);
    RegisterAppScenes(engine_.scenes());
}

FuzzApp::~FuzzApp() {
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
}

void FuzzApp::Load(const std::string& sceneName) {
    engine_.scenes().LoadNow(sceneName);
    Frames(1);
}

void Fail(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::abort();
}

}  // namespace vesk::fuzz
