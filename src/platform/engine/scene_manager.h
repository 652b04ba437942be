#pragma once
// Scenes by name. Loading happens at the end of the current frame: the old
// scene is destroyed whole (objects, components, routines, pending
// callbacks), then the new one is built and woken.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/scene.h"

namespace vesk {

class SceneManager {
public:
    using Builder = std::function<void(Scene&)>;

    explicit SceneManager(Engine& engine) : engine_(engine) {}
    ~SceneManager();

    void Register(const std::string& name, Builder builder);
    bool Has(const std::string& name) const { return builders_.count(name) != 0; }
    // The registered scene names, in order.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : builders_) names.push_back(entry.first);
        return names;
    }

    // Loads `name` at the end of the frame; an unknown name is logged and ignored.
    void LoadScene(const std::string& name);
    // Replaces the current scene at once (first scene, tests). Not for use
    // from inside a frame.
    void LoadNow(const std::string& name);
    bool loadPending() const { return !pending_.empty(); }

    // Destroys the current scene (the app is closing).
    void Unload() {
        active_.reset();
        pending_.clear();
    }
    Scene* activeScene() const { return active_.get(); }
    // Run by the engine at the end of each frame.
    void ProcessPendingLoad();

private:
    Engine& engine_;
    std::map<std::string, Builder> builders_;
    std::unique_ptr<Scene> active_;
    std::string pending_;
};

}  // namespace vesk
