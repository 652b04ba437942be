// vesk-web: the app in a browser page. The page (index.html) has fetched the
// deployment settings the server gives it (config.json) into /config; the
// data folder is the browser's persistent storage (IndexedDB), mounted at
// /data and read back before the app starts, written back after the app's
// writes. The frame loop runs on the browser's animation frames; the page
// hidden and shown are Pause and Resume. The AR scenes run on the browser's
// WebXR where it offers immersive-ar (platform/web/web_xr.h): while a session
// runs, its own frame loop drives the app's frames, drawn into the session's
// layer over the camera's picture. Without immersive-ar the scenes take their
// "AR not supported" path, unless the page's address asks for the simulated
// world (?ar=sim), moved by touch and drags.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app_host.h"
#include "app/app_launch.h"
#include "app/app_options.h"
#include "capture/record_scene.h"
#include "indoor/ar_lab_scene.h"
#include "indoor/indoor_scene.h"
#include "outdoor/outdoor_scene.h"
#include "platform/ar/ar_framework.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/text_format.h"
#include "platform/engine/worker_pool.h"
#include "platform/geo/server_cloud_anchors.h"
#include "platform/gl/font.h"
#include "platform/gl/gl_renderer.h"
#include "platform/gl/text_layout.h"
#include "platform/net/http_client.h"
#include "platform/sim/script_runner.h"
#include "platform/sim/sim_ar_deployment_fix.h"
#include "platform/sim/sim_ar_install.h"
#include "platform/sim/sim_ar_world.h"
#include "platform/sim/sim_ar_world_file.h"
#include "platform/sim/sim_browsing.h"
#include "platform/sim/sim_phone.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_graphics.h"
#include "platform/ui/ui_rect.h"
#include "platform/web/web_fonts.h"
#include "platform/web/web_geospatial.h"
#include "platform/web/web_input.h"
#include "platform/web/web_location.h"
#include "platform/web/web_permissions.h"
#include "platform/web/web_services.h"
#include "platform/web/web_storage.h"
#include "platform/web/web_xr.h"
#include "story_list/offsite_scene_controller.h"
#include "story_service/story_reader.h"
#include "story_service/strapi_api.h"

using namespace vesk;
using Clock = std::chrono::steady_clock;

