#include "platform/gl/text_layout.h"

#if VESK_HAVE_FRIBIDI
#include <fribidi.h>
#endif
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
// Units are kept in reading (logical) order; a unit's own glyphs are in the
// order they are drawn, left to right.
struct Unit {
    std::size_t glyphBegin = 0, glyphEnd = 0;  // into the shaped glyph list
    float width = 0;
    bool space = false;
    bool hardBreak = false;  // a line break character
    int run = 0;
    int face = 0;             // FontSet::faceAt index
    unsigned char level = 0;  // bidirectional embedding level: odd is right to left
    bool rtlParagraph = false;
    // Filled by line breaking (x again, in drawing order, once lines stand).
    int line = 0;
    float x = 0;
};

struct ShapedGlyph {
    std::uint32_t glyph;
    float dx, dy, advance;
};

// One character of the text, with the face, script and direction it is shaped in.
struct Char {
    char32_t cp = 0;
    unsigned byte = 0;  // offset in its run's text
    int run = 0;
    int face = 0;
    hb_script_t script = HB_SCRIPT_COMMON;
    unsigned char level = 0;
    bool rtlParagraph = false;  // its paragraph's base direction is right to left
};

// Characters that belong to the cluster before them and so to its font:
// combining marks, joiners, variation selectors, skin tones, tag characters.
bool ExtendsCluster(hb_unicode_funcs_t* ufuncs, char32_t c) {
    if (c == 0x200D || c == 0x20E3 || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x1F3FB && c <= 0x1F3FF) ||
        (c >= 0xE0020 && c <= 0xE007F))
        return true;
    switch (hb_unicode_general_category(ufuncs, c)) {
        case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
            return true;
        default:
            return false;
    }
}

bool MayBeRightToLeft(char32_t c) {
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
           (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF) || (c >= 0x200E && c <= 0x200F) ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Bidirectional levels of one paragraph (its direction from its first strong character).
void ResolveLevels(std::vector<Char>& chars, std::size_t begin, std::size_t end) {
    bool rtl = false;
    for (std::size_t i = begin; i < end && !rtl; ++i) rtl = MayBeRightToLeft(chars[i].cp);
    if (!rtl || end <= begin) return;
#if !VESK_HAVE_FRIBIDI
    // Without a bidi library (the browser build) every paragraph runs left to right.
    return;
#else
    const auto n = static_cast<FriBidiStrIndex>(end - begin);
    std::vector<FriBidiChar> text(end - begin);
    for (std::size_t i = begin; i < end; ++i) text[i - begin] = static_cast<FriBidiChar>(chars[i].cp);
    std::vector<FriBidiCharType> types(text.size());
    std::vector<FriBidiBracketType> brackets(text.size());
    std::vector<FriBidiLevel> levels(text.size());
    fribidi_get_bidi_types(text.data(), n, types.data());
    fribidi_get_bracket_types(text.data(), n, types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_ON;
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction, levels.data()) == 0) return;
    const bool rtlParagraph = FRIBIDI_IS_RTL(direction);
    for (std::size_t i = begin; i < end; ++i) {
        chars[i].level = static_cast<unsigned char>(levels[i - begin]);
        chars[i].rtlParagraph = rtlParagraph;
    }
#endif
}

