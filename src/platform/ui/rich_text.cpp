/*
 * Converts marked-up text, a mix of HTML and the app's own tags, into runs of uniformly styled
 * characters, and converts such runs back into markup. ParseRichText walks the source once and
 * splits it into tags, references, breaks and visible text; RunBuilder receives these in order,
 * keeps the stack of open styles and decides when a break is really written. Anything that does
 * not scan as complete markup stays visible as text. Link targets from tags and from bare
 * addresses alike pass through LinkTarget, which accepts only a few schemes. Limits on tag length,
 * link length and nesting bound the work and the stored state.
 */
#include "platform/ui/rich_text.h"

#include <libxml/HTMLparser.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

#include "platform/engine/utf8.h"

namespace vesk {
namespace {

// A longer "tag" is text. A scan never passes a '<', so a failed one and the
// next never cover the same characters: the whole pass stays linear.
constexpr std::size_t kMaxTagLength = 2304;
constexpr std::size_t kMaxLinkLength = 2048;  // a longer address is text, not a link
constexpr std::size_t kMaxNesting = 64;       // deeper nesting is ignored, not stored
constexpr std::size_t kMaxReferenceName = 32;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f';
}
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Removes one pair of matching quotes. A single quote character on its own, or quotes that differ,
// stay as they are.
std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// Percent and em count from `base`, a signed number from `current`. With base 20 and current 30,
// "150%" gives 30, "2em" gives 40, "+5" gives 35, "-5" gives 25 and "18" gives 18. On failure
// `out` is left unchanged, which callers rely on to keep the old size.
bool ParseSize(std::string_view v, float base, float current, float& out) {
    v = Unquote(v);
    bool percent = !v.empty() && v.back() == '%';
    bool em = v.size() > 2 && v.substr(v.size() - 2) == "em";
    if (percent) v.remove_suffix(1);
    if (em) v.remove_suffix(2);
    bool relative = !v.empty() && (v.front() == '+' || v.front() == '-');
    // std::from_chars accepts a leading minus but no plus, so the plus has to go after it has been
    // noted as relative.
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    float n = 0;
    auto r = std::from_chars(v.data(), v.data() + v.size(), n);
    // The whole value must be a number: "12px" is refused rather than read as 12.
    if (r.ec != std::errc() || r.ptr != v.data() + v.size() || !std::isfinite(n)) return false;
    if (percent)
        out = base * n / 100;
    else if (em)
        out = base * n;
    else if (relative)
        out = current + n;
    else
        out = n;
    // Keeps sizes usable whatever the markup asks for; a zero or negative result becomes 1.
    out = std::clamp(out, 1.0f, 1000.0f);
    return true;
}

// A decoded character reference starting at text[i] == '&': the character and
// where the reference ends. Only complete references with their ';' count.
std::optional<std::pair<char32_t, std::size_t>> ScanReference(std::string_view text, std::size_t i) {
    std::size_t j = i + 1;
    if (j < text.size() && text[j] == '#') {
        ++j;
        const bool hex = j < text.size() && (text[j] == 'x' || text[j] == 'X');
        if (hex) ++j;
        std::uint32_t value = 0;
        std::size_t digits = 0;
        for (; j < text.size(); ++j, ++digits) {
            const int d = hex ? HexDigit(text[j]) : (IsAsciiDigit(text[j]) ? text[j] - '0' : -1);
            if (d < 0) break;
            // Accumulation stops once the value is beyond Unicode, so a long row of digits cannot
            // wrap around to a valid character. The largest value reached is 0x10FFFF * 16 + 15,
            // which fits 32 bits.
            if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
        }
        if (digits == 0 || j >= text.size() || text[j] != ';') return std::nullopt;
        char32_t c = value;
        // What cannot be shown, or must not be (NUL, controls, surrogates), becomes U+FFFD.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || (c < 0x20 && c != '\n' && c != '\t') ||
            (c >= 0x7F && c <= 0x9F))
            c = 0xFFFD;
        // For "&#65;" at index 0 this yields 'A' and 5, the index just after the semicolon.
        return std::make_pair(c, j + 1);
    }
    // Zero-filled and one longer than the longest name, so the lookup below gets a terminated
    // string.
    std::array<char, kMaxReferenceName + 1> name{};
    std::size_t n = 0;
    for (; j < text.size() && n < kMaxReferenceName && (IsAsciiLetter(text[j]) || IsAsciiDigit(text[j])); ++j)
        name[n++] = text[j];
    // A name over the limit also ends here, because the character where copying stopped is not a
    // semicolon.
    if (n == 0 || j >= text.size() || text[j] != ';') return std::nullopt;
    const htmlEntityDesc* entity = htmlEntityLookup(reinterpret_cast<const xmlChar*>(name.data()));
    if (!entity) return std::nullopt;
    return std::make_pair(static_cast<char32_t>(entity->value), j + 1);
}

