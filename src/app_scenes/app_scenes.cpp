/*
 * Registers the shell's scenes alone, by passing the manager on.
 */
#include "app_scenes/app_scenes.h"

#include "shell/shell_scenes.h"

namespace vesk {

void RegisterAppScenes(SceneManager& scenes) {
    RegisterShellScenes(scenes);
}

}  // namespace vesk
