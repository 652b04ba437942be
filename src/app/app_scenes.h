#pragma once
// Every scene of the app, registered by name. Both programs and the scene
// tests start from here.
#include "platform/engine/scene_manager.h"

namespace vesk {

inline constexpr const char* kStartSceneName = "Start";

void RegisterAppScenes(SceneManager& scenes);

}  // namespace vesk