// `value` and `attributes` point into the scanned text and are valid only as long as it is; the
// name is an own copy because it is lowered.
struct Tag {
    bool closing = false;
    std::string name;             // lower case
    std::string_view value;       // after "name=", for the app's tags
    std::string_view attributes;  // after the name, up to the '>'
    std::size_t end = 0;          // one past the '>'
};

// A tag starting at text[i] == '<': '<', an optional '/', a letter, name
// characters, then '>', '=', '/' or a blank, and a '>' within kMaxTagLength
// with no '<' before it.
std::optional<Tag> ScanTag(std::string_view text, std::size_t i) {
    Tag tag;
    std::size_t j = i + 1;
    if (j < text.size() && text[j] == '/') {
        tag.closing = true;
        ++j;
    }
    if (j >= text.size() || !IsAsciiLetter(text[j])) return std::nullopt;
    // Bounds both the name and the search for '>', counted from the '<'.
    const std::size_t limit = std::min(text.size(), i + kMaxTagLength);
    while (j < limit && (IsAsciiLetter(text[j]) || IsAsciiDigit(text[j]) || text[j] == '-'))
        tag.name.push_back(Lower(text[j++]));
    if (j >= limit) return std::nullopt;
    const char after = text[j];
    if (after != '>' && after != '=' && after != '/' && !IsBlank(after) && after != '\n') return std::nullopt;
    std::size_t close = j;
    while (close < limit && text[close] != '>' && text[close] != '<') ++close;
    if (close >= limit || text[close] != '>') return std::nullopt;
    // For "<size=20>" at index 0, j is 5 and close is 8, so the value is "20" and the end is 9.
    if (after == '=') tag.value = text.substr(j + 1, close - j - 1);
    tag.attributes = text.substr(j, close - j);
    tag.end = close + 1;
    return tag;
}

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool IsHeading(std::string_view name) {
    // Expects a lower-case name, as ScanTag delivers it.
    return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
}

bool IsBlockTag(std::string_view name) {
    return IsHeading(name) ||
           IsOneOf(name,
                   {"p",          "div",     "li",         "ul",      "ol",       "dl",      "dt",      "dd",
                    "blockquote", "pre",     "section",    "article", "header",   "footer",  "main",    "nav",
                    "aside",      "figure",  "figcaption", "address", "table",    "thead",   "tbody",   "tfoot",
                    "tr",         "caption", "hr",         "form",    "fieldset", "details", "summary", "center"});
}

bool IsWordByte(unsigned char c) {
    // Letters and digits of every script: a byte of a multi-byte character counts.
    return IsAsciiLetter(static_cast<char>(c)) || IsAsciiDigit(static_cast<char>(c)) || c == '_' || c >= 0x80;
}

// Length of the blank (ASCII blanks, no-break space) at s[i], or 0.
std::size_t BlankLength(std::string_view s, std::size_t i) {
    const char c = s[i];
    if (IsBlank(c) || c == '\n' || c == '\v') return 1;
    // The no-break space is the two bytes C2 A0 in UTF-8, so both have to be skipped together.
    if (static_cast<unsigned char>(c) == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xA0)
        return 2;
    return 0;
}

bool StartsAddress(std::string_view s, std::size_t i) {
    const std::string_view rest = s.substr(i);
    return rest.starts_with("http://") || rest.starts_with("https://") || rest.starts_with("www.");
}

// The end of the web address starting at s[start] (its prefix checked): the
// run of non-blank characters cut back to its last word character, which
// lies beyond the prefix; `start` itself when there is none.
std::size_t AddressEnd(std::string_view s, std::size_t start) {
    const std::size_t prefix = s.substr(start).starts_with("www.") ? 4 : s.find("//", start) + 2 - start;
    std::size_t end = start + prefix;
    while (end < s.size() && BlankLength(s, end) == 0) ++end;
    while (end > start + prefix && !IsWordByte(static_cast<unsigned char>(s[end - 1]))) --end;
    return end > start + prefix ? end : start;
}

