#include "platform/gl/text_layout.h"

#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace vesk {
namespace {

// Longer texts are cut here: a label never needs more, and a hostile story
// text must not cost unbounded time every frame.
constexpr std::size_t kMaxTextBytes = 256 * 1024;
constexpr float kWrapSlack = 1e-3f;  // float noise must not wrap a line that fits exactly

// One cluster of shaped glyphs: the smallest piece a line may break around.
struct Unit {
    std::size_t glyphBegin = 0, glyphEnd = 0;  // into the shaped glyph list
    float width = 0;
    bool space = false;
    bool hardBreak = false;  // a line break character
    int run = 0;
    // Filled by line breaking.
    int line = 0;
    float x = 0;
};

struct ShapedGlyph {
    std::uint32_t glyph;
    float dx, dy, advance;
};

void ShapeSegment(const FontSet& fonts, std::string_view seg, const TextStyle& style, int run, hb_buffer_t* buf,
                  std::vector<ShapedGlyph>& glyphs, std::vector<Unit>& units) {
    if (seg.empty()) return;
    const FontFace& face = fonts.face(StyleOf(style.bold, style.italic));
    hb_buffer_clear_contents(buf);
    hb_buffer_add_utf8(buf, seg.data(), static_cast<int>(seg.size()), 0, static_cast<int>(seg.size()));
    hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
    hb_buffer_set_script(buf, HB_SCRIPT_COMMON);
    hb_buffer_set_language(buf, hb_language_get_default());
    hb_buffer_guess_segment_properties(buf);
    hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
    hb_shape(face.hb(), buf, nullptr, 0);
    unsigned count = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
    hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
    const float scale = style.size / static_cast<float>(face.unitsPerEm());
    for (unsigned g = 0; g < count; ++g) {
        const unsigned cluster = info[g].cluster;
        if (units.empty() || g == 0 || info[g - 1].cluster != cluster || units.back().run != run) {
            Unit u;
            u.glyphBegin = glyphs.size();
            u.glyphEnd = glyphs.size();
            u.space = cluster < seg.size() && seg[cluster] == ' ';
            u.run = run;
            units.push_back(u);
        }
        Unit& u = units.back();
        float adv = static_cast<float>(pos[g].x_advance) * scale;
        glyphs.push_back({info[g].codepoint, static_cast<float>(pos[g].x_offset) * scale,
                          static_cast<float>(pos[g].y_offset) * scale, adv});
        u.glyphEnd = glyphs.size();
        u.width += adv;
    }
}

std::string Clean(std::string_view text) {
    std::string out;
    out.reserve(std::min(text.size(), kMaxTextBytes));
    for (char c : text.substr(0, kMaxTextBytes)) {
        if (c == '\r') continue;
        out.push_back(c == '\t' ? ' ' : c);
    }
    return out;
}

}  // namespace

std::size_t TextLayouter::KeyHash::operator()(const TextLayoutKey& k) const {
    std::size_t h = std::hash<std::string>()(k.text);
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(std::hash<float>()(k.fontSize));
    mix(std::hash<float>()(k.wrapWidth));
    mix((k.richText ? 1u : 0u) | (k.bold ? 2u : 0u));
    return h;
}

TextLayouter::TextLayouter(const FontSet& fonts, std::size_t cacheCapacity)
    : fonts_(fonts), capacity_(std::max<std::size_t>(cacheCapacity, 1)) {}

TextLayoutPtr TextLayouter::Layout(const std::string& text, float fontSize, float wrapWidth, bool richText,
                                   bool bold) const {
    TextLayoutKey key{text, fontSize, wrapWidth > 0 ? wrapWidth : 0, richText, bold};
    if (auto it = cache_.find(key); it != cache_.end()) {
        order_.splice(order_.begin(), order_, it->second);
        return it->second->second;
    }
    TextLayoutPtr layout = Build(key);
    order_.emplace_front(key, layout);
    cache_.emplace(std::move(key), order_.begin());
    while (order_.size() > capacity_) {
        cache_.erase(order_.back().first);
        order_.pop_back();
    }
    return layout;
}

