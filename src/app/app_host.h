#pragma once
// The app host: the one composition root of a running app, and the life
// cycle an operating system drives. A program (vesk-headless, vesk, a phone
// port's activity) makes a host with the app's paths and deployment, installs
// its platform's services into engine().services() (they may read the paths),
// calls Start once, then Frame for every frame and the input and life-cycle
// calls as they come, and Stop at the end.
//
// Threads: a host belongs to one thread, the frame thread, which makes it and
// makes every call below (a port whose OS delivers input or life-cycle events
// on another thread hands them over to the frame thread first). Nothing in
// the app locks; work on other threads (the video player's decoding) hands
// its results back on this thread.
#include <string>

#include "app/app_launch.h"
#include "platform/engine/engine.h"
#include "platform/engine/result.h"

namespace vesk {

class HttpClient;
class WorkerPool;

class AppHost {
public:
    // The engine gets the launch's data directory, assets and deployment, an
    // HTTP client and a worker pool.
    explicit AppHost(const LaunchPaths& launch, EngineOptions options = {});
    ~AppHost();
    AppHost(const AppHost&) = delete;
    AppHost& operator=(const AppHost&) = delete;

    Engine& engine() { return engine_; }
    // The app's HTTP client (installed by the host at construction).
    HttpClient& http() { return http_; }
    // Threads for work that must not stall a frame (picture decoding).
    WorkerPool& workers() { return workers_; }

    // --- the life cycle ----------------------------------------------------
    // Frame thread, once, after the platform is installed: the app's look,
    // every scene registered, the start scene loaded.
    Status Start();
    // Frame thread, every frame: one frame of `step` seconds (the first
    // frame's step is 0); nothing happens while the app is paused.
    void Frame(double step);
    // Frame thread, between frames: a finger at a screen point (pixels, origin
    // bottom-left), down or moved, then lifted; the next frame routes it.
    void Touch(int finger, Vec2 position, bool down);
    // Frame thread, between frames: a wheel or two-finger scroll at a screen
    // point, in canvas units (upwards is +y).
    void Scroll(Vec2 position, Vec2 delta);
    // Frame thread, between frames: typed or pasted text, and the editing
    // keys, for the focused text field.
    void Text(const std::string& utf8);
    void Key(EditKey key, bool control = false);
    // Frame thread, when the OS sends the app to the background / brings it
    // back: the clock, routines, network completions and the AR world stand
    // still in between.
    void Pause();
    void Resume();
    bool paused() const { return engine_.paused(); }
    // Frame thread, before a frame: the screen (window) has this size in
    // pixels; when it changed, wrapped labels and the layouts that stack them
    // are laid out again and it returns true.
    bool Resize(int width, int height);
    // Frame thread, last (the destructor calls it too): ends the app, its
    // scene destroyed while its services still exist.
    void Stop();

private:
    Engine engine_;
    HttpClient& http_;
    WorkerPool& workers_;
    bool started_ = false;
    bool stopped_ = false;
};

}  // namespace vesk
