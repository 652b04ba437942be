#pragma once
// The app on the simulated phone and AR world for fuzz targets that feed a
// scene's readers: a data directory of its own, no HTTP client (nothing
// leaves the process; every request fails at once, so answers come only
// from the fuzzer), no log sink.
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/scene.h"

namespace vesk::fuzz {

// Made once per process and kept (libFuzzer ends the process itself); its
// data directory goes when the process exits.
class FuzzApp {
public:
    static constexpr double kStep = 1.0 / 30.0;

    FuzzApp();
    ~FuzzApp();

    // Loads a scene afresh (destroying the current one) and runs its first frame.
    void Load(const std::string& sceneName);
    void Frames(int n) { engine_.RunFrames(n, kStep); }
    Scene& scene() { return *engine_.activeScene(); }
    Engine& engine() { return engine_; }

    // The component T on the active object named `name`, or null.
    template <class T>
    T* Find(const std::string& name) {
        SceneObject* object = scene().Find(name);
        return object ? object->GetComponent<T>() : nullptr;
    }

private:
    std::string dataDir_;
    Engine engine_;
};

// A new temporary directory, removed when the process exits normally; in
// memory (/dev/shm) when `inMemory` and the machine has it, where flushing a
// file to disk costs nothing.
std::string TemporaryDirectory(const std::string& prefix, bool inMemory = false);

// Aborts with the message: the fuzzer keeps the input that did it.
[[noreturn]] void Fail(const std::string& message);

}  // namespace vesk::fuzz
