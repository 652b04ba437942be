#pragma once
// Text measurement through the platform's ITextMeasurer (the desktop app
// measures with its real font); without one, fixed metrics: every character
// is 0.5 em wide, a line is 1.2 em high, words wrap at the width. Both
// measure what the label shows (platform/ui/rich_text.h), not its markup.
#include <string>

#include "platform/engine/math.h"

namespace vesk {

enum class TextAlignment;

// Where a label's text is laid out: its box in layout units, whether it
// wraps at the box's width, and how its lines sit in the box.
struct TextBox {
    Vec2 size{0, 0};
    bool wrap = true;
    TextAlignment alignment;
};

// Measures text as the renderer will draw it (rich-text tags take no room).
class ITextMeasurer {
public:
    virtual ~ITextMeasurer() = default;
    struct Size {
        float width = 0;
        float height = 0;
    };
    // Wraps at `wrapWidth` layout units (<= 0: no wrapping); `bold` is the
    // label's own style (rich-text runs may add bold inside).
    virtual Size Measure(const std::string& text, float fontSize, float wrapWidth, bool richText, bool bold) const = 0;
    // The link target of the run drawn at `point` (layout units from the
    // box's top-left corner, y down), or "" where no link is drawn.
    virtual std::string LinkAt(const std::string& text, float fontSize, bool richText, bool bold, const TextBox& box,
                               Vec2 point) const = 0;
};

class FixedTextMeasurer : public ITextMeasurer {
public:
    Size Measure(const std::string& text, float fontSize, float wrapWidth, bool richText, bool bold) const override;
    std::string LinkAt(const std::string& text, float fontSize, bool richText, bool bold, const TextBox& box,
                       Vec2 point) const override;
};

class Engine;

// Through the engine's ITextMeasurer, or fixed metrics.
ITextMeasurer::Size MeasureText(Engine& engine, const std::string& text, float fontSize, float wrapWidth, bool richText,
                                bool bold = false);
std::string LinkAtPoint(Engine& engine, const std::string& text, float fontSize, bool richText, bool bold,
                        const TextBox& box, Vec2 point);

// How far a line of `lineWidth` sits from the box's left edge, and the text
// block of `blockHeight` from its top, for an alignment (a right-to-left
// line of a start-aligned label sits at the right edge).
float AlignedLineLeft(TextAlignment alignment, float boxWidth, float lineWidth, bool rightToLeft = false);
float AlignedBlockTop(TextAlignment alignment, float boxHeight, float blockHeight);

}  // namespace vesk
