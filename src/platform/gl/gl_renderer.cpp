#include "platform/gl/gl_renderer.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/gl/frame_damage.h"
#include "platform/ui/ui_system.h"

namespace vesk {

GlRenderer::GlRenderer(const FontSet& fonts, const TextLayouter& layouter)
    : text_(fonts, batch_), ui_(batch_, textures_, text_, layouter), scene_(batch_, textures_) {}

Status GlRenderer::Init(int width, int height) {
    if (Status batch = batch_.Init(); !batch) return batch;
    if (Status scene = scene_.Init(); !scene) return scene;
    text_.Init();
    text_.onAtlasFull = [this] { DrawBeforeAtlasReset(); };
    batch_.textureGeneration = [this](GLuint texture) -> std::uint64_t {
        // The glyph atlases only add glyphs until they start over.
        if (texture == text_.atlasTexture()) return 1 + 2 * static_cast<std::uint64_t>(text_.atlasResets());
        if (texture == text_.colorAtlasTexture()) return 2 + 2 * static_cast<std::uint64_t>(text_.colorAtlasResets());
        return textures_.Generation(texture);
    };
    batch_.textureOpaque = [this](GLuint texture) { return textures_.Opaque(texture); };
    WarmUp(width, height);
    return {};
}

void GlRenderer::WarmUp(int width, int height) {
    // Pictures as the texture cache uploads them, with mipmaps and then (a
    // video's later frames) without, at each mix of sides that are and are
    // not powers of two (the software renderer's code differs for them).
    std::vector<std::shared_ptr<Texture>> pictures;
    std::vector<GLuint> ids;
    // Sides above a tile's 64 pixels too: building the mipmaps of a larger
    // picture draws whole tiles, another way again.
    for (const auto& [w, h] :
         {std::pair{4, 4}, {3, 3}, {4, 3}, {3, 4}, {256, 256}, {208, 156}, {256, 156}, {208, 256}}) {
        Image pixels{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h * 4), 255)};
        auto still = std::make_shared<Texture>(Texture{pixels, {}, 1});
        auto moving = std::make_shared<Texture>(Texture{pixels, {}, 1});
        ids.push_back(textures_.Get(still));
        for (int upload = 0; upload < 3; ++upload) {
            ++moving->revision;
            ids.push_back(textures_.Get(moving));
        }
        pictures.push_back(std::move(still));
        pictures.push_back(std::move(moving));
    }
    // Nearly transparent squares in the corner, a pixel and a few of the
    // renderer's 64-pixel tiles (whole tiles are drawn another way), clipped
    // and not; the first frame clears the window.
    const Vec4 faint{1, 1, 1, 0.004f};
    batch_.Begin(std::max(width, 1), std::max(height, 1));
    for (const Rect square : {Rect{0, 0, 1, 1}, Rect{0, 0, 150, 150}}) {
        for (bool clipped : {false, true}) {
            batch_.SetClip(clipped ? std::optional<Rect>(Rect{0, 0, square.width, square.height}) : std::nullopt);
            batch_.Rect(square, faint, {});
            batch_.Rect(square, faint, {8, 0, 1});
            batch_.Glyph(square, text_.atlasTexture(), {0, 0}, {1, 1}, faint);
            batch_.Picture(square, text_.colorAtlasTexture(), {0, 0}, {1, 1}, faint, {});
            for (GLuint id : ids) batch_.Picture(square, id, {0, 0}, {1, 1}, faint, {});
        }
    }
    batch_.End();
    batch_.DrawAll();
    glFinish();
    pictures.clear();
    textures_.EndFrame();
}

void GlRenderer::DrawBeforeAtlasReset() {
    if (!drawnEarly_) scene_.Draw(std::nullopt);
    drawnEarly_ = true;
    const std::size_t end = batch_.mark();
    batch_.Draw(drawnRuns_, end);
    drawnRuns_ = end;
}

void GlRenderer::DrawFrame(const std::optional<PixelBox>& box, int width, int height) {
    const std::optional<QuadBatch::Cover> cover =
        batch_.LastCover(box ? *box : PixelBox{0, 0, width, height}, uiFirstQuad_);
    if (!cover) {
        scene_.Draw(box);
        batch_.DrawAll(box);
        return;
    }
    // Nothing drawn before it shows: the software renderer's time is the pixels it shades.
    std::size_t first = cover->quad;
    if (cover->plain) {
        glClearColor(cover->colour.r, cover->colour.g, cover->colour.b, cover->colour.a);
        glClear(GL_COLOR_BUFFER_BIT);
        ++first;
    }
    batch_.DrawFrom(first, box);
}

bool GlRenderer::Render(Engine& engine, int width, int height, double seconds, float pulse) {
    const ControlStyle& style = UiSystem::Of(engine).style;
    drawnEarly_ = false;
    drawnRuns_ = 0;
    batch_.Begin(width, height);
    std::uint64_t sceneKey = scene_.Prepare(engine, width, height, style.background);
    uiFirstQuad_ = batch_.quads().size();
    batch_.SetClip(std::nullopt);
    batch_.SetTurn({});
    ui_.Draw(engine, seconds);
    if (pulse > 0) {
        // The vibrator: a short flash of the window's border.
        const float w = static_cast<float>(width), h = static_cast<float>(height);
        const float thickness = 0.012f * std::min(w, h) + 2;
        batch_.SetClip(std::nullopt);
        batch_.Rect({0, 0, w, h}, Vec4(style.accent.r, style.accent.g, style.accent.b, pulse), {0, thickness, 1});
    }
    batch_.End();

    const PixelBox screen{0, 0, width, height};
    // Under an opaque quad over the whole frame the 3D scene does not show:
    // however it changed, the frame looks the same.
    if (batch_.LastCover(screen, uiFirstQuad_)) sceneKey = 0;
    const bool whole = drawnEarly_ || !keepsLastFrame_ || !hasLast_ || sceneKey != lastSceneKey_ ||
                       width != lastWidth_ || height != lastHeight_;
    if (drawnEarly_) {
        batch_.Draw(drawnRuns_, batch_.mark());
        damage_.assign(1, screen);
    } else if (whole) {
        glViewport(0, 0, width, height);
        DrawFrame(std::nullopt, width, height);
        damage_.assign(1, screen);
    } else {
        glViewport(0, 0, width, height);
        damage_ = FrameDamage(lastQuads_, batch_.quads(), screen);
        for (const PixelBox& box : damage_) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
            DrawFrame(box, width, height);
        }
        glDisable(GL_SCISSOR_TEST);
    }
    // A frame drawn in two parts (the atlas started over between them) cannot
    // be drawn again in parts: its quads' keys name atlas contents that are gone.
    hasLast_ = keepsLastFrame_ && !drawnEarly_;
    lastSceneKey_ = sceneKey;
    lastWidth_ = width;
    lastHeight_ = height;
    lastQuads_ = batch_.quads();
    textures_.EndFrame();
    scene_.EndFrame();
    return !damage_.empty();
}

}  // namespace vesk
