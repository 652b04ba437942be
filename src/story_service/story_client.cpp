/*
 * Creates the status line, its manager and the story client in a scene, wired in that order so the
 * client can report its login, and returns pointers to the manager and the client, which are both
 * non-null.
 */
#include "story_service/story_client.h"

#include "platform/engine/scene.h"
#include "shell/snackbar_text_manager.h"
#include "story_service/default_story_image.h"
#include "story_service/strapi_api.h"
#include "ui_kit/ui_factory.h"

namespace vesk {

StoryClient AddStoryClient(Scene& scene, SceneObject& canvas, bool withDefaultImage) {
    Text& line = ui::CreateSnackbarText(scene, canvas);
    auto& snackbar = scene.CreateObject("SnackbarTextManager").AddComponent<SnackbarTextManager>();
    snackbar.snackBarText = &line;
    auto& strapi = scene.CreateObject("StrapiAPI").AddComponent<StrapiAPI>();
    strapi.snackbarTextManager = &snackbar;
    // Without this flag `defaultImage` keeps the value the component was created with.
    if (withDefaultImage) strapi.defaultImage = DefaultStoryImage();
    return {&snackbar, &strapi};
}

}  // namespace vesk
