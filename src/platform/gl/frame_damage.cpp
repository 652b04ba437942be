#include "platform/gl/frame_damage.h"

#include <algorithm>
#include <cstring>

namespace vesk {
namespace {

// How far ahead a changed quad is looked for in the other frame before both
// count as changed: a few inserted or removed quads (a caret, a new line of
// text) resynchronise; a wholesale change (a scroll) damages what it touches.
constexpr std::size_t kLookAhead = 48;
// Boxes closer than this are drawn as one.
constexpr int kMergeGap = 16;
// More boxes than this are drawn as their bounding box.
constexpr std::size_t kMaxBoxes = 6;

bool Near(const PixelBox& a, const PixelBox& b) {
    return a.x0 <= b.x1 + kMergeGap && b.x0 <= a.x1 + kMergeGap && a.y0 <= b.y1 + kMergeGap && b.y0 <= a.y1 + kMergeGap;
}

// Merges boxes that meet or nearly meet until none do.
std::vector<PixelBox> Merge(std::vector<PixelBox> boxes) {
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < boxes.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < boxes.size(); ++j)
                if (Near(boxes[i], boxes[j])) {
                    boxes[i] = Union(boxes[i], boxes[j]);
                    boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
    }
    return boxes;
}

}  // namespace

PixelBox Union(const PixelBox& a, const PixelBox& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

PixelBox Intersection(const PixelBox& a, const PixelBox& b) {
    PixelBox r{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
    return r.empty() ? PixelBox{} : r;
}

void FrameHash::Add(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    Add(static_cast<std::uint64_t>(bits | 0x100000000ULL));
}

std::vector<PixelBox> FrameDamage(const std::vector<DrawnQuad>& before, const std::vector<DrawnQuad>& now,
                                  const PixelBox& screen) {
    // Walk both lists; equal keys match, in order. Where they differ, the
    // nearer of the two quads found again a little further on in the other
    // list resynchronises the walk, and everything skipped on the way is damage.
    std::vector<PixelBox> damage;
    auto mark = [&](const DrawnQuad& q) {
        PixelBox b = Intersection(q.box, screen);
        if (b.empty()) return;
        // Boxes inside the last one (a line of glyphs) cost nothing to keep.
        if (!damage.empty() && Intersection(damage.back(), b) == b) return;
        damage.push_back(b);
    };
    std::size_t i = 0, j = 0;
    while (i < before.size() && j < now.size()) {
        if (before[i].key == now[j].key) {
            ++i, ++j;
            continue;
        }
        std::size_t inNow = 0, inBefore = 0;  // distance to the match; 0: none within reach
        for (std::size_t k = 1; k <= kLookAhead && j + k < now.size(); ++k)
            if (now[j + k].key == before[i].key) {
                inNow = k;
                break;
            }
        for (std::size_t k = 1; k <= kLookAhead && i + k < before.size(); ++k)
            if (before[i + k].key == now[j].key) {
                inBefore = k;
                break;
            }
        if (inNow && (!inBefore || inNow <= inBefore)) {
            for (std::size_t k = 0; k < inNow; ++k) mark(now[j + k]);  // quads that came
            j += inNow;
        } else if (inBefore) {
            for (std::size_t k = 0; k < inBefore; ++k) mark(before[i + k]);  // quads that went
            i += inBefore;
        } else {
            mark(before[i++]);
            mark(now[j++]);
        }
    }
    for (; i < before.size(); ++i) mark(before[i]);
    for (; j < now.size(); ++j) mark(now[j]);
    if (damage.empty()) return damage;

    // Merge first what lies close in drawing order (a text's glyphs), then
    // across; many boxes left become one.
    std::vector<PixelBox> runs;
    for (const PixelBox& b : damage) {
        if (!runs.empty() && Near(runs.back(), b))
            runs.back() = Union(runs.back(), b);
        else
            runs.push_back(b);
        if (runs.size() > 64) {  // no quadratic merge over a thousand boxes
            PixelBox all;
            for (const PixelBox& r : runs) all = Union(all, r);
            runs.assign(1, all);
        }
    }
    runs = Merge(std::move(runs));
    if (runs.size() > kMaxBoxes) {
        PixelBox all;
        for (const PixelBox& r : runs) all = Union(all, r);
        runs.assign(1, all);
    }
    return runs;
}

}  // namespace vesk
