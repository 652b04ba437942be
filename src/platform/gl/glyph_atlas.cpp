#include "platform/gl/glyph_atlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>

namespace vesk {
namespace {
constexpr int kPadding = 1;
constexpr int kWhite = 3;  // the white block is kWhite x kWhite at the origin
constexpr int kMaxGlyphPixels = 512;  // a larger glyph is drawn as nothing
}  // namespace

GlyphAtlas::GlyphAtlas(const FontSet& fonts, int size)
    : fonts_(fonts), size_(size), pixels_(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0) {
    Clear();
}

void GlyphAtlas::Clear() {
    std::fill(pixels_.begin(), pixels_.end(), 0);
    for (int y = 0; y < kWhite; ++y)
        for (int x = 0; x < kWhite; ++x) pixels_[static_cast<std::size_t>(y * size_ + x)] = 255;
    glyphs_.clear();
    shelfX_ = kWhite + kPadding;
    shelfY_ = 0;
    shelfHeight_ = kWhite + kPadding;
    dirtyTop_ = 0;
    dirtyBottom_ = size_;
}

void GlyphAtlas::MarkDirty(int y0, int y1) {
    dirtyTop_ = std::min(dirtyTop_, y0);
    dirtyBottom_ = std::max(dirtyBottom_, y1);
}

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

const AtlasGlyph& GlyphAtlas::Get(int face, std::uint32_t glyph, int size64, int subpixel) {
    if (!UsesSubpixel(size64)) subpixel = 0;
    Key key{face, glyph, size64, subpixel};
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;

    AtlasGlyph g;
    FT_Face ft = fonts_.faceAt(face).ft();
    FT_Vector delta{subpixel * 64 / kSubpixelSteps, 0};
    bool ok = FT_Set_Char_Size(ft, 0, std::clamp(size64, 64, 1024 * 64), 72, 72) == 0;
    FT_Set_Transform(ft, nullptr, &delta);
    ok = ok && FT_Load_Glyph(ft, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0;
    FT_Set_Transform(ft, nullptr, nullptr);
    if (ok) {
        const FT_Bitmap& bm = ft->glyph->bitmap;
        const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
        if (w > 0 && h > 0 && w <= kMaxGlyphPixels && h <= kMaxGlyphPixels && bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
            int x = 0, y = 0;
            if (!Place(w, h, x, y)) {
                if (onFull) onFull();
                Clear();
                ++resets_;
                if (!Place(w, h, x, y)) return glyphs_[key] = g;
            }
            for (int row = 0; row < h; ++row) {
                const unsigned char* src = bm.buffer + (bm.pitch >= 0 ? row * bm.pitch : (h - 1 - row) * -bm.pitch);
                std::memcpy(&pixels_[static_cast<std::size_t>((y + row) * size_ + x)], src, static_cast<std::size_t>(w));
            }
            MarkDirty(y, y + h);
            g = {x, y, w, h, ft->glyph->bitmap_left, ft->glyph->bitmap_top};
        }
    }
    return glyphs_[key] = g;
}

}  // namespace vesk
