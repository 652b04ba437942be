#pragma once
// One frame of the window: the 3D scene under its cameras, then the UI on
// top, then the window border's vibration pulse.
#include <memory>
#include <string>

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

    // `seconds`: real time since start; `pulse`: 0..1 strength of the border flash.
    void Render(Engine& engine, int width, int height, double seconds, float pulse);

    void setPointerInside(bool inside) { ui_.setPointerInside(inside); }
    // See SceneRenderer::setPassthrough.
    void setPassthrough(bool on) { scene_.setPassthrough(on); }
    int drawCalls() const { return batch_.drawCalls() + scene_.drawCalls(); }

private:
    // A software renderer (llvmpipe) compiles a program's machine code the
    // first time it draws with each new combination of state (a texture's
    // format, its filtering and mipmaps, the clip) and builds mipmaps with a
    // program of its own: one tiny draw of every kind the UI makes, before the
    // first frame, so no frame stalls on it when a scene first shows a picture.
    void WarmUp(int width, int height);

    QuadBatch batch_;
    TextureCache textures_;
    TextRenderer text_;
    UIRenderer ui_;
    SceneRenderer scene_;
};

}  // namespace vesk
