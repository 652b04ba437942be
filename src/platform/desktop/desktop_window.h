#pragma once
// The app's window: SDL2 with an OpenGL 3.3 core context. Each frame is drawn
// into an offscreen framebuffer of the window's drawable size, then copied
// to the window; the last finished frame can be read back (screenshots).
#include <optional>
#include <string>

#include "platform/engine/image.h"
#include "platform/engine/result.h"
#include "platform/gl/gl.h"

struct SDL_Window;

namespace vesk {

struct WindowOptions {
    int width = 540;  // logical pixels
    int height = 960;
    std::string title = "Vesk";
    bool vsync = true;
};

class DesktopWindow {
public:
    DesktopWindow() = default;
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    Status Open(const WindowOptions& options);

    // Binds the offscreen frame (resized to the drawable size when it changed).
    void BeginFrame();
    // Copies the frame to the window and swaps.
    void Present();
    // The last presented frame, first row on top.
    std::optional<Image> ReadFrame() const;

    int drawableWidth() const { return drawableW_; }
    int drawableHeight() const { return drawableH_; }
    // Drawable pixels per window coordinate (2 on a HiDPI screen).
    float pixelRatioX() const;
    float pixelRatioY() const;
    SDL_Window* sdl() const { return window_; }
    std::string rendererName() const;

private:
    void UpdateSize();
    void ResizeTarget();
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    GLuint fbo_ = 0, color_ = 0, depth_ = 0;
    int drawableW_ = 0, drawableH_ = 0, targetW_ = 0, targetH_ = 0;
};

}  // namespace vesk