TextLayoutPtr TextLayouter::Build(const TextLayoutKey& key) const {
    auto out = std::make_shared<TextLayout>();
    if (!fonts_.loaded() || key.text.empty() || !(key.fontSize > 0)) return out;
    TextStyle base;
    base.size = key.fontSize;
    base.bold = key.bold;
    const std::string text = Clean(key.text);
    std::vector<StyledRun> runs = ParseRichText(text, base, key.richText);

    // Shape every run, line breaks as units of their own.
    std::vector<ShapedGlyph> glyphs;
    std::vector<Unit> units;
    hb_buffer_t* buf = hb_buffer_create();
    for (std::size_t r = 0; r < runs.size(); ++r) {
        out->styles.push_back(runs[r].style);
        std::string_view rest = runs[r].text;
        while (true) {
            std::size_t nl = rest.find('\n');
            ShapeSegment(fonts_, rest.substr(0, nl), runs[r].style, static_cast<int>(r), buf, glyphs, units);
            if (nl == std::string_view::npos) break;
            Unit br;
            br.glyphBegin = br.glyphEnd = glyphs.size();
            br.hardBreak = true;
            br.run = static_cast<int>(r);
            units.push_back(br);
            rest.remove_prefix(nl + 1);
        }
    }
    hb_buffer_destroy(buf);
    if (out->styles.empty()) return out;

    // Greedy line breaking: words move to the next line when they do not fit;
    // blanks stay at the end of the line they follow.
    const float wrap = key.wrapWidth;
    int line = 0;
    float x = 0;
    bool lineHasContent = false;
    auto newLine = [&] {
        ++line;
        x = 0;
        lineHasContent = false;
    };
    for (std::size_t i = 0; i < units.size();) {
        Unit& u = units[i];
        if (u.hardBreak) {
            u.line = line;
            u.x = x;
            newLine();
            ++i;
            continue;
        }
        if (u.space) {
            u.line = line;
            u.x = x;
            x += u.width;
            ++i;
            continue;
        }
        std::size_t end = i;
        float wordWidth = 0;
        while (end < units.size() && !units[end].space && !units[end].hardBreak) wordWidth += units[end++].width;
        if (wrap > 0 && lineHasContent && x + wordWidth > wrap + kWrapSlack) newLine();
        const bool breakWord = wrap > 0 && wordWidth > wrap + kWrapSlack;
        for (; i < end; ++i) {
            Unit& w = units[i];
            if (breakWord && lineHasContent && x + w.width > wrap + kWrapSlack) newLine();
            w.line = line;
            w.x = x;
            x += w.width;
            lineHasContent = true;
        }
    }
    const int lineCount = line + 1;

    // Line metrics from the sizes and faces on each line.
    out->lines.resize(static_cast<std::size_t>(lineCount));
    std::vector<float> asc(static_cast<std::size_t>(lineCount), 0), desc(asc), height(asc);
    for (const Unit& u : units) {
        const TextStyle& s = out->styles[static_cast<std::size_t>(u.run)];
        const FontFace& f = fonts_.face(StyleOf(s.bold, s.italic));
        auto l = static_cast<std::size_t>(u.line);
        asc[l] = std::max(asc[l], f.ascender() * s.size);
        desc[l] = std::max(desc[l], f.descender() * s.size);
        height[l] = std::max(height[l], f.lineHeight() * s.size);
        if (!u.space && !u.hardBreak)
            out->lines[l].width = std::max(out->lines[l].width, u.x + u.width);
    }
    const FontFace& regular = fonts_.face(FontStyle::Regular);
    float top = 0;
    for (std::size_t l = 0; l < out->lines.size(); ++l) {
        if (height[l] <= 0) {  // an empty line takes the base size
            asc[l] = regular.ascender() * key.fontSize;
            desc[l] = regular.descender() * key.fontSize;
            height[l] = regular.lineHeight() * key.fontSize;
        }
        LaidLine& L = out->lines[l];
        L.top = top;
        L.height = height[l];
        L.baseline = asc[l] + (height[l] - asc[l] - desc[l]) * 0.5f;
        top += height[l];
        out->width = std::max(out->width, L.width);
    }
    out->height = top;

    // Glyphs (blanks draw nothing) and decoration bars, line by line.
    std::size_t ui = 0;
    for (std::size_t l = 0; l < out->lines.size(); ++l) {
        LaidLine& L = out->lines[l];
        L.glyphBegin = out->glyphs.size();
        L.decorationBegin = out->decorations.size();
        std::size_t first = ui;
        while (ui < units.size() && static_cast<std::size_t>(units[ui].line) == l) ++ui;
        std::size_t last = ui;  // one past the last unit with content on this line
        while (last > first && (units[last - 1].space || units[last - 1].hardBreak)) --last;
        for (std::size_t k = first; k < last; ++k) {
            const Unit& u = units[k];
            const TextStyle& s = out->styles[static_cast<std::size_t>(u.run)];
            const int face = fonts_.faceIndex(StyleOf(s.bold, s.italic));
            float pen = u.x;
            if (!u.space)
                for (std::size_t g = u.glyphBegin; g < u.glyphEnd; ++g) {
                    out->glyphs.push_back({glyphs[g].glyph, face, pen + glyphs[g].dx, glyphs[g].dy, s.size, u.run});
                    pen += glyphs[g].advance;
                }
            // Extend or start the bars of this run.
            for (int kind = 0; kind < 2; ++kind) {
                bool on = kind == 0 ? s.underline : s.strikethrough;
                if (!on || u.hardBreak) continue;
                const FontFace& f = fonts_.faceAt(face);
                float y = kind == 0 ? L.baseline + f.underlinePosition() * s.size : L.baseline - 0.3f * s.size;
                float thickness = std::max(f.underlineThickness() * s.size, 1.0f * s.size / 36.0f);
                bool extended = false;
                for (std::size_t d = L.decorationBegin; d < out->decorations.size(); ++d) {
                    LaidDecoration& bar = out->decorations[d];
                    if (bar.run == u.run && bar.y == y && std::abs(bar.x1 - u.x) < 1e-3f) {
                        bar.x1 = u.x + u.width;
                        extended = true;
                    }
                }
                if (!extended) out->decorations.push_back({u.x, u.x + u.width, y, thickness, u.run});
            }
        }
        L.glyphEnd = out->glyphs.size();
        L.decorationEnd = out->decorations.size();
    }
    return out;
}

ITextMeasurer::Size FontTextMeasurer::Measure(const std::string& text, float fontSize, float wrapWidth,
                                              bool richText, bool bold) const {
    TextLayoutPtr layout = layouter_.Layout(text, fontSize, wrapWidth, richText, bold);
    return {layout->width, layout->height};
}

}  // namespace vesk
