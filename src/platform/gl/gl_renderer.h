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
    Status Init();

    // `seconds`: real time since start; `pulse`: 0..1 strength of the border flash.
    void Render(Engine& engine, int width, int height, double seconds, float pulse);

    void setPointerInside(bool inside) { ui_.setPointerInside(inside); }
    // See SceneRenderer::setPassthrough.
    void setPassthrough(bool on) { scene_.setPassthrough(on); }
    int drawCalls() const { return batch_.drawCalls() + scene_.drawCalls(); }

private:
    QuadBatch batch_;
    TextureCache textures_;
    TextRenderer text_;
    UIRenderer ui_;
    SceneRenderer scene_;
};

}  // namespace vesk
