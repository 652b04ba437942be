/*
 * Runs the start screen on two separate tracks: a routine that asks for permissions and polls once
 * a frame, and a timed chain of fade in, fade out and scene change. The chain does not look at the
 * permissions, so an unanswered request does not hold back Home. Start also picks the background
 * and makes sure a settings record is in memory, saving the defaults when none loads.
 */
#include "shell/scene_fade_manager.h"

#include <random>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/services/services.h"
#include "platform/ui/ui_graphics.h"
#include "shell/save_system.h"
#include "shell/snackbar_text_manager.h"

namespace vesk {

void SceneFadeManager::Start() {
    StartRoutine(Permissions());
    SetRandomImage();
    StartFadeIn();
    DataCheck();
}

Routine SceneFadeManager::Permissions() {
    auto* permissions = engine().services().Get<IPermissions>();
    if (!permissions) co_return;
    // One request each; a refused camera keeps the routine here until the
    // scene changes, so location is then never asked for.
    if (!permissions->HasUserAuthorizedPermission(kPermissionCamera)) {
        permissions->RequestUserPermission(kPermissionCamera);
        while (!permissions->HasUserAuthorizedPermission(kPermissionCamera)) co_await NextFrame();
    }
    if (!permissions->HasUserAuthorizedPermission(kPermissionFineLocation))
        permissions->RequestUserPermission(kPermissionFineLocation);
    co_await NextFrame();
    while (!permissions->HasUserAuthorizedPermission(kPermissionFineLocation)) co_await NextFrame();
}

void SceneFadeManager::SetRandomImage() {
    auto* resources = engine().services().Get<IResources>();
    std::vector<TexturePtr> pictures = resources ? resources->LoadAllPictures(folderPath) : std::vector<TexturePtr>{};
    if (pictures.empty()) {
        engine().log().Error("No sprites found in the 'backgrounds' folder in Resources.");
        return;
    }
    // Both bounds are inclusive, hence size minus one; the empty list has to return above, or 0 -
    // 1 would wrap around to a huge index.
    std::uniform_int_distribution<std::size_t> pick(0, pictures.size() - 1);
    std::size_t index = pick(engine().random());
    if (targetObject) targetObject->sprite = pictures[index];
}

void SceneFadeManager::StartFadeIn() {
    if (fadeImage) fadeImage->CrossFadeAlpha(0, fadeDuration, false);
    // The delay runs from the start of the fade in, not from its end. With the defaults 3 and 1,
    // the picture is clear from 1 to 3, then fades, and Home loads at 4.
    Invoke([this] { StartFadeOut(); }, delayBeforeSceneChange);
}

void SceneFadeManager::StartFadeOut() {
    if (fadeImage) fadeImage->CrossFadeAlpha(1, fadeDuration, false);
    Invoke([this] { ChangeScene(); }, fadeDuration);
}

void SceneFadeManager::ChangeScene() {
    engine().scenes().LoadScene("Home");
}

void SceneFadeManager::DataCheck() {
    if (auto loaded = SaveSystem::Load(engine())) {
        data = std::move(loaded);
        engine().log().Info("Data loaded successfully.");
        return;
    }
    engine().log().Info("No save file found. Creating a new save file");
    // Load also gives nothing for a file it cannot read or decode, so such a file is replaced by
    // the defaults too.
    data = AppData::Defaults(engine().deployment());
    if (!SaveSystem::Save(engine(), *data)) CarrySnackbarNotice(engine(), SaveSystem::kNotSavedMessage);
}

}  // namespace vesk
