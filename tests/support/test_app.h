#pragma once
// A running app for scene tests: an engine on the simulated phone with a
// fresh data directory, every log line and bus event recorded, and helpers
// to drive frames and press controls by object name.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/sim/sim_phone.h"

namespace vesk::test {

struct LogLine {
    LogLevel level;
    std::string text;
    double time;
};

struct BusEvent {
    std::string kind;
    std::string text;
    double time;
};

// The data directories of earlier test processes that ended without
// removing theirs (a crash, an abort, a timeout's kill): "vesk-test-PID-N"
// in the temporary folder whose process no longer runs. Returns how many
// went. TestApp calls it once per process.
int RemoveDataDirsOfEndedTests();
// The same sweep in ROOT instead of the temporary folder.
int RemoveDataDirsOfEndedTests(const std::filesystem::path& root);

class TestApp {
public:
    static constexpr double kStep = 1.0 / 60.0;

    explicit TestApp(SimPhoneOptions phone = {}, bool withHttp = false);
    ~TestApp();

    Engine& engine() { return *engine_; }
    Scene& scene() { return *engine_->activeScene(); }
    const std::filesystem::path& dataDir() const { return dataDir_; }

    // Registers every app scene; Load starts one at once (then runs frame 0).
    void RegisterAppScenes();
    void Load(const std::string& sceneName);

    void Frames(int n = 1) { engine_->RunFrames(n, kStep); }
    // Runs frames for `seconds` of virtual time; waits on the network like the
    // headless runner while transfers are in flight.
    void Run(double seconds);
    // Runs until `done` holds or `seconds` pass; returns whether it held.
    bool RunUntil(const std::function<bool()>& done, double seconds);
    double now() const { return engine_->time().unscaledTime(); }

    // Finds an active object by name (fails the test if absent).
    SceneObject& Object(const std::string& name);
    SceneObject* Maybe(const std::string& name) { return scene().Find(name); }
    // Clicks the button or toggle named `name` at once, as its tap would; fails
    // the test instead when a user could not tap it (covered, off screen,
    // clipped away, no area: see PressPoint, which the script's press taps).
    void Press(const std::string& name);
    void Type(const std::string& name, const std::string& text);
    std::string TextOf(const std::string& name);

    const std::vector<LogLine>& logs() const { return logs_; }
    const std::vector<BusEvent>& events() const { return events_; }
    bool Logged(const std::string& text) const;
    int CountLogged(const std::string& text) const;
    std::vector<BusEvent> EventsOf(const std::string& kind) const;
    void ClearRecords() {
        logs_.clear();
        events_.clear();
    }

private:
    void KeepPace();

    std::filesystem::path dataDir_;
    std::unique_ptr<Engine> engine_;
    std::vector<LogLine> logs_;
    std::vector<BusEvent> events_;
    int sinkId_ = 0;
    int busId_ = 0;
    bool withHttp_ = false;
};

}  // namespace vesk::test
