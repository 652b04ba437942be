/*
 * Runs an engine on a simulated phone for tests, with virtual time advanced in fixed steps. The
 * constructor creates a data directory tagged with the process id, installs the services and
 * subscribes recorders to the log and event bus; the destructor undoes this in a set order. Scenes
 * have to be registered before one is loaded, and the press, type and text helpers then look
 * objects up by name in the active scene. Directories left by processes that have ended are swept
 * when the first instance is built.
 */
#include "support/test_app.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <random>
#include <string_view>

#include "app/app_scenes.h"
#include "platform/engine/worker_pool.h"
#include "platform/net/http_awaitable.h"
#include "platform/sim/script_runner.h"
#include "platform/ui/ui_controls.h"

namespace vesk::test {

namespace {
constexpr std::string_view kDataDirPrefix = "vesk-test-";
}

int RemoveDataDirsOfEndedTests() {
    std::error_code ec;
    const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    return ec ? 0 : RemoveDataDirsOfEndedTests(tmp);
}

// For "vesk-test-4312-77" the rest is "4312-77" and the dash is at 4, so process 4312 is probed. A
// second dash fails the digit test, and such names are left alone.
int RemoveDataDirsOfEndedTests(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(kDataDirPrefix)) continue;
        // "PID-N", both in digits.
        const std::string rest = name.substr(kDataDirPrefix.size());
        const std::size_t dash = rest.find('-');
        const auto digits = [](std::string_view t) {
            return !t.empty() && t.find_first_not_of("0123456789") == t.npos;
        };
        // At most nine digits before the dash, so the number fits both stol and pid_t.
        if (dash == std::string::npos || dash > 9 || !digits(std::string_view(rest).substr(0, dash)) ||
            !digits(std::string_view(rest).substr(dash + 1)))
            continue;
        const auto pid = static_cast<pid_t>(std::stol(rest.substr(0, dash)));
        // Only a process that is certainly gone: EPERM means it runs as someone else.
        if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        std::error_code removeError;
        // On error remove_all returns the largest unsigned value, which is also above zero, so the
        // error code has to be checked too.
        if (fs::remove_all(it->path(), removeError) > 0 && !removeError) ++removed;
    }
    return removed;
}

TestApp::TestApp(SimPhoneOptions phone, bool withHttp) : withHttp_(withHttp) {
    // A static local is initialized once per process, so later instances skip the sweep.
    static const int swept = RemoveDataDirsOfEndedTests();
    (void)swept;
    std::random_device rd;
    // The name has to keep the prefix and the digits-dash-digits form the sweep matches. The
    // random number separates instances within one process.
    dataDir_ = std::filesystem::temp_directory_path() /
               ("vesk-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(dataDir_);
    engine_ = std::make_unique<Engine>();
    engine_->paths().SetPersistentDataPath(dataDir_.string());
    engine_->paths().SetAssetsPath(std::string(VESK_SOURCE_DIR) + "/assets");
    InstallSimPhone(*engine_, phone);
    if (withHttp_) {
        InstallHttp(*engine_);
        InstallWorkerPool(*engine_);
    }
    sinkId_ = engine_->log().AddSink([this](LogLevel level, std::string_view text) {
        logs_.push_back({level, std::string(text), engine_ ? engine_->time().unscaledTime() : 0});
    });
    busId_ = engine_->events().Subscribe([this](std::string_view kind, std::string_view text) {
        events_.push_back({std::string(kind), std::string(text), engine_->time().unscaledTime()});
    });
}

TestApp::~TestApp() {
    // What the scene says while it is torn down is not recorded.
    engine_->log().RemoveSink(sinkId_);
    engine_->events().Unsubscribe(busId_);
    // The engine goes before its directory, so scene teardown still finds its files in place.
    engine_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
}

void TestApp::RegisterAppScenes() {
    vesk::RegisterAppScenes(engine_->scenes());
}

void TestApp::Load(const std::string& sceneName) {
    engine_->scenes().LoadNow(sceneName);
    Frames(1);
}

void TestApp::Run(double seconds) {
    const double end = now() + seconds;
    // The epsilon keeps rounding in the summed steps from adding a frame: half a second is 30
    // steps of 1/60.
    while (now() + kTimeEpsilon < end) {
        engine_->Step(kStep);
        KeepPace();
    }
}

// The condition is tested before each frame and once more after the last, so one that already
// holds costs no frame, and zero seconds still tests it once.
bool TestApp::RunUntil(const std::function<bool()>& done, double seconds) {
    const double end = now() + seconds;
    while (now() + kTimeEpsilon < end) {
        if (done()) return true;
        engine_->Step(kStep);
        KeepPace();
    }
    return done();
}

void TestApp::KeepPace() {
    // Like the headless runner: a frame that waits on the network or on
    // background work lasts up to its own time step in real time.
    const auto frame = std::chrono::microseconds(static_cast<long long>(kStep * 1e6));
    auto* http = engine_->services().Get<HttpClient>();
    auto* workers = engine_->services().Get<WorkerPool>();
    // At most one of the two waits happens per frame, transfers first; with neither service
    // present the frame does not wait.
    if (http && http->InFlight() > 0)
        http->Wait(frame);
    else if (workers)
        workers->Wait(frame);
}

SceneObject& TestApp::Object(const std::string& name) {
    SceneObject* o = scene().Find(name);
    if (!o) {
        // ADD_FAILURE lets the test continue, so the throw is what stops a caller that needs a
        // valid reference.
        ADD_FAILURE() << "no active object named " << name << " in scene " << scene().name();
        throw std::runtime_error("missing object " + name);
    }
    return *o;
}

void TestApp::Press(const std::string& name) {
    // Only what a user could tap (the script's press taps the same point).
    auto point = PressPoint(*engine_, name);
    if (!point) {
        ADD_FAILURE() << point.error() << " (scene " << scene().name() << ")";
        return;
    }
    Object(name).GetComponent<Selectable>()->Click();
}

void TestApp::Type(const std::string& name, const std::string& text) {
    if (auto* f = Object(name).GetComponent<InputField>())
        f->UserEdit(text);
    else
        ADD_FAILURE() << name << " is not an input field";
}

std::string TestApp::TextOf(const std::string& name) {
    SceneObject& o = Object(name);
    // An object holding both components yields the input field's text.
    if (auto* f = o.GetComponent<InputField>()) return f->text();
    if (auto* t = o.GetComponent<Text>()) return t->text();
    ADD_FAILURE() << name << " has no text";
    return {};
}

bool TestApp::Logged(const std::string& text) const {
    return CountLogged(text) > 0;
}

// Counts whole-line matches, not substrings, since the last ClearRecords.
int TestApp::CountLogged(const std::string& text) const {
    int n = 0;
    for (auto& l : logs_)
        if (l.text == text) ++n;
    return n;
}

std::vector<BusEvent> TestApp::EventsOf(const std::string& kind) const {
    std::vector<BusEvent> out;
    for (auto& e : events_)
        if (e.kind == kind) out.push_back(e);
    return out;
}

}  // namespace vesk::test