// The value of the href attribute among a tag's attributes ("" without one),
// with &amp; decoded.
std::string HrefOf(std::string_view attributes) {
    for (std::size_t i = 0; i + 4 <= attributes.size(); ++i) {
        if (Lower(attributes[i]) != 'h' || Lower(attributes[i + 1]) != 'r' || Lower(attributes[i + 2]) != 'e' ||
            Lower(attributes[i + 3]) != 'f')
            continue;
        // The name must begin after a blank, so "data-href" is not taken for href.
        if (i > 0 && !IsBlank(attributes[i - 1]) && attributes[i - 1] != '\n') continue;
        std::size_t j = i + 4;
        while (j < attributes.size() && IsBlank(attributes[j])) ++j;
        if (j >= attributes.size() || attributes[j] != '=') continue;
        ++j;
        while (j < attributes.size() && IsBlank(attributes[j])) ++j;
        std::string_view value;
        if (j < attributes.size() && (attributes[j] == '"' || attributes[j] == '\'')) {
            const std::size_t close = attributes.find(attributes[j], j + 1);
            // A quote that never closes leaves no reliable value, so there is no link.
            if (close == std::string_view::npos) return "";
            value = attributes.substr(j + 1, close - j - 1);
        } else {
            std::size_t k = j;
            while (k < attributes.size() && !IsBlank(attributes[k]) && attributes[k] != '\n') ++k;
            value = attributes.substr(j, k - j);
        }
        std::string out;
        for (std::size_t k = 0; k < value.size(); ++k) {
            if (value.substr(k, 5) == "&amp;") {
                out.push_back('&');
                // The loop's own step adds one more, which skips the five characters of "&amp;".
                k += 4;
            } else {
                out.push_back(value[k]);
            }
        }
        return out;
    }
    return "";
}

bool IsParagraphBlock(std::string_view name) {
    // These names get an empty line around them when asked for; the caller tests them before the
    // wider IsBlockTag, which contains them too.
    return name == "p" || IsHeading(name) || IsOneOf(name, {"blockquote", "pre", "table", "figure", "hr"});
}

// Builds the runs of one rich text.
class RunBuilder {
public:
    // Only references are kept, so the base style, the options and the run list must outlive the
    // builder. Restyle gives the first text the base style before a tag has been seen.
    RunBuilder(const TextStyle& base, const RichTextOptions& options, std::vector<StyledRun>& runs)
        : base_(base), options_(options), runs_(runs) {
        Restyle();
    }

