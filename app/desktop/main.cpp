// vesk: the app in a desktop window, a simulated phone on the desktop. The
// frame loop runs in real time; a script (the language of vesk-headless,
// waits in real seconds) can drive it and take screenshots. The AR scenes run
// on the simulated AR world, its camera image behind the 3D scene, its camera
// moved by the script or by the keys and the right mouse button.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "app/app_host.h"
#include "app/app_options.h"
#include "app/event_line_writer.h"
#include "app/frame_bench.h"
#include "desktop_commands.h"
#include "platform/ar/ar_session_components.h"
#include "platform/desktop/ar_camera_keys.h"
#include "platform/desktop/desktop_display.h"
#include "platform/desktop/desktop_input.h"
#include "platform/desktop/desktop_services.h"
#include "platform/desktop/desktop_window.h"
#include "platform/desktop/pulse_vibrator.h"
#include "platform/engine/file_io.h"
#include "platform/engine/text_format.h"
#include "platform/gl/font.h"
#include "platform/gl/gl_renderer.h"
#include "platform/gl/text_layout.h"
#include "platform/media/image_codec.h"
#include "platform/net/http_client.h"
#include "platform/sim/script_runner.h"
#include "platform/sim/sim_ar_deployment_fix.h"
#include "platform/sim/sim_ar_install.h"
#include "platform/sim/sim_ar_world.h"
#include "platform/sim/sim_browsing.h"
#include "platform/sim/sim_phone.h"
#include "platform/ui/event_system.h"
#include "render_check_scene.h"

using namespace vesk;
using Clock = std::chrono::steady_clock;

namespace {

const char* kUsage =
    "usage: vesk [--data-dir DIR] [--config FILE] [--script FILE|-] [--size WxH] [--fps N]\n"
    "            [--seconds S] [--grant camera,location|camera|location|none] [--bench-frames N]\n"
    "            [--bench-paced] [--bench-sway] [--world FILE]\n";

struct Options : AppOptions {
    int width = 540;
    int height = 960;
    int benchFrames = 0;
    bool benchPaced = false;  // the measured frames keep the frame cap
    bool benchSway = false;   // the AR camera sways while the frames are measured
};

bool ParseSize(const std::string& v, int& w, int& h) {
    auto x = v.find('x');
    if (x == std::string::npos) return false;
    auto a = ParseGeneralNumber(v.substr(0, x)), b = ParseGeneralNumber(v.substr(x + 1));
    if (!a || !b || *a < 90 || *b < 90 || *a > 8192 || *b > 8192) return false;
    w = static_cast<int>(*a);
    h = static_cast<int>(*b);
    return true;
}

bool ParseArgs(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            std::exit(0);
        }
        const OptionResult shared = ParseSharedOption(argc, argv, i, o);
        if (shared == OptionResult::Bad) return false;
        if (shared == OptionResult::Taken) continue;
        if (a == "--bench-paced") {
            o.benchPaced = true;
            continue;
        }
        if (a == "--bench-sway") {
            o.benchSway = true;
            continue;
        }
        if (i + 1 >= argc) return false;
        const std::string v = argv[++i];
        if (a == "--size") {
            if (!ParseSize(v, o.width, o.height)) return false;
        } else if (a == "--bench-frames") {
            auto n = ParseGeneralNumber(v);
            if (!n || *n < 1 || *n > 100000) return false;
            o.benchFrames = static_cast<int>(*n);
        } else {
            return false;
        }
    }
    return true;
}

// The script's dump goes out among the event lines, its errors after them.
class ScriptPrinter : public ScriptOutput {
public:
    explicit ScriptPrinter(EventLineWriter& writer) : writer_(writer) {}
    void DumpLine(const std::string& line) override { writer_.Line(line); }
    void Error(const std::string& message) override {
        writer_.Flush();
        std::cerr << message << '\n';
    }

private:
    EventLineWriter& writer_;
};

Status WritePng(const std::string& path, const Image& image) {
    std::vector<std::uint8_t> png = EncodePng(image);
    if (png.empty()) return Fail("could not encode the frame");
    // Whole or not at all: a reader of the screenshot never sees half a picture.
    return ReplaceFile(path, png, {.mode = 0644, .durable = false});
}

// The simulated camera picture takes the window's shape (keeping the world's
// height in pixels): its vertical field of view is the AR camera's, so the
// picture, scaled to cover the window, lines up with the 3D scene in front of
// it in a window of any shape, and no time goes into columns the window cuts off.
void FitCameraImageToWindow(Engine& engine, int width, int height) {
    SimARWorld* world = FindSimAR(engine).world;
    if (!world || width <= 0 || height <= 0) return;
    SimARWorldDesc& d = world->mutableDesc();
    const double w = std::round(static_cast<double>(d.imageHeight) * width / height);
    d.imageWidth = static_cast<int>(std::clamp(w, 1.0, 4096.0));
}

