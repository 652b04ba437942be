#pragma once
// Lays a label's text out in lines with the real font: rich-text runs split
// into items of one face (the family's, or a fallback font for characters it
// lacks), one script and one direction (bidirectional levels from FriBidi),
// each shaped by HarfBuzz; lines are drawn in visual order, so Arabic and
// Hebrew read right to left inside a line; greedy word wrap at the label's width (a word longer than the
// width is broken between characters), explicit line breaks kept. Units are
// layout units (the canvas units the label's fontSize is given in); the
// renderer scales them to pixels, and the measurer answers from the same
// layout, so a label's preferred height is the height that is drawn.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gl/font.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/text_measure.h"

namespace vesk {

struct LaidGlyph {
    std::uint32_t glyph = 0;
    int face = 0;    // FontSet::faceAt index
    float x = 0;     // pen position from the line's left edge
    float dy = 0;    // shaping offset, up
    float size = 0;  // font size of its run
    int run = 0;     // index into TextLayout::styles
};

struct LaidDecoration {  // an underline or strike-through bar
    float x0 = 0, x1 = 0;
    float y = 0;  // centre, below the line's baseline (positive down)
    float thickness = 0;
    int run = 0;
};

struct LaidLine {
    float width = 0;  // without trailing blanks
    float top = 0;    // from the top of the text block, down
    float height = 0;
    float baseline = 0;  // from the top of the line, down
    std::size_t glyphBegin = 0, glyphEnd = 0;
    std::size_t decorationBegin = 0, decorationEnd = 0;
    bool rtl = false;  // its paragraph reads right to left: a left (start) alignment sets it at the right edge
};

struct TextLayout {
    std::vector<LaidGlyph> glyphs;
    std::vector<LaidDecoration> decorations;
    std::vector<LaidLine> lines;
    std::vector<TextStyle> styles;  // per run
    float width = 0;                // widest line
    float height = 0;               // sum of line heights (0 for an empty text)
};
using TextLayoutPtr = std::shared_ptr<const TextLayout>;

struct TextLayoutKey {
    std::string text;
    float fontSize = 0;
    float wrapWidth = 0;
    bool richText = true;
    bool bold = false;
    bool operator==(const TextLayoutKey&) const = default;
};

class TextLayouter {
public:
    explicit TextLayouter(const FontSet& fonts, std::size_t cacheCapacity = 4096);

    // wrapWidth <= 0: no wrapping. Results are cached (the text's content is the key).
    TextLayoutPtr Layout(const std::string& text, float fontSize, float wrapWidth, bool richText, bool bold) const;
    const FontSet& fonts() const { return fonts_; }

private:
    TextLayoutPtr Build(const TextLayoutKey& key) const;
    struct KeyHash {
        std::size_t operator()(const TextLayoutKey& k) const;
    };
    const FontSet& fonts_;
    std::size_t capacity_;
    mutable unsigned generation_ = 0;  // the fonts' generation the cached layouts were made in
    // Least recently used at the back.
    mutable std::list<std::pair<TextLayoutKey, TextLayoutPtr>> order_;
    mutable std::unordered_map<TextLayoutKey, decltype(order_)::iterator, KeyHash> cache_;
};

// The text measurer of the desktop app: the layouter's width and height,
// from the same layout that is drawn.
class FontTextMeasurer : public ITextMeasurer {
public:
    explicit FontTextMeasurer(const TextLayouter& layouter) : layouter_(layouter) {}
    Size Measure(const std::string& text, float fontSize, float wrapWidth, bool richText, bool bold) const override;
    // From the link runs' underlines of the line at the point.
    std::string LinkAt(const std::string& text, float fontSize, bool richText, bool bold, const TextBox& box,
                       Vec2 point) const override;

private:
    const TextLayouter& layouter_;
};

}  // namespace vesk
