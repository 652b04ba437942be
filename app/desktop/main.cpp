// vesk: the app in a desktop window, a simulated phone on the desktop. The
// frame loop runs in real time; a script (the language of vesk-headless,
// waits in real seconds) can drive it and take screenshots. The AR scenes run
// on the simulated AR world, its camera image behind the 3D scene, its camera
// moved by the script or by the keys and the right mouse button.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app_scenes/app_scenes.h"
#include "render_check_scene.h"
#include "platform/app_paths.h"
#include "platform/ar_session_components.h"
#include "platform/ar_types.h"
#include "platform/desktop/ar_camera_keys.h"
#include "platform/desktop/desktop_ar_world.h"
#include "platform/desktop/desktop_input.h"
#include "platform/desktop/desktop_renderer.h"
#include "platform/desktop/desktop_services.h"
#include "platform/desktop/desktop_window.h"
#include "platform/desktop/font.h"
#include "platform/desktop/pulse_vibrator.h"
#include "platform/desktop/text_layout.h"
#include "platform/desktop/zenity_gallery_picker.h"
#include "platform/engine.h"
#include "platform/event_system.h"
#include "platform/file_io.h"
#include "platform/http_awaitable.h"
#include "platform/image.h"
#include "platform/log.h"
#include "platform/sim/app_launch.h"
#include "platform/sim/app_options.h"
#include "platform/sim/script_runner.h"
#include "platform/sim/sim_ar_install.h"
#include "platform/sim/sim_ar_script.h"
#include "platform/sim/sim_ar_world.h"
#include "platform/sim/sim_browsing.h"
#include "platform/sim/sim_phone.h"
#include "platform/text_format.h"
#include "platform/ui_rect.h"

using namespace vesk;
using Clock = std::chrono::steady_clock;

