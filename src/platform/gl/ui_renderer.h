#pragma once
// Draws the active scene's UI model in scene order (later on top): images,
// raw images, rich-text labels, and the parts of controls the model has no
// element for (a slider's fill and knob, an input field's focus ring and
// caret, an open drop-down's list, a scroll view's position bar). Scroll
// views clip their content; canvas groups and fades set the opacity.
// Images and raw images are pictures or, without one, rectangles in their
// colour: a picture replaces the colour (the colour's alpha still applies),
// so the colour is the placeholder shown until a picture arrives.
#include "platform/gl/quad_batch.h"
#include "platform/gl/text_renderer.h"
#include "platform/gl/texture_cache.h"

namespace vesk {

class Engine;
class Selectable;

class UIRenderer {
public:
    UIRenderer(QuadBatch& batch, TextureCache& textures, TextRenderer& text, const TextLayouter& layouter)
        : batch_(batch), textures_(textures), text_(text), layouter_(layouter) {}

    // `seconds`: real time, for the caret's blink.
    void Draw(Engine& engine, double seconds);

    int drawnElements() const { return drawn_; }
    // Hover highlights only while a real pointer is over the window (not in scripts).
    void setPointerInside(bool inside) { pointerInside_ = inside; }

private:
    struct Frame;
    void DrawObject(Frame& f, class SceneObject& o);
    void DrawDropdownList(Frame& f, const class Dropdown& d);
    Vec4 ControlTint(Frame& f, const class Graphic& g, Vec4 color) const;

    QuadBatch& batch_;
    TextureCache& textures_;
    TextRenderer& text_;
    const TextLayouter& layouter_;
    int drawn_ = 0;
    bool pointerInside_ = false;
};

}  // namespace vesk
