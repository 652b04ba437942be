/*
 * Puts together one engine with its paths, HTTP client and worker pool, then drives it for the
 * program. Start cleans up after interrupted saves and registers the scenes before it loads the
 * first by name; after that, Frame steps the engine and the input calls leave their events in it.
 * Two flags make a second Start fail and a second Stop do nothing.
 */
#include "app/app_host.h"

#include "app/app_scenes.h"
#include "platform/engine/file_io.h"
#include "platform/engine/scene.h"
#include "platform/engine/worker_pool.h"
#include "platform/net/http_awaitable.h"
#include "platform/ui/ui_rect.h"
#include "shell/save_system.h"
#include "story_service/curator_session.h"
#include "ui_kit/ui_factory.h"

namespace vesk {

namespace {
// Returns the engine it was given so that it can run inside the initializer of http_: the paths
// and the deployment are then set before InstallHttp gets the engine.
Engine& WithLaunch(Engine& engine, const LaunchPaths& launch) {
    engine.paths().SetPersistentDataPath(launch.dataDir);
    engine.paths().SetAssetsPath(launch.assetsDir);
    engine.deployment() = launch.deployment;
    return engine;
}
}  // namespace

AppHost::AppHost(const LaunchPaths& launch, EngineOptions options)
    : engine_(options), http_(InstallHttp(WithLaunch(engine_, launch))), workers_(InstallWorkerPool(engine_)) {}

AppHost::~AppHost() {
    Stop();
}

Status AppHost::Start() {
    if (started_) return Fail("the app has already started");
    started_ = true;
    ui::ApplyAppLook(engine_);
    // What a save cut short (a crash, a SIGKILL) left beside the app's files.
    SaveSystem::SweepTemporaryFiles(engine_);
    for (const std::string& name : RemoveLeftoverTemporaryFiles(CuratorSessionPath(engine_)))
        engine_.log().Info("Removed an interrupted save's temporary file: " + name);
    RegisterAppScenes(engine_.scenes());
    engine_.scenes().LoadNow(kStartSceneName);
    return {};
}

void AppHost::Frame(double step) {
    engine_.Step(step);
}

void AppHost::Touch(int finger, Vec2 position, bool down) {
    Input& input = engine_.input();
    // The position is set for a lift as well, so the finger is released at the point where it left
    // the screen.
    input.SetFinger(finger, position);
    if (!down) input.ReleaseFinger(finger);
}

void AppHost::Scroll(Vec2 position, Vec2 delta) {
    engine_.input().Scroll(position, delta);
}

void AppHost::Text(const std::string& utf8) {
    engine_.input().TypeText(utf8);
}

void AppHost::Key(EditKey key, bool control) {
    engine_.input().PressKey(key, control);
}

void AppHost::Pause() {
    engine_.Pause();
}

void AppHost::Resume() {
    engine_.Resume();
}

bool AppHost::Resize(int width, int height) {
    // An unchanged size ends here, so calling this before every frame marks no layout again.
    if (engine_.screenSize() == Vec2(static_cast<float>(width), static_cast<float>(height))) return false;
    engine_.setScreenSize(width, height);
    // A new shape changes the canvas's width in units.
    Scene* scene = engine_.activeScene();
    if (!scene) return true;
    scene->ForEachObject(
        [](SceneObject& o, int) {
            // Objects that neither stack children nor fit themselves to their content are passed
            // over.
            if (!o.GetComponent<VerticalLayoutGroup>() && !o.GetComponent<ContentSizeFitter>()) return;
            if (auto* rt = o.GetComponent<RectTransform>()) LayoutRebuilder::MarkLayoutForRebuild(*rt);
        },
        false);
    return true;
}

void AppHost::Stop() {
    if (stopped_) return;
    stopped_ = true;
    engine_.scenes().Unload();
}

}  // namespace vesk
