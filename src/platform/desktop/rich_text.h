#pragma once
// Splits a label's text into runs of one style. The app's labels use
// <b>, <i>, <u>, <s>, <size=N|N%> and <color=#RRGGBB[AA]|name>; tags nest,
// take no room, and a tag that is not one of these stays as literal text
// (the same rule StripRichText applies for measuring without a font).
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"

namespace vesk {

struct TextStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;
    float size = 36;  // layout units
    bool hasColor = false;  // false: the label's own colour
    Vec4 color{1, 1, 1, 1};

    bool operator==(const TextStyle&) const = default;
};

struct StyledRun {
    std::string text;  // UTF-8, no tags
    TextStyle style;
};

// With richText off the whole text is one run in `base`. Adjacent runs of the
// same style are merged; empty runs are dropped.
std::vector<StyledRun> ParseRichText(std::string_view text, const TextStyle& base, bool richText);

// "#RGB", "#RRGGBB", "#RRGGBBAA" or a colour name (red, green, blue, white,
// black, yellow, orange, purple, grey/gray, cyan, magenta); false if neither.
bool ParseColorValue(std::string_view value, Vec4& out);

}  // namespace vesk
