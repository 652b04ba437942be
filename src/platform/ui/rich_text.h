#pragma once
// What a rich-text label shows of its text: runs of one style, for the
// renderer and for every text measurer, so a label is measured as it is drawn.
//
// Two kinds of markup meet in a label. The app's own style tags: <b>, <i>,
// <u>, <s>, <size=N|N%|Nem|+N>, <color=#RRGGBB[AA]|name>, <link="URL"> (the
// run is a link to URL); they nest and take no room. And the HTML a story's
// text may carry, which the label renders rather than shows:
// <strong>/<em>/<ins>/<del>/<strike> style like their short forms; block
// tags (p, div, headings, lists, blockquote, table rows, ...) start a new
// line, <br> breaks the line, <li> starts a line with a bullet (in an <ol>
// with its number, "1. "), headings are bold; <a href> with a web address
// (http, https, mailto; "www." reads as http) is a link, underlined in the
// markup's link blue; blanks and line breaks right after a block boundary
// are the source's layout and take no room; comments and the content of
// <script> and <style> are hidden, and so is every other tag. Character
// references (&amp;, &nbsp;, &#233;, &#xE9;, the HTML 4 names) are decoded.
//
// A story's own view asks for two more things (RichTextOptions): an empty
// line between paragraphs (p, headings, lists, blockquote, pre, tables), and
// bare web addresses in the text made links as <a href> ones are.
// A '<' that does not start a tag ("a < b", "x<3") and an '&' that does not
// start a known reference ("Fish & Chips", "&bogus;") are text.
//
// The label's own text is never changed: this is only how it is shown.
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
    float size = 36;        // layout units
    bool hasColor = false;  // false: the label's own colour
    Vec4 color{1, 1, 1, 1};
    std::string link;  // the address a tap on the run opens; empty: no link

    bool operator==(const TextStyle&) const = default;
};

struct StyledRun {
    std::string text;  // UTF-8, no tags, references decoded; '\n' breaks a line
    TextStyle style;
};

struct RichTextOptions {
    bool paragraphGap = false;   // an empty line between paragraph blocks
    bool linkAddresses = false;  // bare web addresses in the text become links
};

// With richText off the whole text is one run in `base`, as it stands.
// Adjacent runs of the same style are merged; empty runs are dropped.
std::vector<StyledRun> ParseRichText(std::string_view text, const TextStyle& base, bool richText,
                                     const RichTextOptions& options = {});

// The runs as the app's own markup ("<b>", "<color=...>", "<link=...>", text
// with '<' and '&' as references): a label given this text shows exactly
// these runs, relative to a base of the default style.
std::string RunsToMarkup(const std::vector<StyledRun>& runs);

// The link target an href or a bare address stands for: http, https and
// mailto addresses as they are, "www." ones with "http://" before them;
// empty for anything else (a script, a page-relative path).
std::string LinkTarget(std::string_view address);

// The characters a label shows, without styles (the runs joined).
std::string DisplayedText(std::string_view text, bool richText);

// "#RGB", "#RRGGBB", "#RRGGBBAA" or a colour name (red, green, blue, white,
// black, yellow, orange, purple, grey/gray, cyan, magenta); false if neither.
bool ParseColorValue(std::string_view value, Vec4& out);

// The colour the story text clean-up gives web addresses (<color=#0000FF>);
// labels draw runs of exactly this colour in their link colour instead.
inline constexpr Vec4 kMarkupLinkColor{0, 0, 1, 1};

}  // namespace vesk