    // Visible characters (no line breaks).
    void Visible(std::string_view piece) {
        // An empty piece must not write out the pending breaks or count as an open line.
        if (piece.empty()) return;
        FlushBreaks();
        // Addresses are sought only outside a working link, so links never nest. A link tag whose
        // target was refused leaves an empty entry and does not prevent the search.
        if (options_.linkAddresses && (links_.empty() || links_.back().empty()))
            EmitWithAddresses(piece);
        else
            Emit(piece);
        lineOpen_ = true;
        skipBlank_ = false;
    }
    void VisibleChar(char32_t c) {
        std::string s;
        AppendUtf8(s, c);
        Visible(s);
    }
    // A line break of the text itself.
    void LiteralBreak() {
        ++pendingLiteral_;
        lineOpen_ = false;
    }
    // The edge of a block: the next text starts on a new line.
    void BlockBoundary() {
        // Set to 1 rather than increased, and only after text on the line, so "</p><p>" yields one
        // break instead of two. HardBreak does count up, so repeated <br> add empty lines.
        if (lineOpen_) pendingBlock_ = 1;
        lineOpen_ = false;
        skipBlank_ = true;
    }
    void HardBreak() {  // <br>
        ++pendingBlock_;
        lineOpen_ = false;
        skipBlank_ = true;
    }
    // The edge of a paragraph: a block boundary, with an empty line before
    // the next text when the options ask for one.
    void ParagraphBoundary() {
        BlockBoundary();
        // Nothing is asked for before the first text, so the result does not open with an empty
        // line.
        if (options_.paragraphGap && !runs_.empty()) wantGap_ = true;
    }
    void ListStart(bool ordered) {
        if (lists_.empty())
            ParagraphBoundary();
        else
            BlockBoundary();
        if (lists_.size() < kMaxNesting) lists_.emplace_back(ordered, 0);
    }
    void ListEnd() {
        if (!lists_.empty()) lists_.pop_back();
        // Only leaving the outermost list counts as the end of a paragraph; a nested one just
        // starts a new line.
        if (lists_.empty())
            ParagraphBoundary();
        else
            BlockBoundary();
    }
    // A list item: a bullet, or in a numbered list its number.
    void Bullet() {
        BlockBoundary();
        if (!lists_.empty() && lists_.back().first)
            Visible(std::to_string(++lists_.back().second) + ". ");
        else
            Visible("\u2022 ");
        // Visible has just cleared this flag. Setting it again drops the source's blanks between
        // the item tag and its text.
        skipBlank_ = true;
    }
    bool skipBlank() const { return skipBlank_; }
    void Style(const Tag& tag) {
        const std::string& n = tag.name;
        // Nested tags of one kind are counted, so "<b><b>x</b>y</b>" keeps y bold. A stray closing
        // tag stops at zero and cannot cancel a later opening one.
        auto counter = [&](int& c) {
            if (tag.closing)
                c = std::max(0, c - 1);
            else if (c < static_cast<int>(kMaxNesting))
                ++c;
        };
        if (n == "b" || n == "strong" || IsHeading(n))
            counter(bold_);
        else if (n == "i" || n == "em")
            counter(italic_);
        else if (n == "u" || n == "ins")
            counter(underline_);
        else if (n == "s" || n == "strike" || n == "del")
            counter(strike_);
        else if (n == "size") {
            if (tag.closing) {
                if (!sizes_.empty()) sizes_.pop_back();
            } else if (sizes_.size() < kMaxNesting) {
                const float now = sizes_.empty() ? base_.size : sizes_.back();
                float size = now;
                ParseSize(tag.value, base_.size, now, size);  // a bad value keeps the size
                // Pushed even when the value was bad, so that the closing tag removes this entry
                // and not the size outside it.
                sizes_.push_back(size);
            }
        } else if (n == "a" || n == "link") {
            if (tag.closing) {
                if (!links_.empty()) links_.pop_back();
            } else if (links_.size() < kMaxNesting) {
                // A refused target is stored as an empty string, which keeps opening and closing
                // tags paired without making a link.
                links_.push_back(LinkTarget(n == "a" ? std::string_view(HrefOf(tag.attributes)) : Unquote(tag.value)));
            }
        } else if (n == "color") {
            if (tag.closing) {
                if (!colors_.empty()) colors_.pop_back();
            } else if (colors_.size() < kMaxNesting) {
                Vec4 c;
                if (ParseColorValue(tag.value, c))
                    colors_.emplace_back(true, c);
                else
                    colors_.push_back(colors_.empty() ? std::make_pair(base_.hasColor, base_.color) : colors_.back());
            }
        } else {
            return;
        }
        Restyle();
    }

private:
    // Breaks are held back until text follows, so those at the very end are never written. With
    // paragraphGap, "<p>a</p><p>b</p>" has one pending break before b; the wanted gap raises it to
    // 2, which shows as one empty line.
    void FlushBreaks() {
        // Breaks before the first text are the source's layout, except the text's own.
        int n = runs_.empty() ? pendingLiteral_ : pendingLiteral_ + pendingBlock_;
        if (wantGap_ && !runs_.empty()) n = std::max(n, 2);
        pendingLiteral_ = pendingBlock_ = 0;
        wantGap_ = false;
        if (n > 0) EmitPlain(std::string(static_cast<std::size_t>(n), '\n'));
    }
    // A piece with the bare web addresses in it as links.
    void EmitWithAddresses(std::string_view piece) {
        std::size_t from = 0;
        for (std::size_t i = 0; i < piece.size(); ++i) {
            if (!StartsAddress(piece, i)) continue;
            // An address must not continue a word: in "awww.b.c" the 'a' in front rules out a
            // link.
            const bool wordBefore = i > 0 ? IsWordByte(static_cast<unsigned char>(piece[i - 1])) : prevWord_;
            if (wordBefore) continue;
            const std::size_t end = AddressEnd(piece, i);
            if (end == i) continue;  // no word character after the prefix, here or later in the run
            if (end - i > kMaxLinkLength) {
                // Too long for a link: text, and so is every start later in
                // the same run (each would scan it again).
                while (i < piece.size() && BlankLength(piece, i) == 0) ++i;
                continue;
            }
            // The text before the address goes out in the current style first; the link is then
            // open just for the address itself.
            Emit(piece.substr(from, i - from));
            links_.push_back(LinkTarget(piece.substr(i, end - i)));
            Restyle();
            Emit(piece.substr(i, end - i));
            links_.pop_back();
            Restyle();
            from = i = end;
            // The loop's increment brings i back to `end`, so the character right after the
            // address is examined too.
            --i;
        }
        Emit(piece.substr(from));
    }
    void EmitPlain(std::string_view piece) {
        // Text in an unchanged style joins the last run, so tags that change nothing do not split
        // the output.
        if (!runs_.empty() && runs_.back().style == style_)
            runs_.back().text.append(piece);
        else
            runs_.push_back({std::string(piece), style_});
    }
    void Emit(std::string_view piece) {
        if (piece.empty()) return;
        EmitPlain(piece);
        prevWord_ = IsWordByte(static_cast<unsigned char>(piece.back()));
    }
    void Restyle() {
        // Rebuilt from the base each time rather than undone step by step. What the base style
        // switches on stays on, whatever tags close.
        TextStyle s = base_;
        s.bold = base_.bold || bold_ > 0;
        s.italic = base_.italic || italic_ > 0;
        s.underline = base_.underline || underline_ > 0;
        s.strikethrough = base_.strikethrough || strike_ > 0;
        if (!sizes_.empty()) s.size = sizes_.back();
        if (!colors_.empty()) {
            s.hasColor = colors_.back().first;
            s.color = colors_.back().second;
        }
        if (!links_.empty() && !links_.back().empty()) {
            // A link reads as one whatever the markup around it says.
            s.link = links_.back();
            s.underline = true;
            s.hasColor = true;
            s.color = kMarkupLinkColor;
        }
        style_ = s;
    }