namespace {

const char* kCanvas = "#canvas";
const char* kDataDir = "/data";
// The settings the server gave the page (config.json), else the ones packaged with the build.
const char* kServedConfig = "/config/deployment.json";
const char* kPackagedConfig = "/config/packaged.json";
const char* kAssetsDir = "/assets";
// The fallback fonts' list (packaged) and the folder their fetched files go to.
const char* kFallbackFontList = "/fonts/fallback.json";
const char* kFallbackFontDir = "/fonts/files";

struct WebApp {
    FontSet fonts;
    std::unique_ptr<WebFallbackFonts> fallbackFonts;
    std::unique_ptr<TextLayouter> layouter;
    std::unique_ptr<GlRenderer> renderer;
    std::unique_ptr<AppHost> host;
    std::unique_ptr<WebInput> input;
    Clock::time_point start = Clock::now();
    Clock::time_point last{};
    bool first = true;
    bool sawHome = false;
    std::chrono::milliseconds longestJobLogged{0};
    int width = 0;
    int height = 0;
    double ratio = 1;  // drawing pixels per CSS pixel of where touches land
    bool xrSupported = false;
    bool simulatedAR = false;  // the AR scenes on the simulated world
    // The time of each frame's work (input, the app's frame, drawing), in
    // milliseconds, for the benchmark (vesk_web_frame_times); the last 1200.
    std::vector<double> frameMs;
};

WebApp* g_app = nullptr;

double Seconds() {
    return std::chrono::duration<double>(Clock::now() - g_app->start).count();
}

// The page's status line under the canvas while loading, and on a failure.
// clang-format off
EM_JS(void, vesk_web_status, (const char* text), {
    if (Module.setStatus) Module.setStatus(UTF8ToString(text));
});
// clang-format on

// A line over the canvas while an AR scene runs: this page has no AR of the
// browser's, the scene runs on the simulated world.
// clang-format off
EM_JS(void, vesk_web_ar_line, (int shown), {
    let line = document.getElementById("vesk-no-ar");
    if (!line) {
        line = document.createElement("div");
        line.id = "vesk-no-ar";
        line.textContent = "This browser has no AR here: the scene runs on a simulated world (drag to look around).";
        // below the scene's top row (its Back button), letting touches through
        line.style.cssText = "position:fixed;left:0;right:0;top:calc(env(safe-area-inset-top) + 64px);" +
                             "padding:4px 12px;" +
                             "background:rgba(0,0,0,.55);color:#fff;font:12px sans-serif;text-align:center;" +
                             "pointer-events:none;display:none";
        document.body.appendChild(line);
    }
    line.style.display = shown ? "block" : "none";
});
// clang-format on

bool IsARScene(std::string_view name) {
    return name == kARLabSceneName || name == kIndoorSceneName || name == kOutdoorSceneName || name == kRecordSceneName;
}

// The canvas's drawing buffer: its CSS size times the device pixel ratio.
void SizeCanvas(int& width, int& height, double& ratio) {
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
    ratio = emscripten_get_device_pixel_ratio();
    width = std::max(1, static_cast<int>(cssW * ratio + 0.5));
    height = std::max(1, static_cast<int>(cssH * ratio + 0.5));
    int curW = 0, curH = 0;
    emscripten_get_canvas_element_size(kCanvas, &curW, &curH);
    if (curW != width || curH != height) emscripten_set_canvas_element_size(kCanvas, width, height);
}

// The worker pool's jobs run on the frame loop (no threads in this build):
// a slice of at most a few milliseconds a frame, so a burst of decoding
// spreads over frames. A job longer than a frame is logged once per new longest.
constexpr auto kPoolSlice = std::chrono::milliseconds(6);

void RunPoolSlice(WebApp& app) {
    WorkerPool* pool = PoolOf(&app.host->engine());
    if (!pool) return;
    pool->RunQueued(kPoolSlice);
    const auto longest = std::chrono::duration_cast<std::chrono::milliseconds>(pool->longestJob());
    if (longest.count() > 16 && longest > app.longestJobLogged) {
        app.longestJobLogged = longest;
        app.host->engine().log().Info("Worker pool on the frame loop: a job took " + std::to_string(longest.count()) +
                                      " ms (a frame's slice is " + std::to_string(kPoolSlice.count()) + " ms)");
    }
}

// The page's address asks for the simulated AR world (?ar=sim).
// clang-format off
EM_JS(int, vesk_web_wants_simulated_ar, (), {
    return new URLSearchParams(location.search).get("ar") === "sim" ? 1 : 0;
});
// clang-format on

void Step(double ratio) {
    WebApp& app = *g_app;
    app.ratio = ratio;
    const double began = emscripten_get_now();
    app.input->Update(ratio);
    app.host->Resize(app.width, app.height);
    const auto now = Clock::now();
    const double step = app.first ? 0 : std::chrono::duration<double>(now - app.last).count();
    app.last = now;
    app.first = false;
    if (app.fallbackFonts) app.fallbackFonts->Poll();
    RunPoolSlice(app);
    app.host->Frame(std::min(step, 0.25));  // a page in the background comes back without a leap in time
    app.input->AfterFrame();
    app.renderer->Render(app.host->engine(), app.width, app.height, Seconds(), 0);
    SyncStorageWhenDue(Seconds());
    if (app.frameMs.size() >= 1200) app.frameMs.erase(app.frameMs.begin(), app.frameMs.begin() + 600);
    app.frameMs.push_back(emscripten_get_now() - began);
}

void Frame(void*) {
    WebApp& app = *g_app;
    if (WebXRSessionRunning()) return;  // the session's frame loop runs the app
    app.renderer->setPassthrough(false);
    // The canvas keeps its drawing buffer (preserveDrawingBuffer): a frame
    // that looks as the last one is not drawn, a changed part is drawn alone.
    app.renderer->setKeepsLastFrame(true);
    double ratio = 1;
    SizeCanvas(app.width, app.height, ratio);
    Step(ratio);
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    if (!g_app || !g_app->host) return EM_FALSE;
    if (e->hidden) {
        g_app->host->Pause();
        SyncStorageNow();  // a hidden page may be closed without another word
    } else {
        g_app->host->Resume();
    }
    return EM_FALSE;
}

void Fail(const std::string& message) {
    std::fprintf(stderr, "vesk: %s\n", message.c_str());
    vesk_web_status(("The app could not start: " + message).c_str());
}

// Runs once the data folder has been read back from the browser's storage.
void StartApp() {
    std::error_code ec;
    const char* config = std::filesystem::exists(kServedConfig, ec) ? kServedConfig : kPackagedConfig;
    auto launch = PrepareLaunch("vesk", kDataDir, config);
    if (!launch) return Fail(launch.error());
    launch->assetsDir = kAssetsDir;

    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.alpha = EM_TRUE;  // an AR runtime of the page may show its camera's picture behind the canvas
    attrs.antialias = EM_TRUE;
    attrs.preserveDrawingBuffer = EM_TRUE;  // a screenshot of the page shows the last frame
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl = emscripten_webgl_create_context(kCanvas, &attrs);
    if (gl <= 0) return Fail("this browser has no WebGL 2");
    emscripten_webgl_make_context_current(gl);

    WebApp& app = *g_app;
    if (Status loaded = app.fonts.LoadDefault(launch->assetsDir); !loaded) return Fail(loaded.error());
    app.layouter = std::make_unique<TextLayouter>(app.fonts);
    app.renderer = std::make_unique<GlRenderer>(app.fonts, *app.layouter);
    if (Status ready = app.renderer->Init(app.width, app.height); !ready)
        return Fail("the renderer could not start: " + ready.error());

    double ratio = 1;
    SizeCanvas(app.width, app.height, ratio);
    app.host = std::make_unique<AppHost>(*launch, EngineOptions{.screenWidth = app.width, .screenHeight = app.height});
    Engine& engine = app.host->engine();
    engine.log().AddSink([](LogLevel level, std::string_view text) {
        std::printf("%s\n", FormatEventLine(Seconds(), LogLevelName(level), text).c_str());
    });
    engine.events().Subscribe([](std::string_view kind, std::string_view text) {
        std::printf("%s\n", FormatEventLine(Seconds(), kind, text).c_str());
        if (kind != "scene") return;
        if (g_app->simulatedAR)
            vesk_web_ar_line(IsARScene(text) ? 1 : 0);
        else
            SetWebXRWanted(IsARScene(text));
    });
    SimPhoneOptions phone;
    InstallSimPhone(engine, phone);
    InstallSimBrowsing(engine);
    InstallWebServices(engine, *app.layouter);
    SimARWorldDesc world = DefaultSimARWorld();
    PlaceAtDeploymentFix(engine.deployment(), engine.log(), world);
    InstallSimAR(engine, std::move(world));
    InstallWebLocation(engine);
    InstallWebPermissions(engine);
    if (auto fallback = WebFallbackFonts::Load(kFallbackFontList, kFallbackFontDir, engine.log())) {
        app.fallbackFonts = std::move(*fallback);
        app.fonts.SetFallbackSource(app.fallbackFonts.get());
    } else {
        engine.log().Warning(fallback.error() + ": only the packaged fonts draw");
    }
    app.simulatedAR = !app.xrSupported && vesk_web_wants_simulated_ar();
    if (!app.simulatedAR) InstallWebXR(engine, app.xrSupported);
    InstallWebGeospatial(engine);
    // The browser has no cloud-anchor service: anchors are kept on the story
    // server, as the account the scene's story client signed in with.
    InstallServerCloudAnchors(engine, [&engine]() -> std::optional<CloudAnchorServer> {
        Scene* scene = engine.activeScene();
        StrapiAPI* api = scene ? scene->FindObjectOfType<StrapiAPI>() : nullptr;
        if (!api || !api->isLoggedIn || api->accessToken().empty()) return std::nullopt;
        return CloudAnchorServer{api->search_url, api->accessToken()};
    });
    app.input = std::make_unique<WebInput>(engine, kCanvas);
    if (Status started = app.host->Start(); !started) return Fail(started.error());
    engine.log().Info("Browser canvas " + std::to_string(app.width) + "x" + std::to_string(app.height) +
                      (app.simulatedAR ? " (the AR scenes run on the simulated world)" : ""));
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
    vesk_web_status("");
    emscripten_set_main_loop_arg(Frame, nullptr, 0, EM_FALSE);
}

// For the page's tests (veskApp.find, web/README.md): where the named element
// of the active scene is, in the canvas's CSS pixels from its top left, as
// x, y, width, height in out[0..3]; a button or toggle as a small box round
// the point a tap reaches it at (as the scripts' "press" taps it). Returns 0
// when the scene has no such element on screen.
// "NAME#N" is option N of the open list of drop-down NAME.
extern "C" EMSCRIPTEN_KEEPALIVE int vesk_web_find(const char* query, double* out) {
    if (!g_app || !g_app->host) return 0;
    Engine& engine = g_app->host->engine();
    std::string name = query;
    int option = -1;
    if (auto hash = name.rfind('#'); hash != std::string::npos) {
        auto n = ParseGeneralNumber(name.substr(hash + 1));
        if (!n || *n < 0 || *n > 1000) return 0;
        option = static_cast<int>(*n);
        name = name.substr(0, hash);
    }
    Scene* scene = engine.activeScene();
    SceneObject* o = scene ? scene->Find(name) : nullptr;
    if (!o || !o->activeInHierarchy()) return 0;
    auto* rect = o->GetComponent<RectTransform>();
    if (!rect) return 0;
    const double ratio = g_app->ratio;
    const double screenHeight = engine.screenSize().y;
    Rect r = EventSystem::VisibleScreenRect(*rect);
    if (r.empty()) return 0;
    if (option >= 0) {
        auto* dropdown = o->GetComponent<Dropdown>();
        if (!dropdown || !dropdown->expanded()) return 0;
        r = EventSystem::OptionScreenRect(*dropdown, option);
        if (r.empty()) return 0;
    } else if (auto press = PressPoint(engine, *o)) {
        r = {press->x - 2, press->y - 2, 4, 4};
    }
    out[0] = r.x / ratio;
    out[1] = (screenHeight - r.yMax()) / ratio;
    out[2] = r.width / ratio;
    out[3] = r.height / ratio;
    return 1;
}

// For the page's tests: a named object of the active scene in the world,
// its position in out[0..2] and, for a label, its text (the returned string,
// the caller frees it; empty for no label). "@camera" is the AR camera, its
// forward direction in out[3..5]. Returns null when there is no such object.
extern "C" EMSCRIPTEN_KEEPALIVE char* vesk_web_place(const char* query, double* out) {
    if (!g_app || !g_app->host || !query) return nullptr;
    Engine& engine = g_app->host->engine();
    std::string text;
    if (std::string_view(query) == "@camera") {
        IARFramework* ar = engine.services().Get<IARFramework>();
        if (!ar) return nullptr;
        const Pose pose = ar->cameraPose();
        const Vec3 f = pose.forward();
        for (int i = 0; i < 3; ++i) {
            out[i] = pose.position[i];
            out[3 + i] = f[i];
        }
    } else {
        Scene* scene = engine.activeScene();
        SceneObject* o = scene ? scene->Find(query) : nullptr;
        if (!o || !o->activeInHierarchy()) return nullptr;
        const Vec3 p = o->position();
        for (int i = 0; i < 3; ++i) {
            out[i] = p[i];
            out[3 + i] = 0;
        }
        if (auto* label = o->GetComponent<Text>()) text = label->text();
    }
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// The page shell's Retry once the network is back (web/shell.js): the story
// list open asks for its stories again; returns 0 when no scene of the app
// reloads by itself (the page is then reloaded).
extern "C" EMSCRIPTEN_KEEPALIVE int vesk_web_retry() {
    if (!g_app || !g_app->host) return 0;
    Scene* scene = g_app->host->engine().activeScene();
    SceneObject* holder = scene ? scene->Find("OffsiteSceneController") : nullptr;
    auto* list = holder ? holder->GetComponent<OffsiteSceneController>() : nullptr;
    if (!list) return 0;
    g_app->host->engine().log().Info("Retry: the story list is asked for again");
    list->RetryButtonClicked();
    return 1;
}

// For the benchmark (bench/web_first_load.mjs): the frame times measured
// since the last call, at most `max` of them into `out`; returns how many.
extern "C" EMSCRIPTEN_KEEPALIVE int vesk_web_frame_times(double* out, int max) {
    if (!g_app) return 0;
    std::vector<double>& times = g_app->frameMs;
    const int n = std::min(max, static_cast<int>(times.size()));
    std::copy(times.end() - n, times.end(), out);
    times.clear();
    return n;
}

// For the benchmark: a story list answer read as the story list reads it (at
// most 50 stories); how many were read, -1 when the answer does not read.
extern "C" EMSCRIPTEN_KEEPALIVE int vesk_web_read_story_list(const char* text, int length) {
    auto stories = ReadStoryList(std::string_view(text, static_cast<std::size_t>(length)), 50);
    return stories ? static_cast<int>(stories->size()) : -1;
}

}  // namespace

// One frame of an AR session, from the session's frame loop (web_xr.js),
// drawn into the session's layer, transparent where the camera shows.
extern "C" EMSCRIPTEN_KEEPALIVE void vesk_web_xr_frame(double) {
    WebApp& app = *g_app;
    if (!app.host) return;
    double ratio = 1;
    WebXRDrawingSize(app.width, app.height, ratio);
    app.renderer->setPassthrough(true);
    app.renderer->setKeepsLastFrame(false);  // the session's layer is new every frame
    Step(ratio);
}

// The browser's answer about immersive-ar (ProbeWebXR); then the data folder
// is read back and the app starts.
extern "C" EMSCRIPTEN_KEEPALIVE void vesk_web_xr_probed(int supported) {
    g_app->xrSupported = supported != 0;
    MountStorage(kDataDir, StartApp);
}

int main() {
    g_app = new WebApp();  // lives as long as the page
    ProbeWebXR();
    return 0;
}
