/*
 * Measures label text with fixed metrics and finds the link under a point, for use when the engine
 * has no ITextMeasurer of its own. MeasureText and LinkAtPoint are the entry points: they ask the
 * engine's services for a measurer and otherwise use a shared FixedTextMeasurer. Its Measure and
 * LinkAt each run the same greedy word wrap, one for the size and the other to place words, so a
 * change to the wrap rules in one must be made in the other. The Aligned helpers turn a box and an
 * alignment into the offsets that LinkAt subtracts from the point.
 */
#include "platform/ui/text_measure.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/engine/engine.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/ui_graphics.h"

namespace vesk {
namespace {
// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx), so "é" with its two bytes
// counts as one.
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
            // The space is counted only between words on a line, so the one at a wrap takes no
            // width.
            float space = width > 0 ? charWidth : 0;
            // Without the width > 0 test, a word wider than wrapWidth would leave an empty line
            // before it; instead it stays whole and overflows.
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
    // The loop counts one line even for empty text, so that case is answered here; a lone "\n"
    // still gives two lines.
    if (plain.empty()) return {0, 0};
    return {maxWidth, static_cast<float>(lines) * lineHeight};
}

std::string FixedTextMeasurer::LinkAt(const std::string& text, float fontSize, bool richText, bool /*bold*/,
                                      const TextBox& box, Vec2 point) const {
    // The same greedy wrap as Measure, keeping each character's run.
    const std::vector<StyledRun> runs = ParseRichText(text, TextStyle{}, richText);
    struct Ch {
        char first;  // the character's first byte
        int run;
    };
    std::vector<Ch> chars;
    // One entry per character, so index differences are character counts, as CodePoints gives in
    // Measure. The first byte is enough to recognise ' ' and '\n'.
    for (std::size_t r = 0; r < runs.size(); ++r)
        for (char c : runs[r].text)
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) chars.push_back({c, static_cast<int>(r)});
    const float charWidth = 0.5f * fontSize;
    const float lineHeight = 1.2f * fontSize;
    const float wrapWidth = box.wrap ? box.size.x : 0;
    struct Word {
        int line;
        float x;
        std::size_t begin, end;  // into chars
    };
    std::vector<Word> words;
    std::vector<float> lineWidths{0};
    // The <= lets text that ends in '\n' have its last, empty line, as in Measure.
    for (std::size_t pos = 0; pos <= chars.size();) {
        // One paragraph: chars[pos, nl).
        std::size_t nl = pos;
        while (nl < chars.size() && chars[nl].first != '\n') ++nl;
        float width = 0;
        for (std::size_t w = pos; w < nl;) {
            std::size_t end = w;
            while (end < nl && chars[end].first != ' ') ++end;
            const float word = static_cast<float>(end - w) * charWidth;
            const float space = width > 0 ? charWidth : 0;
            if (wrapWidth > 0 && width > 0 && width + space + word > wrapWidth) {
                lineWidths.push_back(0);
                width = 0;
            } else {
                width += space;
            }
            // The word's x is taken before its own width is added, and its line is the last one
            // opened so far.
            words.push_back({static_cast<int>(lineWidths.size() - 1), width, w, end});
            width += word;
            lineWidths.back() = width;
            w = end + 1;
        }
        if (nl >= chars.size()) break;
        lineWidths.push_back(0);
        pos = nl + 1;
    }
    if (chars.empty()) return "";
    const float y =
        point.y - AlignedBlockTop(box.alignment, box.size.y, static_cast<float>(lineWidths.size()) * lineHeight);
    if (y < 0) return "";
    const auto line = static_cast<std::size_t>(y / lineHeight);
    if (line >= lineWidths.size()) return "";
    const float x = point.x - AlignedLineLeft(box.alignment, box.size.x, lineWidths[line]);
    for (const Word& w : words) {
        // A point in the space between two words is past the end of the first and left of the
        // second, so it finds no link.
        if (static_cast<std::size_t>(w.line) != line || x < w.x) continue;
        const auto k = static_cast<std::size_t>((x - w.x) / charWidth);
        if (k < w.end - w.begin) return runs[static_cast<std::size_t>(chars[w.begin + k].run)].style.link;
    }
    return "";
}

float AlignedLineLeft(TextAlignment a, float boxWidth, float lineWidth, bool rightToLeft) {
    switch (a) {
        case TextAlignment::TopLeft:
        case TextAlignment::Left:
        case TextAlignment::BottomLeft:
            return rightToLeft ? boxWidth - lineWidth : 0;
        case TextAlignment::TopRight:
        case TextAlignment::Right:
        case TextAlignment::BottomRight:
            return boxWidth - lineWidth;
        default:
            return (boxWidth - lineWidth) * 0.5f;
    }
}

// Negative for middle and bottom alignment when the block is taller than the box: the text then
// starts above the box.
float AlignedBlockTop(TextAlignment a, float boxHeight, float blockHeight) {
    switch (a) {
        case TextAlignment::TopLeft:
        case TextAlignment::Top:
        case TextAlignment::TopRight:
            return 0;
        case TextAlignment::BottomLeft:
        case TextAlignment::Bottom:
        case TextAlignment::BottomRight:
            return boxHeight - blockHeight;
        default:
            return (boxHeight - blockHeight) * 0.5f;
    }
}

std::string LinkAtPoint(Engine& engine, const std::string& text, float fontSize, bool richText, bool bold,
                        const TextBox& box, Vec2 point) {
    static const FixedTextMeasurer fallback;
    const ITextMeasurer* m = engine.services().Get<ITextMeasurer>();
    return (m ? *m : static_cast<const ITextMeasurer&>(fallback)).LinkAt(text, fontSize, richText, bold, box, point);
}

ITextMeasurer::Size MeasureText(Engine& engine, const std::string& text, float fontSize, float wrapWidth, bool richText,
                                bool bold) {
    static const FixedTextMeasurer fallback;  // stateless
    const ITextMeasurer* m = engine.services().Get<ITextMeasurer>();
    return (m ? *m : static_cast<const ITextMeasurer&>(fallback)).Measure(text, fontSize, wrapWidth, richText, bold);
}

}  // namespace vesk
