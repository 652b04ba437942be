#pragma once
// Text measurement through the platform's ITextMeasurer (the desktop app
// measures with its real font); without one, fixed metrics: every character
// is 0.5 em wide, a line is 1.2 em high, words wrap at the width. Both
// measure what the label shows (platform/ui/rich_text.h), not its markup.
#include <string>

namespace vesk {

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
};

class FixedTextMeasurer : public ITextMeasurer {
public:
    Size Measure(const std::string& text, float fontSize, float wrapWidth, bool richText, bool bold) const override;
};

class Engine;

// Through the engine's ITextMeasurer, or fixed metrics.
ITextMeasurer::Size MeasureText(Engine& engine, const std::string& text, float fontSize, float wrapWidth, bool richText,
                                bool bold = false);

}  // namespace vesk