// Every character of the runs with its face, script and level.
std::vector<Char> Itemise(const FontSet& fonts, const std::vector<StyledRun>& runs, hb_buffer_t* buf) {
    hb_unicode_funcs_t* ufuncs = hb_unicode_funcs_get_default();
    std::vector<Char> chars;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const std::string& text = runs[r].text;
        hb_buffer_clear_contents(buf);
        hb_buffer_add_utf8(buf, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
        unsigned count = 0;
        hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);  // not shaped yet: code points
        for (unsigned i = 0; i < count; ++i) chars.push_back({info[i].codepoint, info[i].cluster, static_cast<int>(r)});
    }
    // Paragraphs end at line breaks.
    for (std::size_t begin = 0; begin < chars.size();) {
        std::size_t end = begin;
        while (end < chars.size() && chars[end].cp != '\n') ++end;
        ResolveLevels(chars, begin, end);
        begin = end + 1;
    }
    // Faces: each character in the first face that has it; cluster extenders
    // (and what a zero-width joiner joins) stay in the face of the character before.
    for (std::size_t i = 0; i < chars.size(); ++i) {
        Char& c = chars[i];
        const TextStyle& style = runs[static_cast<std::size_t>(c.run)].style;
        const bool follows = i > 0 && chars[i - 1].run == c.run && chars[i - 1].cp != '\n';
        if (follows && (ExtendsCluster(ufuncs, c.cp) || chars[i - 1].cp == 0x200D)) {
            c.face = chars[i - 1].face;
            continue;
        }
        const bool emoji = FontSet::IsEmojiPresentation(c.cp) || (i + 1 < chars.size() && chars[i + 1].cp == 0xFE0F);
        c.face = fonts.FaceFor(c.cp, StyleOf(style.bold, style.italic), emoji);
    }
    // Scripts: neutral characters take the script around them.
    hb_script_t last = HB_SCRIPT_INVALID;
    for (Char& c : chars) {
        hb_script_t s = hb_unicode_script(ufuncs, c.cp);
        if (c.cp == '\n') last = HB_SCRIPT_INVALID;
        if (s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN)
            s = last;
        else
            last = s;
        c.script = s;
    }
    hb_script_t next = HB_SCRIPT_COMMON;
    for (std::size_t i = chars.size(); i-- > 0;) {
        if (chars[i].script == HB_SCRIPT_INVALID)
            chars[i].script = next;
        else
            next = chars[i].script;
        if (chars[i].cp == '\n') next = HB_SCRIPT_COMMON;
    }
    return chars;
}

// Shapes chars [begin, end) of one run, all in one face, script and level, and
// appends their clusters as units in reading order.
void ShapeItem(const FontSet& fonts, const StyledRun& run, const std::vector<Char>& chars, std::size_t begin,
               std::size_t end, hb_buffer_t* buf, std::vector<ShapedGlyph>& glyphs, std::vector<Unit>& units) {
    const Char& first = chars[begin];
    const unsigned from = first.byte;
    const unsigned to =
        end < chars.size() && chars[end].run == first.run ? chars[end].byte : static_cast<unsigned>(run.text.size());
    const FontFace& face = fonts.faceAt(first.face);
    const bool rtl = (first.level & 1) != 0;
    hb_buffer_clear_contents(buf);
    // The whole run is context, so letters join across a change of face or style.
    hb_buffer_add_utf8(buf, run.text.data(), static_cast<int>(run.text.size()), from, static_cast<int>(to - from));
    hb_buffer_set_direction(buf, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buf, first.script);
    hb_buffer_set_language(buf, hb_language_get_default());
    hb_shape(face.hb(), buf, nullptr, 0);
    unsigned count = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
    hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
    const float scale = run.style.size / static_cast<float>(face.unitsPerEm());
    // Clusters in drawing order; right to left they are read backwards.
    std::vector<std::pair<unsigned, unsigned>> clusters;
    for (unsigned g = 0; g < count; ++g)
        if (g == 0 || info[g - 1].cluster != info[g].cluster)
            clusters.push_back({g, g + 1});
        else
            clusters.back().second = g + 1;
    if (rtl) std::reverse(clusters.begin(), clusters.end());
    for (auto [g0, g1] : clusters) {
        Unit u;
        u.glyphBegin = u.glyphEnd = glyphs.size();
        const unsigned cluster = info[g0].cluster;
        u.space = cluster < run.text.size() && run.text[cluster] == ' ';
        u.run = first.run;
        u.face = first.face;
        u.level = first.level;
        u.rtlParagraph = first.rtlParagraph;
        for (unsigned g = g0; g < g1; ++g) {
            const float adv = static_cast<float>(pos[g].x_advance) * scale;
            glyphs.push_back({info[g].codepoint, static_cast<float>(pos[g].x_offset) * scale,
                              static_cast<float>(pos[g].y_offset) * scale, adv});
            u.width += adv;
        }
        u.glyphEnd = glyphs.size();
        units.push_back(u);
    }
}

