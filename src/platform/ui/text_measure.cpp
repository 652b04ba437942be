#include "platform/ui/text_measure.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/engine/engine.h"
#include "platform/ui/rich_text.h"

namespace vesk {
namespace {
std::size_t CodePoints(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}
}  // namespace

ITextMeasurer::Size FixedTextMeasurer::Measure(const std::string& text, float fontSize, float wrapWidth, bool richText,
                                               bool /*bold: fixed metrics*/) const {
    const std::string plain = DisplayedText(text, richText);
    const float charWidth = 0.5f * fontSize;
    const float lineHeight = 1.2f * fontSize;
    float maxWidth = 0;
    int lines = 0;
    std::string_view rest(plain);
    while (true) {
        std::size_t nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        // Greedy word wrap of one paragraph.
        float width = 0;
        int paragraphLines = 1;
        std::size_t pos = 0;
        while (pos < line.size()) {
            std::size_t end = line.find(' ', pos);
            if (end == std::string_view::npos) end = line.size();
            float word = static_cast<float>(CodePoints(line.substr(pos, end - pos))) * charWidth;
            float space = width > 0 ? charWidth : 0;
            if (wrapWidth > 0 && width > 0 && width + space + word > wrapWidth) {
                maxWidth = std::max(maxWidth, width);
                ++paragraphLines;
                width = word;
            } else {
                width += space + word;
            }
            pos = end + 1;
        }
        maxWidth = std::max(maxWidth, width);
        lines += paragraphLines;
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
    }
    if (plain.empty()) return {0, 0};
    return {maxWidth, static_cast<float>(lines) * lineHeight};
}

ITextMeasurer::Size MeasureText(Engine& engine, const std::string& text, float fontSize, float wrapWidth, bool richText,
                                bool bold) {
    static const FixedTextMeasurer fallback;  // stateless
    const ITextMeasurer* m = engine.services().Get<ITextMeasurer>();
    return (m ? *m : static_cast<const ITextMeasurer&>(fallback)).Measure(text, fontSize, wrapWidth, richText, bold);
}

}  // namespace vesk