// The keys' motion of this frame, for the AR camera of an AR scene only: in
// the other scenes the simulated camera (and the location that follows it) stays.
void MoveARCamera(Engine& engine, const CameraMotion& motion) {
    if (!motion.any()) return;
    SimARWorld* world = FindSimAR(engine).world;
    Scene* scene = engine.activeScene();
    if (!world || !scene || scene->FindObjectsOfType<ARSessionOrigin>().empty()) return;
    world->TurnCamera(motion.yaw, motion.pitch);
    world->MoveCamera(motion.move);
}

// Minimising the window is the app going to the background; restoring it, coming back.
void HandleLifecycle(const SDL_Event& e, AppHost& host) {
    if (e.type != SDL_WINDOWEVENT) return;
    if (e.window.event == SDL_WINDOWEVENT_MINIMIZED)
        host.Pause();
    else if (e.window.event == SDL_WINDOWEVENT_RESTORED)
        host.Resume();
}

void PrintNoDisplayHelp(const std::string& error) {
    std::cerr << "vesk: " << error << "\n"
              << "No display is available. Run the app under a virtual display, for example:\n"
              << "  xvfb-run -a -s \"-screen 0 1080x1920x24\" build/bin/vesk\n"
              << "or without any X server: SDL_VIDEODRIVER=offscreen build/bin/vesk --script FILE\n";
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseArgs(argc, argv, o)) {
        std::cerr << kUsage;
        return 2;
    }
    const auto start = Clock::now();
    auto seconds = [start] { return std::chrono::duration<double>(Clock::now() - start).count(); };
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

    // The window, its font and its renderer.
    DesktopWindow window;
    if (Status opened = window.Open({.width = o.width, .height = o.height, .vsync = o.benchFrames == 0}); !opened) {
        PrintNoDisplayHelp(opened.error());
        return 1;
    }
    FontSet fonts;
    if (Status loaded = fonts.LoadDefault(launch->assetsDir); !loaded) {
        std::cerr << "vesk: " << loaded.error() << '\n';
        return 1;
    }
    TextLayouter layouter(fonts);
    GlRenderer renderer(fonts, layouter);
    if (Status ready = renderer.Init(window.drawableWidth(), window.drawableHeight()); !ready) {
        std::cerr << "vesk: the renderer could not start: " << ready.error() << '\n';
        return 1;
    }
    renderer.setKeepsLastFrame(true);  // the window's offscreen frame keeps its pixels between frames

    // The app on the simulated phone, with the desktop's services; the
    // simulated location service and compass (installed last) follow the AR camera.
    EventLineWriter writer(std::cout, true);  // outlives the app: its last lines are written too
    AppHost host(*launch,
                 EngineOptions{.screenWidth = window.drawableWidth(), .screenHeight = window.drawableHeight()});
    Engine& engine = host.engine();
    PrintEventLines(engine, seconds, writer);
    SimPhoneOptions phone;
    phone.grantOnRequest = o.grant;
    InstallSimPhone(engine, phone);
    InstallSimBrowsing(engine);
    DesktopServices services = InstallDesktopServices(engine, layouter, window.sdl());
    if (o.world.empty()) PlaceAtDeploymentFix(engine.deployment(), engine.log(), *world);
    InstallSimAR(engine, std::move(*world));
    // The CPU camera image a component asks for takes the window's shape;
    // behind the 3D scene the window draws the simulated world itself.
    FitCameraImageToWindow(engine, window.drawableWidth(), window.drawableHeight());
    DesktopScriptState scriptState{.gallery = services.gallery};
    RegisterDesktopScriptCommands(engine, scriptState);
    Script script;
    if (!o.script.empty()) {
        if (Status loaded = LoadScript(engine, o.script, script); !loaded) {
            writer.Flush();
            std::cerr << loaded.error() << '\n';
            return 2;
        }
    }
    ScriptPrinter printer(writer);
    ScriptRunner runner(engine, std::move(script), printer, seconds);
    if (Status started = host.Start(); !started) {
        writer.Flush();
        std::cerr << started.error() << '\n';
        return 2;
    }
    RegisterRenderCheckScene(engine.scenes());
    engine.log().Info("Desktop window " + std::to_string(window.drawableWidth()) + "x" +
                      std::to_string(window.drawableHeight()) + " on " + window.rendererName());

    DesktopInput input(engine);
    ARCameraKeys cameraKeys;
    const bool hasScript = !o.script.empty();
    SDL_StartTextInput();
    int exitCode = 0;
    bool running = true, scriptDone = !hasScript, lastFrame = false, first = true;
    auto lastStep = Clock::now();
    FrameBench bench(o.benchFrames);
    double swayAt = 0;  // the time of the sway's last turn
    while (running) {
        const auto frameStart = Clock::now();
        SDL_Event ev;
        bool exposed = false;  // the window lost what it showed: present again even if nothing changed
        while (SDL_PollEvent(&ev)) {
            if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_EXPOSED) exposed = true;
            cameraKeys.Handle(ev);
            HandleLifecycle(ev, host);
            if (!input.Handle(ev, window)) running = false;
        }
        if (!scriptDone) {
            auto status = runner.Advance();
            if (status == ScriptRunner::Status::Failed) {
                exitCode = 2;
                break;
            }
            if (status == ScriptRunner::Status::Finished) {
                scriptDone = true;
                // One more frame lets a last press or scene load take effect.
                if (o.seconds < 0 && o.benchFrames == 0) lastFrame = true;
            }
        }
        if (o.seconds >= 0 && seconds() >= o.seconds) running = false;

        window.BeginFrame();
        if (host.Resize(window.drawableWidth(), window.drawableHeight()))
            FitCameraImageToWindow(engine, window.drawableWidth(), window.drawableHeight());
        const auto now = Clock::now();
        const double step = first ? 0 : std::chrono::duration<double>(now - lastStep).count();
        lastStep = now;
        first = false;
        const double frameTime = std::min(step, 0.25);  // a stall (a dragged window) is not a leap in time
        MoveARCamera(engine, cameraKeys.Take(frameTime, EventSystem::Of(engine).focusedInput() != nullptr));
        if (o.benchSway && scriptDone && bench.measuring()) {
            // A hand holding the phone: the camera turns a few degrees to and fro
            // (its picture changes every frame, as a phone camera's does).
            constexpr double kRadiansPerSecond = 3.141592653589793;  // a to-and-fro every two seconds
            const double t = seconds();
            const float yaw =
                static_cast<float>(3.0 * (std::sin(t * kRadiansPerSecond) - std::sin(swayAt * kRadiansPerSecond)));
            if (swayAt > 0) MoveARCamera(engine, CameraMotion{.yaw = yaw});
            swayAt = t;
        }
        host.Frame(frameTime);
        const auto appEnd = Clock::now();

        renderer.setPointerInside(!hasScript && input.pointerInside());  // a script is no person at the mouse
        // A frame that looks as the last one is not drawn and not presented:
        // the window keeps showing it.
        const bool drawn = renderer.Render(engine, window.drawableWidth(), window.drawableHeight(), seconds(),
                                           services.vibrator ? services.vibrator->Strength() : 0);
        const bool measuring = scriptDone && bench.measuring();
        if (measuring && drawn) glFinish();  // the software renderer's work is done when this returns
        const auto drawEnd = Clock::now();
        if (drawn || exposed) window.Present();
        for (const std::string& path : scriptState.screenshots) {
            auto frame = window.ReadFrame();
            Status written = frame ? WritePng(path, *frame) : Status(Fail("no frame"));
            if (written) {
                engine.events().Emit("screenshot", path);
            } else {
                engine.log().Error("Screenshot failed: " + written.error());
                exitCode = 2;
            }
        }
        scriptState.screenshots.clear();

        if (measuring) {
            bench.Add(frameStart, appEnd, drawEnd, Clock::now(), drawn);
            if (bench.done()) {
                Scene* scene = engine.activeScene();
                engine.events().Emit("bench", bench.Report(scene ? scene->name() : "-", window.drawableWidth(),
                                                           window.drawableHeight(), true));
                running = false;
            }
            if (!o.benchPaced) continue;  // no frame cap while measuring
        }
        if (lastFrame) break;

        // Wait for the next frame (the app's target frame rate, capped by --fps);
        // network transfers progress meanwhile.
        const double period = services.display ? services.display->FramePeriod(o.fps) : 1.0 / o.fps;
        const auto due =
            frameStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(period));
        for (auto left = due - Clock::now(); left > Clock::duration::zero(); left = due - Clock::now()) {
            if (host.http().InFlight() > 0)
                host.http().Wait(std::chrono::duration_cast<std::chrono::microseconds>(left));
            else
                std::this_thread::sleep_for(std::min<Clock::duration>(left, std::chrono::milliseconds(4)));
        }
    }
    host.Stop();
    writer.Flush();
    return exitCode;
}
