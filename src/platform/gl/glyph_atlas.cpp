/*
 * Fills the atlas one glyph at a time, on demand. Get looks a glyph up by face, size and sub-pixel
 * step; on a miss FreeType renders it, Place finds room on the current shelf, Store copies the
 * pixels in and MarkDirty widens the range of rows still to be uploaded. When Place finds no room,
 * Get calls onFull and then Clear, so atlas positions handed out earlier stop being valid.
 */
#include "platform/gl/glyph_atlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vesk {
namespace {
constexpr int kPadding = 1;
constexpr int kWhite = 3;             // the white block is kWhite x kWhite at the origin
constexpr int kMaxGlyphPixels = 512;  // a larger glyph is drawn as nothing
}  // namespace

// A channel count other than 4 becomes 1. pixels_ is sized from channels_, so channels_ must stay
// declared before it in the class.
GlyphAtlas::GlyphAtlas(const FontSet& fonts, int size, int channels)
    : fonts_(fonts),
      size_(size),
      channels_(channels == 4 ? 4 : 1),
      pixels_(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * static_cast<std::size_t>(channels_),
              0) {
    Clear();
}

void GlyphAtlas::Clear() {
    std::fill(pixels_.begin(), pixels_.end(), 0);
    for (int y = 0; y < kWhite; ++y)
        for (int x = 0; x < kWhite * channels_; ++x)
            pixels_[static_cast<std::size_t>((y * size_) * channels_ + x)] = 255;
    glyphs_.clear();
    shelfX_ = kWhite + kPadding;
    shelfY_ = 0;
    shelfHeight_ = kWhite + kPadding;
    dirtyTop_ = 0;
    dirtyBottom_ = size_;
}

// One range serves several glyphs: rows 10 to 20 and then 300 to 330 give 10 to 330. MarkClean
// leaves the range inverted, so the first call after it sets both ends.
void GlyphAtlas::MarkDirty(int y0, int y1) {
    dirtyTop_ = std::min(dirtyTop_, y0);
    dirtyBottom_ = std::max(dirtyBottom_, y1);
}

// In a 2048 atlas with shelfX_ at 2040, a glyph 10 wide would end at 2051 with its padding, so a
// new shelf opens at x = 0. Shelves already left are not tried again.
bool GlyphAtlas::Place(int w, int h, int& x, int& y) {
    if (shelfX_ + w + kPadding > size_) {
        shelfY_ += shelfHeight_;
        shelfX_ = 0;
        shelfHeight_ = 0;
    }
    if (shelfY_ + h + kPadding > size_) return false;
    x = shelfX_;
    y = shelfY_;
    shelfX_ += w + kPadding;
    shelfHeight_ = std::max(shelfHeight_, h + kPadding);
    return true;
}

void GlyphAtlas::Store(const void* bitmap, int x, int y, int w, int h, float scale) {
    const auto& bm = *static_cast<const FT_Bitmap*>(bitmap);
    const int sw = static_cast<int>(bm.width), sh = static_cast<int>(bm.rows);
    const bool bgra = bm.pixel_mode == FT_PIXEL_MODE_BGRA;
    // One source pixel as premultiplied RGBA (a gray bitmap is white coverage).
    auto source = [&](int sx, int sy, float* rgba) {
        const unsigned char* row = bm.buffer + (bm.pitch >= 0 ? sy * bm.pitch : (sh - 1 - sy) * -bm.pitch);
        if (bgra) {
            const unsigned char* p = row + sx * 4;
            rgba[0] = p[2], rgba[1] = p[1], rgba[2] = p[0], rgba[3] = p[3];
        } else {
            rgba[0] = rgba[1] = rgba[2] = rgba[3] = row[sx];
        }
    };
    for (int dy = 0; dy < h; ++dy)
        for (int dx = 0; dx < w; ++dx) {
            float sum[4] = {0, 0, 0, 0};
            int n = 0;
            // The source pixels under this target pixel (a box filter when scaling down).
            const int sx0 = static_cast<int>(static_cast<float>(dx) / scale),
                      sy0 = static_cast<int>(static_cast<float>(dy) / scale);
            // At scale 0.5 target column 3 averages source columns 6 and 7; at scale 2 it takes
            // column 1 alone, as the outer max keeps the span at least one pixel wide.
            const int sx1 = std::max(sx0 + 1, std::min(sw, static_cast<int>(static_cast<float>(dx + 1) / scale)));
            const int sy1 = std::max(sy0 + 1, std::min(sh, static_cast<int>(static_cast<float>(dy + 1) / scale)));
            for (int sy = sy0; sy < sy1 && sy < sh; ++sy)
                for (int sx = sx0; sx < sx1 && sx < sw; ++sx) {
                    float p[4];
                    source(sx, sy, p);
                    for (int c = 0; c < 4; ++c) sum[c] += p[c];
                    ++n;
                }
            std::uint8_t* out = &pixels_[(static_cast<std::size_t>(y + dy) * static_cast<std::size_t>(size_) +
                                          static_cast<std::size_t>(x + dx)) *
                                         static_cast<std::size_t>(channels_)];
            if (n == 0) continue;
            if (channels_ == 1)
                out[0] = static_cast<std::uint8_t>(sum[3] / static_cast<float>(n) + 0.5f);
            else
                for (int c = 0; c < 4; ++c) out[c] = static_cast<std::uint8_t>(sum[c] / static_cast<float>(n) + 0.5f);
        }
}

