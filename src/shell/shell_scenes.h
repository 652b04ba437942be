#pragma once
// Scene content of the app shell: the start scene, the home menu, the
// settings screen, and placeholders for experiences not built yet.
#include <string>

#include "platform/engine/scene.h"
#include "platform/engine/scene_manager.h"

namespace vesk {

void BuildStartScene(Scene& scene);
void BuildHomeScene(Scene& scene);
void BuildSettingsScene(Scene& scene);
// A screen with the scene's title and a back button ("SwitchToHome").
void BuildPlaceholderScene(Scene& scene, const std::string& title);

// Registers "Start", "Home", "Settings", and a placeholder for every
// experience scene that nothing else has registered yet.
void RegisterShellScenes(SceneManager& scenes);

}  // namespace vesk
