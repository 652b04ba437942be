// vesk-headless: the app on the simulated platform, without a window, frame
// by frame at a fixed step of virtual time, driven by a script.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

#include "app_scenes/app_scenes.h"
#include "platform/app_paths.h"
#include "platform/deployment_config.h"
#include "platform/engine.h"
#include "platform/http_awaitable.h"
#include "platform/worker_pool.h"
#include "platform/log.h"
#include "platform/sim/app_launch.h"
#include "platform/sim/app_options.h"
#include "platform/sim/script_runner.h"
#include "platform/sim/sim_ar_install.h"
#include "platform/sim/sim_ar_script.h"
#include "platform/sim/sim_browsing.h"
#include "platform/sim/sim_phone.h"
#include "platform/text_format.h"

using namespace vesk;

namespace {

const char* kUsage =
    "usage: vesk-headless [--data-dir DIR] [--config FILE] [--fps N] [--seconds S]\n"
    "                     [--script FILE|-] [--grant camera,location|camera|location|none]\n"
    "                     [--world FILE]\n";

using Options = AppOptions;

bool ParseArgs(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            std::exit(0);
        }
        if (ParseSharedOption(argc, argv, i, o) != OptionResult::Taken) return false;
    }
    return true;
}

class StdoutPrinter : public ScriptOutput {
public:
    explicit StdoutPrinter(Engine& engine) : engine_(engine) {}
    void Event(std::string_view kind, std::string_view text) {
        std::cout << FormatEventLine(engine_.time().unscaledTime(), kind, text) << '\n';
    }
    void DumpLine(const std::string& line) override { std::cout << line << '\n'; }
    void Error(const std::string& message) override { std::cerr << message << '\n'; }

private:
    Engine& engine_;
};

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseArgs(argc, argv, o)) {
        std::cerr << kUsage;
        return 2;
    }
    std::ios::sync_with_stdio(false);

    LaunchPaths paths;
    if (auto err = PrepareLaunch(argv[0], o.dataDir, o.config, paths)) {
        std::cerr << *err << '\n';
        return 2;
    }

    RegisterBrowsingScriptCommands();
    // Scripts written for the desktop app run here too; there is no window to picture.
    RegisterScriptCommand("screenshot", [](ScriptRunner& runner, const ScriptCommand& c) -> std::optional<std::string> {
        if (c.rest.empty()) return std::string("usage: screenshot PATH");
        runner.engine().events().Emit("screenshot", c.rest + " (no window: nothing written)");
        return std::nullopt;
    });
    SimARWorldDesc world = DefaultSimARWorld();
    if (!o.world.empty()) {
        std::string error;
        auto loaded = LoadSimARWorld(o.world, error);
        if (!loaded) {
            std::cerr << error << '\n';
            return 2;
        }
        world = std::move(*loaded);
    }

    RegisterSimARScriptCommands();
    Script script;
    if (!o.script.empty()) {
        if (auto err = LoadScript(o.script, script)) {
            std::cerr << *err << '\n';
            return 2;
        }
    }

    Engine engine;
    StdoutPrinter printer(engine);
    ScopedLogSink sink([&](LogLevel level, std::string_view text) { printer.Event(LogLevelName(level), text); });
    engine.events().Subscribe([&](std::string_view kind, std::string_view text) { printer.Event(kind, text); });

    SimPhoneOptions phone;
    phone.grantOnRequest = o.grant;
    InstallSimPhone(engine, phone);
    InstallSimAR(engine, std::move(world));
    InstallSimBrowsing(engine);
    HttpClient& http = InstallHttp(engine);
    WorkerPool& workers = InstallWorkerPool(engine);
    RegisterAppScenes(engine.scenes());

    const double step = 1.0 / o.fps;
    const bool hasScript = !o.script.empty();
    const double limit = o.seconds >= 0 ? o.seconds : (hasScript ? -1 : 10.0);
    ScriptRunner runner(engine, std::move(script), printer, [&engine] { return engine.time().unscaledTime(); });

    engine.scenes().LoadNow(kStartSceneName);
    int exitCode = 0;
    bool scriptDone = !hasScript;
    bool ranFrame = false;
    while (true) {
        if (!scriptDone) {
            auto status = runner.Advance();
            if (status == ScriptRunner::Status::Failed) {
                exitCode = 2;
                break;
            }
            if (status == ScriptRunner::Status::Finished) {
                scriptDone = true;
                if (limit < 0) {
                    // One more frame lets a last press or scene load take effect.
                    engine.Step(step);
                    break;
                }
            }
        }
        // Frames run up to and including the one at the time limit.
        const double now = engine.time().unscaledTime();
        if (limit >= 0 && ranFrame && now + step > limit + kTimeEpsilon) break;
        engine.Step(step);
        ranFrame = true;
        // Virtual time keeps pace with the network while a transfer is in
        // flight, and with background work (picture decoding) while it runs.
        const auto frame = std::chrono::microseconds(static_cast<long long>(step * 1e6));
        if (http.InFlight() > 0) http.Wait(frame);
        else workers.Wait(frame);
    }
    std::cout.flush();
    engine.scenes().Unload();
    return exitCode;
}