const AtlasGlyph& GlyphAtlas::Get(int face, std::uint32_t glyph, int size64, int subpixel) {
    const FontFace& font = fonts_.faceAt(face);
    // Large sizes and bitmap strikes drop the step before the key is made, so their four steps
    // share one entry.
    if (!UsesSubpixel(size64) || font.strikePixels() > 0) subpixel = 0;
    Key key{face, glyph, size64, subpixel};
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;

    AtlasGlyph g;
    FT_Face ft = font.ft();
    FT_Vector delta{subpixel * 64 / kSubpixelSteps, 0};
    const bool strike = font.strikePixels() > 0;  // a bitmap font: rendered at its size, then scaled
    // At 72 dpi a point is a pixel, so size64 goes in unchanged as FreeType's 26.6 size, held
    // between 1 and 1024 pixels.
    bool ok = strike || FT_Set_Char_Size(ft, 0, std::clamp(size64, 64, 1024 * 64), 72, 72) == 0;
    if (!strike) FT_Set_Transform(ft, nullptr, &delta);
    const FT_Int32 flags = FT_LOAD_RENDER | (font.color() && channels_ == 4 ? FT_LOAD_COLOR : FT_LOAD_TARGET_LIGHT);
    ok = ok && FT_Load_Glyph(ft, glyph, flags) == 0;
    // The transform stays on the face after the load, so it is taken off again for the face's next
    // user.
    if (!strike) FT_Set_Transform(ft, nullptr, nullptr);
    if (ok) {
        const FT_Bitmap& bm = ft->glyph->bitmap;
        const float scale =
            strike ? static_cast<float>(size64) / 64.0f / static_cast<float>(font.strikePixels()) : 1.0f;
        const int w = static_cast<int>(std::lround(static_cast<float>(bm.width) * scale));
        const int h = static_cast<int>(std::lround(static_cast<float>(bm.rows) * scale));
        const bool readable =
            bm.pixel_mode == FT_PIXEL_MODE_GRAY || (bm.pixel_mode == FT_PIXEL_MODE_BGRA && channels_ == 4);
        if (w > 0 && h > 0 && w <= kMaxGlyphPixels && h <= kMaxGlyphPixels && readable) {
            int x = 0, y = 0;
            if (!Place(w, h, x, y)) {
                // onFull must run before Clear, while the old glyphs are still in pixels_. It must
                // not load a glyph on this face, because bm still points into the face's glyph
                // slot.
                if (onFull) onFull();
                Clear();
                ++resets_;
                if (!Place(w, h, x, y)) return glyphs_[key] = g;
            }
            Store(&bm, x, y, w, h, scale);
            MarkDirty(y, y + h);
            g = {x,
                 y,
                 w,
                 h,
                 static_cast<int>(std::lround(static_cast<float>(ft->glyph->bitmap_left) * scale)),
                 static_cast<int>(std::lround(static_cast<float>(ft->glyph->bitmap_top) * scale))};
        }
    }
    // An empty, unreadable, oversized or failed glyph is stored with zero size, so it is not
    // rendered again until the next Clear. That Clear also ends the life of the returned
    // reference.
    return glyphs_[key] = g;
}

}  // namespace vesk
