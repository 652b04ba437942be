/*
 * Draws a frame in layers: the scene, the UI over it, and the vibration flash on top. Both layers
 * share batch_ and textures_, so their order in Render is the order on screen. Init has to succeed
 * before the first Render.
 */
#include "platform/desktop/desktop_renderer.h"

#include "platform/engine.h"
#include "platform/ui_factory.h"

namespace vesk {

DesktopRenderer::DesktopRenderer(const FontSet& fonts, const TextLayouter& layouter)
    : text_(fonts, batch_), ui_(batch_, textures_, text_, layouter), scene_(batch_, textures_) {}

bool DesktopRenderer::Init(std::string* error) {
    if (!batch_.Init(error) || !scene_.Init(error)) return false;
    text_.Init();
    return true;
}

void DesktopRenderer::Render(Engine& engine, int width, int height, double seconds, float pulse) {
    batch_.Begin(width, height);
    scene_.Draw(engine, width, height, ui::colors::kBackground);
    batch_.Begin(width, height);
    ui_.Draw(engine, seconds);
    if (pulse > 0) {
        // The vibrator: a short flash of the window's border.
        const float w = static_cast<float>(width), h = static_cast<float>(height);
        const float thickness = 0.012f * std::min(w, h) + 2;
        // A clip left by the UI would cut the border. On a 400x800 frame the border is 0.012 * 400
        // + 2 = 6.8 pixels thick, with pulse as its opacity.
        batch_.SetClip(std::nullopt);
        batch_.Rect({0, 0, w, h}, Vec4(ui::colors::kAccent.r, ui::colors::kAccent.g, ui::colors::kAccent.b, pulse),
                    {0, thickness, 1});
    }
    batch_.End();
    textures_.EndFrame();
    scene_.EndFrame();
}

}  // namespace vesk
