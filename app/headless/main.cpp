// vesk-headless: the app on the simulated platform, without a window, frame
// by frame at a fixed step of virtual time, driven by a script.
#include <chrono>
#include <cmath>
#include <iostream>
#include <string>

#include "app/app_host.h"
#include "app/app_options.h"
#include "app/event_line_writer.h"
#include "app/frame_bench.h"
#include "platform/engine/text_format.h"
#include "platform/engine/worker_pool.h"
#include "platform/net/http_client.h"
#include "platform/sim/script_runner.h"
#include "platform/sim/sim_ar_install.h"
#include "platform/sim/sim_browsing.h"
#include "platform/sim/sim_phone.h"

using namespace vesk;

namespace {

const char* kUsage =
    "usage: vesk-headless [--data-dir DIR] [--config FILE] [--fps N] [--seconds S]\n"
    "                     [--script FILE|-] [--grant camera,location|camera|location|none]\n"
    "                     [--world FILE] [--bench-frames N]\n";

// The script's dump goes out among the event lines, its errors after them.
class StdoutPrinter : public ScriptOutput {
public:
    explicit StdoutPrinter(EventLineWriter& writer) : writer_(writer) {}
    void DumpLine(const std::string& line) override { writer_.Line(line); }
    void Error(const std::string& message) override {
        writer_.Flush();
        std::cerr << message << '\n';
    }

private:
    EventLineWriter& writer_;
};

}  // namespace

int main(int argc, char** argv) {
    AppOptions o;
    int benchFrames = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (std::string(argv[i]) == "--bench-frames" && i + 1 < argc) {
            auto n = ParseGeneralNumber(argv[++i]);
            if (!n || *n < 1 || *n > 100000 || *n != std::floor(*n)) {
                std::cerr << kUsage;
                return 2;
            }
            benchFrames = static_cast<int>(*n);
            continue;
        }
        if (ParseSharedOption(argc, argv, i, o) != OptionResult::Taken) {
            std::cerr << kUsage;
            return 2;
        }
    }
    std::ios::sync_with_stdio(false);
    auto launch = PrepareLaunch(argv[0], o.dataDir, o.config);
    if (!launch) {
        std::cerr << launch.error() << '\n';
        return 2;
    }
    auto world = LoadWorldOption(o.world);
    if (!world) {
        std::cerr << world.error() << '\n';
        return 2;
    }

    EventLineWriter writer(std::cout, false);  // outlives the app: its last lines are written too
    AppHost host(*launch);
    Engine& engine = host.engine();
    // Virtual time: the engine's clock, plus the time the app spent paused.
    double pausedFor = 0;
    auto now = [&] { return engine.time().unscaledTime() + pausedFor; };
    StdoutPrinter printer(writer);
    PrintEventLines(engine, now, writer);

    // The simulated platform.
    SimPhoneOptions phone;
    phone.grantOnRequest = o.grant;
    InstallSimPhone(engine, phone);
    InstallSimAR(engine, std::move(*world));
    InstallSimBrowsing(engine);
    // Scripts written for the desktop app run here too; there is no window to picture.
    RegisterScriptCommand(engine, "screenshot", [](ScriptRunner& runner, const ScriptCommand& c) -> Status {
        if (c.rest.empty()) return Fail("usage: screenshot PATH");
        runner.engine().events().Emit("screenshot", c.rest + " (no window: nothing written)");
        return {};
    });
    Script script;
    if (!o.script.empty()) {
        if (Status loaded = LoadScript(engine, o.script, script); !loaded) {
            writer.Flush();
            std::cerr << loaded.error() << '\n';
            return 2;
        }
    }
    ScriptRunner runner(engine, std::move(script), printer, now);
    if (Status started = host.Start(); !started) {
        writer.Flush();
        std::cerr << started.error() << '\n';
        return 2;
    }

    // The loop: script, frame, and virtual time that keeps pace with the
    // network and background work while the app waits on them.
    const double step = 1.0 / o.fps;
    const bool hasScript = !o.script.empty();
    // With --bench-frames the frames after the script are measured (in real
    // time: the app's work; waiting on the network is not) and then it stops.
    const double limit = o.seconds >= 0 ? o.seconds : (hasScript || benchFrames > 0 ? -1 : 10.0);
    int exitCode = 0;
    bool scriptDone = !hasScript;
    bool ranFrame = false;
    FrameBench bench(benchFrames);
    while (true) {
        const auto frameStart = FrameBench::Clock::now();
        if (!scriptDone) {
            auto status = runner.Advance();
            if (status == ScriptRunner::Status::Failed) {
                exitCode = 2;
                break;
            }
            if (status == ScriptRunner::Status::Finished) {
                scriptDone = true;
                if (limit < 0 && benchFrames == 0) {
                    // One more frame lets a last press or scene load take effect.
                    host.Frame(step);
                    break;
                }
            }
        }
        // Frames run up to and including the one at the time limit.
        if (limit >= 0 && ranFrame && now() + step > limit + kTimeEpsilon) break;
        if (host.paused()) {
            pausedFor += step;  // the app stands still; the script's time goes on
            continue;
        }
        const auto appStart = FrameBench::Clock::now();
        host.Frame(step);
        const auto appEnd = FrameBench::Clock::now();
        ranFrame = true;
        if (scriptDone && bench.measuring()) {
            // The whole frame is the loop's work; its app part the engine's frame.
            bench.Add(frameStart, frameStart + (appEnd - appStart), appEnd, appEnd);
            if (bench.done()) {
                Scene* scene = engine.activeScene();
                const Vec2 screen = engine.screenSize();
                engine.events().Emit("bench", bench.Report(scene ? scene->name() : "-", static_cast<int>(screen.x),
                                                           static_cast<int>(screen.y), false));
                break;
            }
        }
        // Virtual time keeps pace with the network while a transfer is in
        // flight, and with background work (picture decoding) while it runs.
        const auto frame = std::chrono::microseconds(static_cast<long long>(step * 1e6));
        if (host.http().InFlight() > 0)
            host.http().Wait(frame);
        else
            host.workers().Wait(frame);
    }
    host.Stop();
    writer.Flush();
    return exitCode;
}
