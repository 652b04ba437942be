/*
 * Opens the SDL window with an OpenGL 3.3 core context and keeps an offscreen framebuffer as the
 * real drawing target. A frame runs from BeginFrame, which fits the target to the window and binds
 * it, through the caller's drawing to Present, which copies the colour to the window and swaps.
 * ReadFrame reads the same target, so it does not depend on what a swap leaves in the back buffer.
 * Open must succeed before the others are called.
 */
#include "platform/desktop/desktop_window.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

namespace vesk {

// The OpenGL objects are deleted while their context still exists, and the context goes before its
// window. The tests let an Open that stopped halfway be cleaned up too.
DesktopWindow::~DesktopWindow() {
    if (context_) {
        if (fbo_) glDeleteFramebuffers(1, &fbo_);
        if (color_) glDeleteRenderbuffers(1, &color_);
        if (depth_) glDeleteRenderbuffers(1, &depth_);
        SDL_GL_DeleteContext(context_);
    }
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

Status DesktopWindow::Open(const WindowOptions& o) {
    // SDL otherwise asks X11 window managers to bypass the compositor, which can switch desktop
    // effects off while the window is open.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return Fail(std::string("cannot start the video system: ") + SDL_GetError());
    // These attributes count only for what is created afterwards, so they must come before
    // SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The window itself needs no depth buffer: depth and stencil belong to the offscreen target,
    // and the window only receives colour.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) return Fail(std::string("cannot open a window: ") + SDL_GetError());
    SDL_SetWindowMinimumSize(window_, 180, 320);
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) return Fail(std::string("cannot create an OpenGL 3.3 context: ") + SDL_GetError());
    SDL_GL_MakeCurrent(window_, context_);
    SDL_GL_SetSwapInterval(o.vsync ? 1 : 0);
    glGenFramebuffers(1, &fbo_);
    glGenRenderbuffers(1, &color_);
    glGenRenderbuffers(1, &depth_);
    // ResizeTarget copies the drawable size, so the size has to be read first.
    UpdateSize();
    ResizeTarget();
    return {};
}

std::string DesktopWindow::rendererName() const {
    const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const auto* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return std::string(r ? r : "?") + ", OpenGL " + (v ? v : "?");
}

void DesktopWindow::UpdateSize() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    // At least 1 pixel each way, so the target and the ratios never work with a size of zero.
    drawableW_ = w > 0 ? w : 1;
    drawableH_ = h > 0 ? h : 1;
}

// Drawable pixels per window unit, 2 for an 800 pixel drawable in a window 400 wide. DesktopInput
// scales mouse positions by it.
float DesktopWindow::pixelRatioX() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return w > 0 ? static_cast<float>(drawableW_) / static_cast<float>(w) : 1;
}

float DesktopWindow::pixelRatioY() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return h > 0 ? static_cast<float>(drawableH_) / static_cast<float>(h) : 1;
}

// New storage under the same renderbuffer names drops the old contents, so the frame has to be
// drawn again after a resize. Depth and stencil share one buffer, attached as a pair.
void DesktopWindow::ResizeTarget() {
    targetW_ = drawableW_;
    targetH_ = drawableH_;
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, targetW_, targetH_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, targetW_, targetH_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
}

void DesktopWindow::BeginFrame() {
    UpdateSize();
    // Storage is allocated anew only when the size has changed, not on each frame.
    if (drawableW_ != targetW_ || drawableH_ != targetH_) ResizeTarget();
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, targetW_, targetH_);
}

void DesktopWindow::Present() {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, targetW_, targetH_, 0, 0, drawableW_, drawableH_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    SDL_GL_SwapWindow(window_);
    // The blit left the window's framebuffer bound for drawing; this puts the offscreen target
    // back for whatever is drawn next.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
}

std::optional<Image> DesktopWindow::ReadFrame() const {
    if (targetW_ <= 0 || targetH_ <= 0) return std::nullopt;
    Image img;
    img.width = targetW_;
    img.height = targetH_;
    const std::size_t row = static_cast<std::size_t>(targetW_) * 4;
    std::vector<std::uint8_t> flipped(row * static_cast<std::size_t>(targetH_));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    // Packs rows without padding, matching the stride of `row` bytes used for the copy.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, targetW_, targetH_, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    img.rgba.resize(flipped.size());
    // OpenGL's first row is the bottom one, while the image starts at the top: with a height of 3,
    // image row 0 takes row 2.
    for (int y = 0; y < targetH_; ++y)
        std::copy_n(&flipped[static_cast<std::size_t>(targetH_ - 1 - y) * row], row,
                    &img.rgba[static_cast<std::size_t>(y) * row]);
    for (std::size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;  // the window is opaque
    return img;
}

}  // namespace vesk
