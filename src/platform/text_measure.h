#pragma once
// Text measurement through the platform's ITextMeasurer (the desktop app
// measures with its real font); without one, fixed metrics: every character
// is 0.5 em wide, a line is 1.2 em high, words wrap at the width. Both
// measure what the label shows (platform/rich_text.h), not its markup.
#include <string>

#include "platform/services.h"

namespace vesk {

class FixedTextMeasurer : public ITextMeasurer {
public:
    Size Measure(const std::string& text, float fontSize, float wrapWidth, bool richText,
                 bool bold) const override;
};

ITextMeasurer::Size MeasureText(const std::string& text, float fontSize, float wrapWidth, bool richText,
                                bool bold = false);

}  // namespace vesk
