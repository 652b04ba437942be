#pragma once
// What changed on the screen between two frames of 2D drawing. Each frame is
// the ordered list of the quads it draws, each a key (a hash of everything
// that decides its pixels: rectangle, colour, shape, texture and its
// contents, clip) and the pixel box it can touch. Quads matched between the
// two lists in the same order draw the same pixels over the same pixels;
// every other quad, one that went or came, marks its box as damaged. Outside
// the damage every pixel is covered by the same quads in the same order, so
// it is as it was; only the damage needs drawing again.
#include <cstdint>
#include <vector>

namespace vesk {

// Pixels [x0, x1) x [y0, y1), origin bottom-left.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    long long area() const { return empty() ? 0 : static_cast<long long>(x1 - x0) * (y1 - y0); }
    bool operator==(const PixelBox&) const = default;
};

PixelBox Union(const PixelBox& a, const PixelBox& b);
PixelBox Intersection(const PixelBox& a, const PixelBox& b);

struct DrawnQuad {
    std::uint64_t key = 0;
    PixelBox box;
};

// The boxes to draw again for `now` over a screen that shows `before`, each
// within `screen`, few and not overlapping much (near boxes are merged, many
// become their bounding box); none when the frames draw the same.
std::vector<PixelBox> FrameDamage(const std::vector<DrawnQuad>& before, const std::vector<DrawnQuad>& now,
                                  const PixelBox& screen);

// A 64-bit hash fed word by word (the quads' keys, the 3D scene's).
class FrameHash {
public:
    void Add(std::uint64_t word) {
        h_ ^= word + 0x9e3779b97f4a7c15ULL + (h_ << 6) + (h_ >> 2);
        h_ *= 0xff51afd7ed558ccdULL;
        h_ ^= h_ >> 32;
    }
    void Add(float v);
    void Add(int v) { Add(static_cast<std::uint64_t>(static_cast<std::int64_t>(v))); }
    void Add(unsigned v) { Add(static_cast<std::uint64_t>(v)); }
    void Add(bool v) { Add(static_cast<std::uint64_t>(v ? 1 : 2)); }
    void AddFloats(const float* v, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) Add(v[i]);
    }
    std::uint64_t value() const { return h_; }

private:
    std::uint64_t h_ = 0x84222325cbf29ce4ULL;
};

}  // namespace vesk