// The drawing order of a line's units (reading order reversed where levels say so).
std::vector<std::size_t> VisualOrder(const std::vector<Unit>& units, std::size_t first, std::size_t last) {
    std::vector<std::size_t> order;
    unsigned char highest = 0, lowestOdd = 255;
    for (std::size_t k = first; k < last; ++k) {
        order.push_back(k);
        highest = std::max(highest, units[k].level);
        if (units[k].level & 1) lowestOdd = std::min(lowestOdd, units[k].level);
    }
    for (int level = highest; level >= lowestOdd && level > 0; --level)
        for (std::size_t i = 0; i < order.size();) {
            if (units[order[i]].level < level) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < order.size() && units[order[j]].level >= level) ++j;
            std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i),
                         order.begin() + static_cast<std::ptrdiff_t>(j));
            i = j;
        }
    return order;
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
    if (fonts_.generation() != generation_) {
        // A fallback font has arrived: texts that waited for it get its glyphs.
        generation_ = fonts_.generation();
        cache_.clear();
        order_.clear();
    }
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

    // Shape every run in items of one face, script and direction; line
    // breaks are units of their own.
    std::vector<ShapedGlyph> glyphs;
    std::vector<Unit> units;
    hb_buffer_t* buf = hb_buffer_create();
    for (const StyledRun& run : runs) out->styles.push_back(run.style);
    const std::vector<Char> chars = Itemise(fonts_, runs, buf);
    for (std::size_t i = 0; i < chars.size();) {
        if (chars[i].cp == '\n') {
            Unit br;
            br.glyphBegin = br.glyphEnd = glyphs.size();
            br.hardBreak = true;
            br.run = chars[i].run;
            br.face = chars[i].face;
            units.push_back(br);
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < chars.size() && chars[end].cp != '\n' && chars[end].run == chars[i].run &&
               chars[end].face == chars[i].face && chars[end].level == chars[i].level &&
               chars[end].script == chars[i].script)
            ++end;
        ShapeItem(fonts_, runs[static_cast<std::size_t>(chars[i].run)], chars, i, end, buf, glyphs, units);
        i = end;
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
        if (!u.space && !u.hardBreak) out->lines[l].width = std::max(out->lines[l].width, u.x + u.width);
        if (u.rtlParagraph && !u.hardBreak) out->lines[l].rtl = true;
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
        float lineX = 0;
        for (std::size_t k : VisualOrder(units, first, last)) {
            Unit& u = units[k];
            u.x = lineX;
            lineX += u.width;
            const TextStyle& s = out->styles[static_cast<std::size_t>(u.run)];
            const int face = fonts_.faceIndex(StyleOf(s.bold, s.italic));
            float pen = u.x;
            if (!u.space)
                for (std::size_t g = u.glyphBegin; g < u.glyphEnd; ++g) {
                    out->glyphs.push_back({glyphs[g].glyph, u.face, pen + glyphs[g].dx, glyphs[g].dy, s.size, u.run});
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

ITextMeasurer::Size FontTextMeasurer::Measure(const std::string& text, float fontSize, float wrapWidth, bool richText,
                                              bool bold) const {
    TextLayoutPtr layout = layouter_.Layout(text, fontSize, wrapWidth, richText, bold);
    return {layout->width, layout->height};
}

std::string FontTextMeasurer::LinkAt(const std::string& text, float fontSize, bool richText, bool bold,
                                     const TextBox& box, Vec2 point) const {
    TextLayoutPtr layout = layouter_.Layout(text, fontSize, box.wrap ? box.size.x : 0, richText, bold);
    const float y = point.y - AlignedBlockTop(box.alignment, box.size.y, layout->height);
    for (const LaidLine& line : layout->lines) {
        if (y < line.top || y >= line.top + line.height) continue;
        const float x = point.x - AlignedLineLeft(box.alignment, box.size.x, line.width, line.rtl);
        for (std::size_t d = line.decorationBegin; d < line.decorationEnd; ++d) {
            const LaidDecoration& bar = layout->decorations[d];
            const std::string& link = layout->styles[static_cast<std::size_t>(bar.run)].link;
            if (!link.empty() && x >= bar.x0 && x <= bar.x1) return link;
        }
        return "";
    }
    return "";
}

}  // namespace vesk
