/*
 * Splits marked-up text into runs that each carry a complete style. ParseRichText scans once,
 * emitting the text before a known tag in the style so far and then changing that style. Counters
 * hold the nesting of b, i, u and s, and stacks hold sizes and colours, so a closing tag brings
 * back the enclosing value. Anything that is not a known tag stays in the text, while sup, sub and
 * mark are removed without effect. Tags left open last to the end.
 */
#include "platform/desktop/rich_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vesk {
namespace {

constexpr std::size_t kMaxTagLength = 64;  // as StripRichText: longer "tags" are text
constexpr std::size_t kMaxNesting = 64;    // deeper nesting is ignored, not stored

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct Tag {
    bool closing = false;
    std::string_view name;
    std::string_view value;  // after '=', may be empty
    bool known = false;
};

// Splits "size=20" into name and value, and "/b" into a closing b. The views point into the
// caller's text. Names must match exactly, so "B" or "b " is unknown and remains visible text.
Tag ParseTag(std::string_view inner) {
    Tag t;
    if (!inner.empty() && inner.front() == '/') {
        t.closing = true;
        inner.remove_prefix(1);
    }
    std::size_t eq = inner.find('=');
    t.name = inner.substr(0, eq);
    if (eq != std::string_view::npos) t.value = inner.substr(eq + 1);
    for (std::string_view n : {"b", "i", "u", "s", "size", "color", "sup", "sub", "mark"})
        if (t.name == n) t.known = true;
    return t;
}

// Removes one matching pair of quotes; a lone or mismatched quote stays and makes the value fail
// to parse.
std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) return v.substr(1, v.size() - 2);
    return v;
}

// With base 20 and current 30, "150%" and "1.5em" both give 30, "+4" gives 34, "-4" gives 26 and
// "12" gives 12. Percent and em count from the base, not the enclosing size. out is written only
// on success.
bool ParseSize(std::string_view v, float base, float current, float& out) {
    v = Unquote(v);
    bool percent = !v.empty() && v.back() == '%';
    bool em = v.size() > 2 && v.substr(v.size() - 2) == "em";
    if (percent) v.remove_suffix(1);
    if (em) v.remove_suffix(2);
    bool relative = !v.empty() && (v.front() == '+' || v.front() == '-');
    // from_chars refuses a leading plus, while a minus is read as part of the number, so adding n
    // works for both signs.
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    float n = 0;
    auto r = std::from_chars(v.data(), v.data() + v.size(), n);
    // The end pointer check refuses leftovers such as the "px" in "12px".
    if (r.ec != std::errc() || r.ptr != v.data() + v.size() || !std::isfinite(n)) return false;
    if (percent) out = base * n / 100;
    else if (em) out = base * n;
    else if (relative) out = current + n;
    else out = n;
    out = std::clamp(out, 1.0f, 1000.0f);
    return true;
}

}  // namespace

// Accepts #rgb, #rrggbb, #rrggbbaa or an exact lower-case name, and leaves out alone on failure.
// In "#f80" a digit counts in fifteenths, giving 1, 8/15 and 0, the same as "#ff8800".
bool ParseColorValue(std::string_view v, Vec4& out) {
    v = Unquote(v);
    if (!v.empty() && v.front() == '#') {
        v.remove_prefix(1);
        int d[8];
        // Stops at 8 digits to stay inside d; longer values fall through to the refusal below.
        for (std::size_t i = 0; i < v.size() && i < 8; ++i)
            if ((d[i] = HexDigit(v[i])) < 0) return false;
        auto byte = [&](int i) { return static_cast<float>(d[i] * 16 + d[i + 1]) / 255.0f; };
        if (v.size() == 3) {
            out = {d[0] / 15.0f, d[1] / 15.0f, d[2] / 15.0f, 1};
            return true;
        }
        if (v.size() == 6 || v.size() == 8) {
            out = {byte(0), byte(2), byte(4), v.size() == 8 ? byte(6) : 1.0f};
            return true;
        }
        return false;
    }
    struct Named {
        std::string_view name;
        Vec4 color;
    };
    static const Named kNames[] = {
        {"red", {1, 0, 0, 1}},        {"green", {0, 0.5f, 0, 1}},  {"blue", {0, 0, 1, 1}},
        {"white", {1, 1, 1, 1}},      {"black", {0, 0, 0, 1}},     {"yellow", {1, 1, 0, 1}},
        {"orange", {1, 0.65f, 0, 1}}, {"purple", {0.5f, 0, 0.5f, 1}}, {"grey", {0.5f, 0.5f, 0.5f, 1}},
        {"gray", {0.5f, 0.5f, 0.5f, 1}}, {"cyan", {0, 1, 1, 1}},  {"magenta", {1, 0, 1, 1}},
    };
    for (auto& n : kNames)
        if (v == n.name) {
            out = n.color;
            return true;
        }
    return false;
}

