#pragma once
// One frame of the window: the 3D scene under its cameras, then the UI on
// top, then the window border's vibration pulse. Over a target that keeps
// the last frame (the desktop's offscreen framebuffer), a frame that would
// look as the last one does is not drawn at all, and one whose 3D scene is
// as it was draws again only the boxes its 2D drawing changed (see
// frame_damage.h); a changed 3D scene, a new size or a target that does not
// keep its pixels draws the whole frame.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/result.h"
#include "platform/gl/font.h"
#include "platform/gl/quad_batch.h"
#include "platform/gl/scene_renderer.h"
#include "platform/gl/text_layout.h"
#include "platform/gl/text_renderer.h"
#include "platform/gl/texture_cache.h"
#include "platform/gl/ui_renderer.h"

namespace vesk {

class Engine;

class GlRenderer {
public:
    // `fonts` and `layouter` must outlive the renderer. Needs a current GL context.
    GlRenderer(const FontSet& fonts, const TextLayouter& layouter);
    // Compiles the shaders and makes the window's first draws of each kind
    // (see WarmUp); `width` x `height` is the window's drawable size.
    Status Init(int width, int height);

    // `seconds`: real time since start; `pulse`: 0..1 strength of the border
    // flash. Returns false when nothing was drawn: the target still shows
    // this frame (the last one drawn), and there is nothing new to present.
    bool Render(Engine& engine, int width, int height, double seconds, float pulse);

    // Whether the target still holds the last frame drawn when the next
    // begins (the default: no, every frame is drawn whole).
    void setKeepsLastFrame(bool keeps) { keepsLastFrame_ = keeps; }
    // The next frame is drawn whole (the target's pixels were lost).
    void Invalidate() { hasLast_ = false; }
    // The boxes the last frame drew (the whole target for a full frame; none when it was not drawn).
    const std::vector<PixelBox>& lastDamage() const { return damage_; }

    void setPointerInside(bool inside) { ui_.setPointerInside(inside); }
    // See SceneRenderer::setPassthrough.
    void setPassthrough(bool on) { scene_.setPassthrough(on); }
    int drawCalls() const { return batch_.drawCalls() + scene_.drawCalls(); }

private:
    // A software renderer (llvmpipe) compiles a program's machine code the
    // first time it draws with each new combination of state (a texture's
    // format, its filtering and mipmaps, the clip): one tiny draw of every
    // kind the UI makes, before the first frame, so no frame stalls on it
    // when a scene first shows a picture.
    void WarmUp(int width, int height);
    // The glyph atlas is full and starts over: what was recorded so far is drawn now.
    void DrawBeforeAtlasReset();
    // Draws the prepared frame, whole or inside `box` (the scissor is set to
    // it): from the last opaque quad that covers it on, as a clear when it is
    // a plain rectangle; without one, the 3D scene and then every quad.
    void DrawFrame(const std::optional<PixelBox>& box, int width, int height);

    QuadBatch batch_;
    TextureCache textures_;
    TextRenderer text_;
    UIRenderer ui_;
    SceneRenderer scene_;

    bool keepsLastFrame_ = false;
    bool hasLast_ = false;  // lastQuads_ and lastSceneKey_ are what the target shows
    std::uint64_t lastSceneKey_ = 0;
    int lastWidth_ = 0, lastHeight_ = 0;
    std::vector<DrawnQuad> lastQuads_;
    std::vector<PixelBox> damage_;
    bool drawnEarly_ = false;      // this frame's start is drawn already (the atlas started over)
    std::size_t drawnRuns_ = 0;    // the quad batch's runs drawn so far
    std::size_t uiFirstQuad_ = 0;  // the quad batch's first quad of the UI (after the 3D scene's)
};

}  // namespace vesk