    const TextStyle& base_;
    const RichTextOptions& options_;
    std::vector<StyledRun>& runs_;
    TextStyle style_;
    int bold_ = 0, italic_ = 0, underline_ = 0, strike_ = 0;
    std::vector<float> sizes_;
    std::vector<std::pair<bool, Vec4>> colors_;  // (has colour, colour)
    std::vector<std::string> links_;             // the open links' targets ("" for one that is none)
    std::vector<std::pair<bool, int>> lists_;    // (numbered, items so far)
    int pendingLiteral_ = 0, pendingBlock_ = 0;
    bool lineOpen_ = false;
    bool skipBlank_ = false;
    bool wantGap_ = false;
    bool prevWord_ = false;  // the last character emitted is a word character
};

// Where a case-insensitive "</name" starts at or after `from`, or npos.
std::size_t FindClosing(std::string_view text, std::size_t from, std::string_view name) {
    // `name` must be lower case, as only the text's side is lowered.
    for (std::size_t k = text.find("</", from); k != std::string_view::npos; k = text.find("</", k + 2)) {
        // A later match would have even less room before the end, so the search can stop.
        if (k + 2 + name.size() > text.size()) return std::string_view::npos;
        bool same = true;
        for (std::size_t c = 0; c < name.size() && same; ++c) same = Lower(text[k + 2 + c]) == name[c];
        if (same) return k;
    }
    return std::string_view::npos;
}

}  // namespace

