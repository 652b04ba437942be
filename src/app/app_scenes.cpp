/*
 * Gives the scene manager a builder for each scene name, starting with the shell's scenes, so that
 * AppHost::Start can load the first one by name afterwards.
 */
#include "app/app_scenes.h"

#include "capture/record_scene.h"
#include "immersive/immersive_scene.h"
#include "indoor/ar_lab_scene.h"
#include "indoor/indoor_scene.h"
#include "map/map_scene.h"
#include "outdoor/outdoor_scene.h"
#include "shell/shell_scenes.h"
#include "story_list/story_scene.h"
#include "story_service/curator_sign_in.h"
#include "story_service/service_test_scene.h"

namespace vesk {

void RegisterAppScenes(SceneManager& scenes) {
    RegisterShellScenes(scenes);
    // One builder makes both parts, since a name stands for a whole scene; the sign-in comes
    // second because it is added to the scene already built.
    scenes.Register("Settings", [](Scene& scene) {
        BuildSettingsScene(scene);
        AddCuratorSignIn(scene);
    });
    scenes.Register("ServiceTest", BuildServiceTestScene);
    scenes.Register("Story", BuildStoryScene);
    scenes.Register("Map", BuildMapScene);
    scenes.Register("Immersive", BuildImmersiveScene);
    scenes.Register(kARLabSceneName, BuildARLabScene);
    scenes.Register(kIndoorSceneName, BuildIndoorScene);
    scenes.Register(kOutdoorSceneName, BuildOutdoorScene);
    scenes.Register(kRecordSceneName, BuildRecordScene);
}

}  // namespace vesk