std::vector<StyledRun> ParseRichText(std::string_view text, const TextStyle& base, bool richText) {
    std::vector<StyledRun> runs;
    // Neighbouring pieces of equal style are joined, so "a<b></b>c" yields one run.
    auto emit = [&](std::string_view piece, const TextStyle& style) {
        if (piece.empty()) return;
        if (!runs.empty() && runs.back().style == style) runs.back().text.append(piece);
        else runs.push_back({std::string(piece), style});
    };
    if (!richText) {
        emit(text, base);
        return runs;
    }
    int bold = 0, italic = 0, underline = 0, strike = 0;
    std::vector<float> sizes;
    std::vector<std::pair<bool, Vec4>> colors;  // (has colour, colour)
    // Flags set in the base style stay on, whatever closing tags the text holds.
    auto current = [&] {
        TextStyle s = base;
        s.bold = base.bold || bold > 0;
        s.italic = base.italic || italic > 0;
        s.underline = base.underline || underline > 0;
        s.strikethrough = base.strikethrough || strike > 0;
        if (!sizes.empty()) s.size = sizes.back();
        if (!colors.empty()) {
            s.hasColor = colors.back().first;
            s.color = colors.back().second;
        }
        return s;
    };
    // start is the first byte not yet emitted and i the scan position; text between them is
    // pending.
    std::size_t start = 0, i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        std::size_t close = text.find('>', i + 1);
        // Moves on by one character, not past the bracket pair, so in "<<b>" the first bracket
        // becomes text and the tag after it still works.
        if (close == std::string_view::npos || close - i >= kMaxTagLength) {
            ++i;
            continue;
        }
        Tag tag = ParseTag(text.substr(i + 1, close - i - 1));
        if (!tag.known) {
            ++i;
            continue;
        }
        emit(text.substr(start, i - start), current());
        auto counter = [&](int& c) {
            // A stray closing tag stops at 0 and cannot cancel a later opening one.
            if (tag.closing) c = std::max(0, c - 1);
            else if (c < static_cast<int>(kMaxNesting)) ++c;
        };
        if (tag.name == "b") counter(bold);
        else if (tag.name == "i") counter(italic);
        else if (tag.name == "u") counter(underline);
        else if (tag.name == "s") counter(strike);
        else if (tag.name == "size") {
            if (tag.closing) {
                if (!sizes.empty()) sizes.pop_back();
            } else if (sizes.size() < kMaxNesting) {
                float now = sizes.empty() ? base.size : sizes.back();
                float size = now;
                // Something is pushed even for a bad value, so that the matching closing tag
                // removes this entry and not the enclosing one; colours below do the same.
                ParseSize(tag.value, base.size, now, size);  // a bad value keeps the size
                sizes.push_back(size);
            }
        } else if (tag.name == "color") {
            if (tag.closing) {
                if (!colors.empty()) colors.pop_back();
            } else if (colors.size() < kMaxNesting) {
                Vec4 c;
                if (ParseColorValue(tag.value, c)) colors.emplace_back(true, c);
                else colors.push_back(colors.empty() ? std::make_pair(base.hasColor, base.color) : colors.back());
            }
        }
        i = close + 1;
        start = i;
    }
    // The rest after the last tag, or the whole text if it had none.
    emit(text.substr(start), current());
    return runs;
}

}  // namespace vesk
