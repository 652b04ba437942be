#include "platform/gl/gl_renderer.h"

#include "platform/engine/engine.h"
#include "platform/ui/ui_system.h"

namespace vesk {

GlRenderer::GlRenderer(const FontSet& fonts, const TextLayouter& layouter)
    : text_(fonts, batch_), ui_(batch_, textures_, text_, layouter), scene_(batch_, textures_) {}

Status GlRenderer::Init() {
    if (Status batch = batch_.Init(); !batch) return batch;
    if (Status scene = scene_.Init(); !scene) return scene;
    text_.Init();
    return {};
}

void GlRenderer::Render(Engine& engine, int width, int height, double seconds, float pulse) {
    const ControlStyle& style = UiSystem::Of(engine).style;
    batch_.Begin(width, height);
    scene_.Draw(engine, width, height, style.background);
    batch_.Begin(width, height);
    ui_.Draw(engine, seconds);
    if (pulse > 0) {
        // The vibrator: a short flash of the window's border.
        const float w = static_cast<float>(width), h = static_cast<float>(height);
        const float thickness = 0.012f * std::min(w, h) + 2;
        batch_.SetClip(std::nullopt);
        batch_.Rect({0, 0, w, h}, Vec4(style.accent.r, style.accent.g, style.accent.b, pulse), {0, thickness, 1});
    }
    batch_.End();
    textures_.EndFrame();
    scene_.EndFrame();
}

}  // namespace vesk
