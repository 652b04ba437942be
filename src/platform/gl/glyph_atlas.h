#pragma once
// Rasterised glyphs packed into one picture (shelf packing): coverage in one
// channel for text, or premultiplied RGBA for the glyphs of a colour font
// (emoji; bitmap strikes are scaled to the size drawn). Glyphs are rendered
// by FreeType at the pixel size they are drawn at, with four horizontal
// sub-pixel positions for small sizes. A white block at the origin lets plain
// rectangles share the atlas texture with text. When the atlas is full it
// calls `onFull` (the renderer draws what it has queued) and starts over.
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "platform/gl/font.h"

namespace vesk {

struct AtlasGlyph {
    int x = 0, y = 0, width = 0, height = 0;  // in the atlas, pixels
    int left = 0, top = 0;                    // bitmap offset from the pen position (top: up)
};

class GlyphAtlas {
public:
    static constexpr int kSubpixelSteps = 4;

    // channels: 1 (coverage) or 4 (premultiplied RGBA, for colour faces).
    GlyphAtlas(const FontSet& fonts, int size = 2048, int channels = 1);

    // size64: pixel size in 1/64 px; subpixel: 0..kSubpixelSteps-1.
    const AtlasGlyph& Get(int face, std::uint32_t glyph, int size64, int subpixel);
    // Sizes above this use a single sub-pixel position.
    static bool UsesSubpixel(int size64) { return size64 < 48 * 64; }

    int size() const { return size_; }
    int channels() const { return channels_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    // Rows changed since the last MarkClean: [dirtyTop, dirtyBottom).
    bool dirty() const { return dirtyBottom_ > dirtyTop_; }
    int dirtyTop() const { return dirtyTop_; }
    int dirtyBottom() const { return dirtyBottom_; }
    void MarkClean() {
        dirtyTop_ = size_;
        dirtyBottom_ = 0;
    }
    // Centre of the white block, in pixels.
    float whiteU() const { return 1.0f; }
    float whiteV() const { return 1.0f; }

    std::function<void()> onFull;
    int resets() const { return resets_; }

private:
    struct Key {
        int face;
        std::uint32_t glyph;
        int size64;
        int subpixel;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return (static_cast<std::size_t>(k.glyph) * 1000003u) ^ (static_cast<std::size_t>(k.size64) << 3) ^
                   (static_cast<std::size_t>(k.face) << 28) ^ static_cast<std::size_t>(k.subpixel);
        }
    };
    void Clear();
    bool Place(int w, int h, int& x, int& y);
    // Copies a rendered bitmap (gray or BGRA) into the atlas at (x, y), scaled by `scale` to w x h.
    void Store(const void* bitmap, int x, int y, int w, int h, float scale);
    void MarkDirty(int y0, int y1);

    const FontSet& fonts_;
    int size_;
    int channels_;
    std::vector<std::uint8_t> pixels_;
    std::unordered_map<Key, AtlasGlyph, KeyHash> glyphs_;
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
    int dirtyTop_ = 0, dirtyBottom_ = 0;
    int resets_ = 0;
};

}  // namespace vesk
