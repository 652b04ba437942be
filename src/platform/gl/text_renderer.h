#pragma once
// Draws laid-out text into the quad batch: glyphs from the atlas at the
// pixel size they are shown at (colour glyphs from an RGBA atlas of their own), underline and strike-through bars, and
// the alignment of the text block inside its rectangle.
#include <functional>

#include "platform/gl/glyph_atlas.h"
#include "platform/gl/quad_batch.h"
#include "platform/gl/text_layout.h"
#include "platform/ui/ui_graphics.h"

namespace vesk {

class TextRenderer {
public:
    TextRenderer(const FontSet& fonts, QuadBatch& batch);
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // Creates the atlas texture and hooks it into the batch.
    void Init();

    // `rect` in pixels; `scale` pixels per layout unit. `color` is the label's
    // colour (runs with a colour of their own keep it, runs in the markup's
    // link blue take `linkColor`); `alpha` multiplies all.
    void Draw(const TextLayout& layout, const vesk::Rect& rect, TextAlignment alignment, float scale, const Vec4& color,
              float alpha, const Vec4& linkColor);

    // Where the text block starts (top-left, pixels) and each line's left edge.
    static float BlockTop(const TextLayout& layout, const vesk::Rect& rect, TextAlignment alignment, float scale);
    static float LineLeft(const LaidLine& line, const vesk::Rect& rect, TextAlignment alignment, float scale);

    GlyphAtlas& atlas() { return atlas_; }
    GLuint atlasTexture() const { return texture_; }
    GLuint colorAtlasTexture() const { return colorTexture_; }
    // How often each atlas started over (its pixels are new since).
    int atlasResets() const { return atlas_.resets(); }
    int colorAtlasResets() const { return colorAtlas_.resets(); }
    // Called when an atlas is full, after the batch's run is ended and before
    // the atlas starts over: what was recorded so far must be drawn now.
    std::function<void()> onAtlasFull;

private:
    void Upload(GlyphAtlas& atlas, GLuint texture);
    const FontSet& fonts_;
    QuadBatch& batch_;
    GlyphAtlas atlas_;
    GlyphAtlas colorAtlas_;  // glyphs of colour fonts (emoji), drawn untinted
    GLuint texture_ = 0;
    GLuint colorTexture_ = 0;
};

}  // namespace vesk
