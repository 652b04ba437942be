/*
 * Turns a finished text layout into textured quads in the batch, in pixels with y growing upwards.
 * Draw places the block and its lines through BlockTop and LineLeft, asks one of two atlases for
 * each glyph's bitmap, and records the quads. The atlases draw glyphs into memory only; the hooks
 * that Init sets on the batch copy changed rows to the GL textures just before a draw that uses
 * them. Init therefore has to run before the first Draw.
 */
#include "platform/gl/text_renderer.h"

#include <cmath>

namespace vesk {
namespace {
// These four tests sort an alignment by side. One that is neither left nor right is centred
// across, one that is neither top nor bottom is centred in height.
bool IsLeft(TextAlignment a) {
    return a == TextAlignment::TopLeft || a == TextAlignment::Left || a == TextAlignment::BottomLeft;
}
bool IsRight(TextAlignment a) {
    return a == TextAlignment::TopRight || a == TextAlignment::Right || a == TextAlignment::BottomRight;
}
bool IsTop(TextAlignment a) {
    return a == TextAlignment::TopLeft || a == TextAlignment::Top || a == TextAlignment::TopRight;
}
bool IsBottom(TextAlignment a) {
    return a == TextAlignment::BottomLeft || a == TextAlignment::Bottom || a == TextAlignment::BottomRight;
}
}  // namespace

// Makes no texture: both names stay 0 until Init.
TextRenderer::TextRenderer(const FontSet& fonts, QuadBatch& batch)
    : fonts_(fonts), batch_(batch), atlas_(fonts), colorAtlas_(fonts, 1024, 4) {}

// Needs the GL context current if Init has run; names still 0 are skipped.
TextRenderer::~TextRenderer() {
    if (texture_) glDeleteTextures(1, &texture_);
    if (colorTexture_) glDeleteTextures(1, &colorTexture_);
}

// Needs a current GL context. Storage is allocated without pixels; Upload fills it later. The
// hooks capture this, so the renderer must outlive every draw of the batch.
void TextRenderer::Init() {
    for (GlyphAtlas* atlas : {&atlas_, &colorAtlas_}) {
        GLuint& tex = atlas == &atlas_ ? texture_ : colorTexture_;
        const bool rgba = atlas->channels() == 4;
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexImage2D(GL_TEXTURE_2D, 0, rgba ? GL_RGBA8 : GL_R8, atlas->size(), atlas->size(), 0,
                     rgba ? GL_RGBA : GL_RED, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    const float inv = 1.0f / static_cast<float>(atlas_.size());
    // Solid quads sample the white texel of the coverage atlas. The half texel added aims at its
    // centre, where linear filtering takes nothing from its neighbours.
    batch_.SetSolidTexture(texture_, {atlas_.whiteU() * inv + 0.5f * inv, atlas_.whiteV() * inv + 0.5f * inv});
    batch_.beforeDraw = [this](GLuint tex) {
        if (tex == texture_) Upload(atlas_, texture_);
        if (tex == colorTexture_) Upload(colorAtlas_, colorTexture_);
    };
    auto full = [this] {
        // Quads already recorded hold texture coordinates into the present atlas content, so the
        // run is ended before the callback and before glyphs are placed anew.
        batch_.Flush();
        if (onAtlasFull) onAtlasFull();
    };
    atlas_.onFull = full;
    colorAtlas_.onFull = full;
}

void TextRenderer::Upload(GlyphAtlas& atlas, GLuint texture) {
    if (!atlas.dirty()) return;
    glBindTexture(GL_TEXTURE_2D, texture);
    // GL expects rows aligned to 4 bytes by default; one-byte pixels need not fill such rows.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Full-width rows from dirtyTop up to, but without, dirtyBottom: 100 and 130 send 30 rows,
    // read from 100 * rowBytes on.
    const int top = atlas.dirtyTop(), rows = atlas.dirtyBottom() - top;
    const auto rowBytes = static_cast<std::size_t>(atlas.size()) * static_cast<std::size_t>(atlas.channels());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, top, atlas.size(), rows, atlas.channels() == 4 ? GL_RGBA : GL_RED,
                    GL_UNSIGNED_BYTE, atlas.pixels().data() + static_cast<std::size_t>(top) * rowBytes);
    atlas.MarkClean();
}

// Returns the block's upper edge. Text taller than the rectangle runs out below when top-aligned,
// above when bottom-aligned, and on both sides when centred. Centred example: y 10, height 40 and
// h 20 give 40, leaving 10 pixels above and below.
float TextRenderer::BlockTop(const TextLayout& layout, const vesk::Rect& rect, TextAlignment a, float scale) {
    const float h = layout.height * scale;
    if (IsTop(a)) return rect.yMax();
    if (IsBottom(a)) return rect.y + h;
    return rect.y + (rect.height + h) * 0.5f;
}

float TextRenderer::LineLeft(const LaidLine& line, const vesk::Rect& rect, TextAlignment a, float scale) {
    const float w = line.width * scale;
    // Only left alignments follow the reading direction; right and centred ones treat both
    // directions alike.
    if (IsLeft(a)) return line.rtl ? rect.xMax() - w : rect.x;  // a start alignment
    if (IsRight(a)) return rect.xMax() - w;
    return rect.x + (rect.width - w) * 0.5f;
}

void TextRenderer::Draw(const TextLayout& layout, const vesk::Rect& rect, TextAlignment alignment, float scale,
                        const Vec4& color, float alpha, const Vec4& linkColor) {
    if (layout.lines.empty() || alpha <= 0 || scale <= 0) return;
    const float top = BlockTop(layout, rect, alignment, scale);
    const float inv = 1.0f / static_cast<float>(atlas_.size());
    const auto clip = batch_.clip();
    auto runColor = [&](int run) {
        const TextStyle& s = layout.styles[static_cast<std::size_t>(run)];
        Vec4 c = !s.hasColor ? color : s.color == kMarkupLinkColor ? linkColor : s.color;
        c.a *= alpha;
        return c;
    };
    for (const LaidLine& line : layout.lines) {
        // Rounded once for the whole line, so its glyphs share one pixel row: top 100, line.top
        // 20, baseline 15 and scale 1.5 give 47.5, drawn at 48.
        const float baseline = std::round(top - (line.top + line.baseline) * scale);
        const float lineTop = top - line.top * scale, lineBottom = lineTop - line.height * scale;
        // Skips lines wholly above or below the clip. Under a turn the line's upright box says
        // nothing about where it lands, so no line is skipped then.
        if (clip && batch_.turn().identity() && (lineBottom > clip->yMax() || lineTop < clip->y)) continue;
        const float left = LineLeft(line, rect, alignment, scale);
        for (std::size_t i = line.glyphBegin; i < line.glyphEnd; ++i) {
            const LaidGlyph& g = layout.glyphs[i];
            const float penX = left + g.x * scale;
            // The pixel size in 64ths, a whole number to look glyphs up by: size 14 at scale 1.5
            // is 21 pixels, so 1344.
            const int size64 = static_cast<int>(std::lround(g.size * scale * 64));
            // Splits the pen into a whole pixel and a step within it. Floor keeps the fraction
            // positive left of zero as well: -0.25 becomes -1 and 0.75. Sizes without subpixel
            // bitmaps go to the nearest whole pixel instead.
            float whole = std::floor(penX);
            int sub = static_cast<int>((penX - whole) * GlyphAtlas::kSubpixelSteps);
            if (!GlyphAtlas::UsesSubpixel(size64)) {
                whole = std::round(penX);
                sub = 0;
            }
            const bool colour = fonts_.faceAt(g.face).color();
            GlyphAtlas& atlas = colour ? colorAtlas_ : atlas_;
            // May find the atlas full and so run the onFull hook in the middle of a line.
            const AtlasGlyph& a = atlas.Get(g.face, g.glyph, size64, sub);
            // Nothing to draw, as for a space. Later glyphs don't shift, since their positions
            // come from the layout.
            if (a.width == 0) continue;
            const float x0 = whole + static_cast<float>(a.left);
            // The bitmap's upper edge; the rectangle starts a.height below it.
            const float y1 = baseline + std::round(g.dy * scale) + static_cast<float>(a.top);
            vesk::Rect r{x0, y1 - static_cast<float>(a.height), static_cast<float>(a.width),
                         static_cast<float>(a.height)};
            const float ainv = colour ? 1.0f / static_cast<float>(colorAtlas_.size()) : inv;
            Vec2 uv0{static_cast<float>(a.x) * ainv, static_cast<float>(a.y) * ainv};
            Vec2 uv1{static_cast<float>(a.x + a.width) * ainv, static_cast<float>(a.y + a.height) * ainv};
            // Colour glyphs keep their own colours and take only the alpha of the run.
            if (colour)
                batch_.Picture(r, colorTexture_, uv0, uv1, {1, 1, 1, runColor(g.run).a});
            else
                batch_.Glyph(r, texture_, uv0, uv1, runColor(g.run));
        }
        for (std::size_t d = line.decorationBegin; d < line.decorationEnd; ++d) {
            const LaidDecoration& bar = layout.decorations[d];
            // At least one pixel, or a bar of 0.4 pixels would round to nothing.
            const float thickness = std::max(1.0f, std::round(bar.thickness * scale));
            const float y = std::round(top - (line.top + bar.y) * scale - thickness * 0.5f);
            batch_.Rect({left + bar.x0 * scale, y, (bar.x1 - bar.x0) * scale, thickness}, runColor(bar.run));
        }
    }
}

}  // namespace vesk
