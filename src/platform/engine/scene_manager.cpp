/*
 * Keeps scene builders by name and swaps the active scene for a freshly built one. LoadScene only
 * stores the name, so the last request before ProcessPendingLoad wins; that call passes it to
 * LoadNow, which destroys, builds, wakes and then emits the "scene" event.
 */
#include "platform/engine/scene_manager.h"

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace vesk {

SceneManager::~SceneManager() {
    active_.reset();
}

void SceneManager::Register(const std::string& name, Builder builder) {
    builders_[name] = std::move(builder);
}

void SceneManager::LoadScene(const std::string& name) {
    if (!Has(name)) {
        engine_.log().Error("Scene '" + name +
                            "' couldn't be loaded because it has not been added to the build settings");
        return;
    }
    pending_ = name;
}

void SceneManager::LoadNow(const std::string& name) {
    auto it = builders_.find(name);
    if (it == builders_.end()) {
        engine_.log().Error("Scene '" + name +
                            "' couldn't be loaded because it has not been added to the build settings");
        return;
    }
    // Cleared before the teardown and build, so a LoadScene call made during either stays pending
    // for the next ProcessPendingLoad.
    pending_.clear();
    // The old scene goes first, so nothing of it can see the new one.
    active_.reset();
    active_ = std::make_unique<Scene>(engine_, name);
    {
        Scene::BuildScope scope(*active_);
        it->second(*active_);
    }
    engine_.events().Emit("scene", name);
}

void SceneManager::ProcessPendingLoad() {
    if (pending_.empty()) return;
    // Moved to a local because LoadNow takes a reference and clears pending_ before it uses the
    // name.
    std::string name = std::move(pending_);
    pending_.clear();
    LoadNow(name);
}

}  // namespace vesk
