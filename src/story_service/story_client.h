#pragma once
// What every scene that talks to the story server sets up: the status line at
// the bottom ("SnackBar", driven by a "SnackbarTextManager") and the client
// ("StrapiAPI") that reports its login there.
namespace vesk {

class Scene;
class SceneObject;
class SnackbarTextManager;
class StrapiAPI;

struct StoryClient {
    SnackbarTextManager* snackbar = nullptr;
    StrapiAPI* strapi = nullptr;
};

// `withDefaultImage`: stories created without a picture get the packaged one.
StoryClient AddStoryClient(Scene& scene, SceneObject& canvas, bool withDefaultImage);

}  // namespace vesk