namespace {

const char* kUsage =
    "usage: vesk [--data-dir DIR] [--config FILE] [--script FILE|-] [--size WxH] [--fps N]\n"
    "            [--seconds S] [--grant camera,location|camera|location|none] [--bench-frames N]\n"
    "            [--world FILE]\n";

struct Options : AppOptions {
    int width = 540;
    int height = 960;
    int benchFrames = 0;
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

// Event lines as vesk-headless prints them, T in real seconds since start.
class StdoutPrinter : public ScriptOutput {
public:
    explicit StdoutPrinter(Clock::time_point start) : start_(start) {}
    void Event(std::string_view kind, std::string_view text) {
        std::cout << FormatEventLine(seconds(), kind, text) << '\n';
        std::cout.flush();
    }
    void DumpLine(const std::string& line) override { std::cout << line << '\n'; }
    void Error(const std::string& message) override { std::cerr << message << '\n'; }
    double seconds() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

private:
    Clock::time_point start_;
};

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

bool WritePng(const std::string& path, const Image& image, std::string& error) {
    std::vector<std::uint8_t> png = EncodePng(image);
    if (png.empty()) {
        error = "could not encode the frame";
        return false;
    }
    // Whole or not at all: a reader of the screenshot never sees half a picture.
    if (auto failure = ReplaceFile(path, png, 0644)) {
        error = *failure;
        return false;
    }
    return true;
}

// Script-side state the desktop commands share with the frame loop.
struct DesktopScriptState {
    std::vector<std::string> screenshots;  // to write after the next frame is drawn
    ZenityGalleryPicker* gallery = nullptr;
};
DesktopScriptState* g_script = nullptr;

void RegisterDesktopScriptCommands() {
    RegisterScriptCommand("screenshot", [](ScriptRunner& runner, const ScriptCommand& c) -> std::optional<std::string> {
        if (c.rest.empty()) return std::string("usage: screenshot PATH");
        if (!g_script) return std::string("screenshot needs the desktop window");
        g_script->screenshots.push_back(c.rest);
        runner.PauseFrames(1);  // the frame after this command is the picture
        return std::nullopt;
    });
    // The gallery's answer for the next pick, instead of the file dialog.
    RegisterScriptCommand("pick", [](ScriptRunner&, const ScriptCommand& c) -> std::optional<std::string> {
        if (c.rest.empty()) return std::string("usage: pick PATH | pick cancel");
        if (!g_script || !g_script->gallery) return std::string("pick needs the desktop gallery");
        if (c.rest == "cancel") g_script->gallery->QueueAnswer(std::nullopt);
        else g_script->gallery->QueueAnswer(c.rest);
        return std::nullopt;
    });
}

// A key as the keyboard sends it, through SDL's event queue: the frame loop
// takes it like a person's key.
void PushKey(SDL_Scancode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    SDL_PushEvent(&e);
}

void ReleaseKeyWhenDue(ScriptRunner& runner, SDL_Scancode code, double due) {
    if (runner.now() + 1e-9 >= due) {
        PushKey(code, false);
        runner.PauseFrames(2);  // the next command comes once the key-up has been taken
        return;
    }
    runner.AtFrame(1, [&runner, code, due] { ReleaseKeyWhenDue(runner, code, due); });
}

void RegisterDesktopARScriptCommands() {
    // Holds a key (an SDL key name: W, Left, ...) for a while, as a person would.
    RegisterScriptCommand("key", [](ScriptRunner& runner, const ScriptCommand& c) -> std::optional<std::string> {
        const std::string usage = "usage: key NAME SECONDS (an SDL key name such as W or Left, 0 to 600 seconds)";
        if (c.args.size() != 2) return usage;
        const SDL_Scancode code = SDL_GetScancodeFromName(c.args[0].c_str());
        const auto seconds = ParseGeneralNumber(c.args[1]);
        if (code == SDL_SCANCODE_UNKNOWN || !seconds || *seconds < 0 || *seconds > 600) return usage;
        PushKey(code, true);
        ReleaseKeyWhenDue(runner, code, runner.now() + *seconds);
        runner.PauseSeconds(*seconds);
        return std::nullopt;
    });
    // Where the simulated AR camera is: "[pose] camera at (x, y, z) yaw Y pitch P".
    RegisterScriptCommand("pose", [](ScriptRunner& runner, const ScriptCommand&) -> std::optional<std::string> {
        SimARWorld* world = FindSimAR(runner.engine()).world;
        if (!world) return std::string("no simulated AR world is installed");
        char angles[64];
        std::snprintf(angles, sizeof angles, " yaw %.1f pitch %.1f", static_cast<double>(world->cameraYaw()),
                      static_cast<double>(world->cameraPitch()));
        runner.engine().events().Emit("pose", "camera at " + FormatPosition(world->cameraPose().position) + angles);
        return std::nullopt;
    });
}

// A new window shape changes the canvas's width in units, so wrapped labels
// and the layout groups that stack them are laid out again.
void RelayoutAfterResize(Engine& engine) {
    Scene* scene = engine.activeScene();
    if (!scene) return;
    scene->ForEachObject([](SceneObject& o, int) {
        if (!o.GetComponent<VerticalLayoutGroup>() && !o.GetComponent<ContentSizeFitter>()) return;
        if (auto* rt = o.GetComponent<RectTransform>()) LayoutRebuilder::MarkLayoutForRebuild(*rt);
    }, false);
}

// The world of --world, or the default one.
std::optional<SimARWorldDesc> LoadWorld(const std::string& path) {
    if (path.empty()) return DefaultSimARWorld();
    std::string error;
    auto world = LoadSimARWorld(path, error);
    if (!world) std::cerr << error << '\n';
    return world;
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
    LaunchPaths paths;
    if (auto err = PrepareLaunch(argv[0], o.dataDir, o.config, paths)) {
        std::cerr << *err << '\n';
        return 2;
    }

    std::optional<SimARWorldDesc> world = LoadWorld(o.world);
    if (!world) return 2;

    RegisterBrowsingScriptCommands();
    RegisterDesktopScriptCommands();
    RegisterSimARScriptCommands();
    RegisterDesktopARScriptCommands();
    Script script;
    if (!o.script.empty()) {
        if (auto err = LoadScript(o.script, script)) {
            std::cerr << *err << '\n';
            return 2;
        }
    }

    DesktopWindow window;
    WindowOptions wo;
    wo.width = o.width;
    wo.height = o.height;
    wo.vsync = o.benchFrames == 0;
    std::string error;
    if (!window.Open(wo, &error)) {
        PrintNoDisplayHelp(error);
        return 1;
    }
    FontSet fonts;
    if (!fonts.LoadDefault(&error)) {
        std::cerr << "vesk: " << error << '\n';
        return 1;
    }
    TextLayouter layouter(fonts);
    DesktopRenderer renderer(fonts, layouter);
    if (!renderer.Init(&error)) {
        std::cerr << "vesk: the renderer could not start: " << error << '\n';
        return 1;
    }

    EngineOptions eo;
    eo.screenWidth = window.drawableWidth();
    eo.screenHeight = window.drawableHeight();
    Engine engine(eo);
    StdoutPrinter printer(start);
    ScopedLogSink sink([&](LogLevel level, std::string_view text) { printer.Event(LogLevelName(level), text); });
    engine.events().Subscribe([&](std::string_view kind, std::string_view text) { printer.Event(kind, text); });

    SimPhoneOptions phone;
    phone.grantOnRequest = o.grant;
    InstallSimPhone(engine, phone);
    InstallSimBrowsing(engine);
    DesktopServices services = InstallDesktopServices(engine, layouter, window.sdl());
    // After the desktop's services: the simulated location service and compass follow the AR camera.
    if (o.world.empty()) PlaceAtDeploymentFix(*world);
    InstallSimAR(engine, std::move(*world));
    FitCameraImageToWindow(engine, window.drawableWidth(), window.drawableHeight());
    // This window draws the scene, so it draws the camera's picture behind it too.
    ARCameraBackground::enabledOnThisPlatform() = true;
    DesktopScriptState scriptState;
    scriptState.gallery = services.gallery;
    g_script = &scriptState;
    HttpClient& http = InstallHttp(engine);
    RegisterAppScenes(engine.scenes());
    RegisterRenderCheckScene(engine.scenes());
    Log::Info("Desktop window " + std::to_string(window.drawableWidth()) + "x" + std::to_string(window.drawableHeight()) +
              " on " + window.rendererName());

    DesktopInput input(engine);
    ARCameraKeys cameraKeys;
    const bool hasScript = !o.script.empty();
    ScriptRunner runner(engine, std::move(script), printer, [&printer] { return printer.seconds(); });
    SDL_StartTextInput();

    engine.scenes().LoadNow(kStartSceneName);
    const double period = 1.0 / o.fps;
    int exitCode = 0;
    bool running = true, scriptDone = !hasScript, lastFrame = false;
    auto lastStep = Clock::now();
    bool first = true;
    // Benchmark: frames after the script (or the start) measured without the frame cap.
    int benchLeft = o.benchFrames;
    std::vector<double> benchFrame, benchApp, benchDraw, benchPresent;

    while (running) {
        const auto frameStart = Clock::now();
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            cameraKeys.Handle(ev);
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
        if (o.seconds >= 0 && printer.seconds() >= o.seconds) running = false;

        window.BeginFrame();
        if (engine.screenSize() != Vec2(static_cast<float>(window.drawableWidth()), static_cast<float>(window.drawableHeight()))) {
            engine.setScreenSize(window.drawableWidth(), window.drawableHeight());
            RelayoutAfterResize(engine);
            FitCameraImageToWindow(engine, window.drawableWidth(), window.drawableHeight());
        }
        const auto now = Clock::now();
        const double step = first ? 0 : std::chrono::duration<double>(now - lastStep).count();
        lastStep = now;
        first = false;
        const double frameTime = std::min(step, 0.25);  // a stall (a dragged window) is not a leap in time
        MoveARCamera(engine, cameraKeys.Take(frameTime, engine.eventSystem().focusedInput() != nullptr));
        engine.Step(frameTime);
        const auto appEnd = Clock::now();

        renderer.setPointerInside(!hasScript && input.pointerInside());  // a script is no person at the mouse
        renderer.Render(engine, window.drawableWidth(), window.drawableHeight(), printer.seconds(),
                        services.vibrator ? services.vibrator->Strength() : 0);
        const bool measuring = scriptDone && benchLeft > 0;
        if (measuring) glFinish();  // the software renderer's work is done when this returns
        const auto drawEnd = Clock::now();
        window.Present();
        const auto presentEnd = Clock::now();

        for (const std::string& path : scriptState.screenshots) {
            auto frame = window.ReadFrame();
            std::string why;
            if (frame && WritePng(path, *frame, why)) {
                printer.Event("screenshot", path);
            } else {
                Log::Error("Screenshot failed: " + (frame ? why : std::string("no frame")));
                exitCode = 2;
            }
        }
        scriptState.screenshots.clear();

        if (measuring) {
            benchApp.push_back(Ms(appEnd - frameStart));
            benchDraw.push_back(Ms(drawEnd - appEnd));
            benchPresent.push_back(Ms(presentEnd - drawEnd));
            benchFrame.push_back(Ms(presentEnd - frameStart));
            if (--benchLeft == 0) {
                Scene* scene = engine.activeScene();
                char line[320];
                std::snprintf(line, sizeof line,
                              "scene=%s size=%dx%d frames=%d median_frame_ms=%.3f median_app_ms=%.3f "
                              "median_draw_ms=%.3f median_present_ms=%.3f",
                              scene ? scene->name().c_str() : "-", window.drawableWidth(), window.drawableHeight(),
                              o.benchFrames, Median(benchFrame), Median(benchApp), Median(benchDraw),
                              Median(benchPresent));
                printer.Event("bench", line);
                running = false;
            }
            continue;  // no frame cap while measuring
        }
        if (lastFrame) break;

        // Wait for the next frame; network transfers progress meanwhile.
        const auto due = frameStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(period));
        while (true) {
            auto left = due - Clock::now();
            if (left <= Clock::duration::zero()) break;
            if (http.InFlight() > 0) http.Wait(std::chrono::duration_cast<std::chrono::microseconds>(left));
            else std::this_thread::sleep_for(std::min<Clock::duration>(left, std::chrono::milliseconds(4)));
        }
    }
    std::cout.flush();
    g_script = nullptr;
    engine.scenes().Unload();
    return exitCode;
}