// Accepts '#' with 3, 6 or 8 hex digits, or one of the lower-case names below, quoted or not.
// `out` is written only on success.
bool ParseColorValue(std::string_view v, Vec4& out) {
    v = Unquote(v);
    if (!v.empty() && v.front() == '#') {
        v.remove_prefix(1);
        int d[8];
        // Reads at most the eight digits the array holds; a longer value is turned down by the
        // length checks below.
        for (std::size_t i = 0; i < v.size() && i < 8; ++i)
            if ((d[i] = HexDigit(v[i])) < 0) return false;
        auto byte = [&](int i) { return static_cast<float>(d[i] * 16 + d[i + 1]) / 255.0f; };
        if (v.size() == 3) {
            // One digit per channel, scaled by 15: "#f00" gives 1, 0, 0. No alpha is given, so the
            // colour is opaque.
            out = {d[0] / 15.0f, d[1] / 15.0f, d[2] / 15.0f, 1};
            return true;
        }
        if (v.size() == 6 || v.size() == 8) {
            // Two digits per channel: in "#80FF0040" red is 128/255, about 0.5, and the last pair
            // makes the alpha 64/255, about 0.25.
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
        {"red", {1, 0, 0, 1}},           {"green", {0, 0.5f, 0, 1}},     {"blue", {0, 0, 1, 1}},
        {"white", {1, 1, 1, 1}},         {"black", {0, 0, 0, 1}},        {"yellow", {1, 1, 0, 1}},
        {"orange", {1, 0.65f, 0, 1}},    {"purple", {0.5f, 0, 0.5f, 1}}, {"grey", {0.5f, 0.5f, 0.5f, 1}},
        {"gray", {0.5f, 0.5f, 0.5f, 1}}, {"cyan", {0, 1, 1, 1}},         {"magenta", {1, 0, 1, 1}},
    };
    for (auto& n : kNames)
        if (v == n.name) {
            out = n.color;
            return true;
        }
    return false;
}

// The runs own copies of their characters, so `text` need not outlive the call. Neighbouring runs
// differ in style, and empty input gives no runs.
std::vector<StyledRun> ParseRichText(std::string_view text, const TextStyle& base, bool richText,
                                     const RichTextOptions& options) {
    std::vector<StyledRun> runs;
    // Without rich text the markup itself is what the reader sees, so the text becomes a single
    // run untouched.
    if (!richText) {
        if (!text.empty()) runs.push_back({std::string(text), base});
        return runs;
    }
    RunBuilder out(base, options, runs);
    bool commentsEnd = true;  // false once a "<!--" had no "-->": later ones have none either
    std::size_t plain = 0;    // start of the visible characters not yet handed on
    std::size_t i = 0;
    auto flushPlain = [&](std::size_t upTo) {
        if (upTo > plain) out.Visible(text.substr(plain, upTo - plain));
    };
    // text[plain, i) is visible text still waiting. A branch that recognises something hands that
    // on, then moves both indices past it; whatever no branch recognises, such as the '<' in "1 <
    // 2", just advances i and stays text.
    while (i < text.size()) {
        const char c = text[i];
        if (c == '<') {
            if (text.substr(i, 4) == "<!--" && commentsEnd) {
                const std::size_t end = text.find("-->", i + 4);
                if (end == std::string_view::npos) {
                    // The unclosed "<!--" stays visible, and later ones skip the search, which
                    // would otherwise run to the end of the text each time.
                    commentsEnd = false;
                } else {
                    flushPlain(i);
                    i = plain = end + 3;
                    continue;
                }
            } else if (i + 2 < text.size() && text[i + 1] == '!' && IsAsciiLetter(text[i + 2])) {
                // <!DOCTYPE ...>
                const std::size_t end = text.substr(i, kMaxTagLength).find('>');
                if (end != std::string_view::npos) {
                    flushPlain(i);
                    i = plain = i + end + 1;
                    continue;
                }
            } else if (std::optional<Tag> tag = ScanTag(text, i)) {
                flushPlain(i);
                i = plain = tag->end;
                const std::string& name = tag->name;
                if (!tag->closing && (name == "script" || name == "style")) {
                    // Their content is never shown.
                    const std::size_t end = FindClosing(text, i, name);
                    // With no closing tag everything after it counts as script or style content,
                    // so the text ends here.
                    if (end == std::string_view::npos) return runs;
                    // Stops at the "</" and not after it; the next round scans the closing tag as
                    // an ordinary one, which changes no style.
                    i = plain = end;
                    continue;
                }
                if (name == "br") {
                    out.HardBreak();
                } else if (name == "li" && !tag->closing) {
                    out.Bullet();
                } else if (name == "ul" || name == "ol") {
                    if (tag->closing)
                        out.ListEnd();
                    else
                        out.ListStart(name == "ol");
                } else if (IsParagraphBlock(name)) {
                    out.ParagraphBoundary();
                    out.Style(*tag);  // headings
                } else if (IsBlockTag(name)) {
                    out.BlockBoundary();
                    out.Style(*tag);
                } else if ((name == "td" || name == "th") && tag->closing) {
                    // Keeps the text of neighbouring table cells from running together.
                    out.Visible(" ");
                } else {
                    out.Style(*tag);  // an unknown tag changes nothing
                }
                continue;
            }
        } else if (c == '&') {
            if (auto reference = ScanReference(text, i)) {
                flushPlain(i);
                // A newline written as a reference such as "&#10;" is meant as a break and counts
                // even right after a block boundary, where a raw newline is dropped.
                if (reference->first == '\n')
                    out.LiteralBreak();
                else
                    out.VisibleChar(reference->first);
                i = plain = reference->second;
                continue;
            }
        } else if (c == '\n') {
            // Has to come before skipBlank() is asked, because handing on the waiting text clears
            // that flag.
            flushPlain(i);
            if (!out.skipBlank()) out.LiteralBreak();
            i = plain = i + 1;
            continue;
        } else if (IsBlank(c) && out.skipBlank() && plain == i) {
            // The flag is out of date while text is waiting, hence the condition that plain equals
            // i; blanks between words are kept.
            i = plain = i + 1;  // the source's indentation after a block boundary
            continue;
        }
        ++i;
    }
    flushPlain(text.size());
    return runs;
}

std::string LinkTarget(std::string_view address) {
    while (!address.empty() && (IsBlank(address.front()) || address.front() == '\n')) address.remove_prefix(1);
    while (!address.empty() && (IsBlank(address.back()) || address.back() == '\n')) address.remove_suffix(1);
    if (address.empty() || address.size() > kMaxLinkLength) return "";
    std::string lower;
    for (char c : address.substr(0, 8)) lower.push_back(Lower(c));
    std::string out;
    if (lower.starts_with("www.")) {
        out = "http://";
    } else if (!lower.starts_with("http://") && !lower.starts_with("https://") && !lower.starts_with("mailto:")) {
        return "";
    }
    // What could end the app's tag or is no part of an address is escaped.
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (char c : address) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b == 0x7F || c == '"' || c == '<' || c == '>' || c == '\'') {
            // A space inside the address, 0x20, becomes "%20" from its two half-bytes. A '%'
            // already there is copied as it is, so existing escapes are not escaped twice.
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// Writes each run with a complete set of its own tags, so no tag stays open from one run to the
// next. Only what the tags can express is written: link, colour, size and the four flags.
std::string RunsToMarkup(const std::vector<StyledRun>& runs) {
    const TextStyle plain;
    std::string out;
    for (const StyledRun& run : runs) {
        const TextStyle& s = run.style;
        std::string open, close;
        if (!s.link.empty()) {
            open += "<link=\"" + s.link + "\">";
            // Closing tags are put in front of the earlier ones, so they come out in reverse order
            // and nest properly.
            close = "</link>" + close;
        }
        if (s.hasColor) {
            char c[24];
            const auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
            std::snprintf(c, sizeof c, "<color=#%02X%02X%02X%02X>", byte(s.color.r), byte(s.color.g), byte(s.color.b),
                          byte(s.color.a));
            open += c;
            close = "</color>" + close;
        }
        // Only a size that differs from a default TextStyle is written, so the reader of the
        // markup has to start from that same default.
        if (s.size != plain.size) {
            char c[32];
            std::snprintf(c, sizeof c, "<size=%g>", static_cast<double>(s.size));
            open += c;
            close = "</size>" + close;
        }
        const std::pair<bool, const char*> flags[] = {
            {s.bold, "b"}, {s.italic, "i"}, {s.underline, "u"}, {s.strikethrough, "s"}};
        for (const auto& [on, tag] : flags) {
            if (!on) continue;
            open += std::string("<") + tag + ">";
            close = std::string("</") + tag + ">" + close;
        }
        out += open;
        for (char c : run.text) {
            // Only these two characters can begin markup for the parser, so escaping them is
            // enough to make the text read back as text; '>' can stay.
            if (c == '<')
                out += "&lt;";
            else if (c == '&')
                out += "&amp;";
            else
                out += c;
        }
        out += close;
    }
    return out;
}

// Joins the runs' characters, so tags vanish, references are decoded, and bullets and line breaks
// appear as they would on a label parsed with default options.
std::string DisplayedText(std::string_view text, bool richText) {
    std::string out;
    for (const StyledRun& run : ParseRichText(text, TextStyle{}, richText)) out += run.text;
    return out;
}

}  // namespace vesk
