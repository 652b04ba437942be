#include "story_list/format_html.h"

#include <re2/re2.h>

#include <cstdint>

namespace vesk {
namespace {

// --- UTF-8 -----------------------------------------------------------------

// Length of the valid UTF-8 sequence starting at s[i], or 0 when it is not one.
std::size_t ValidSequenceLength(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) return 1;
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF)
        len = 2;
    else if (b0 == 0xE0) {
        len = 3;
        lo = 0xA0;
    } else if (b0 >= 0xE1 && b0 <= 0xEC)
        len = 3;
    else if (b0 == 0xED) {
        len = 3;
        hi = 0x9F;
    }  // no surrogates
    else if (b0 >= 0xEE && b0 <= 0xEF)
        len = 3;
    else if (b0 == 0xF0) {
        len = 4;
        lo = 0x90;
    } else if (b0 >= 0xF1 && b0 <= 0xF3)
        len = 4;
    else if (b0 == 0xF4) {
        len = 4;
        hi = 0x8F;
    } else
        return 0;
    if (i + len > s.size()) return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < len; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return len;
}

// The text with every byte that does not begin a valid sequence replaced by U+FFFD.
std::string ValidUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t len = ValidSequenceLength(s, i);
        if (len == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(s.substr(i, len));
            i += len;
        }
    }
    return out;
}

// Start of the code point that ends just before `pos` (the text is valid UTF-8).
std::size_t PreviousCodePoint(std::string_view s, std::size_t pos) {
    std::size_t p = pos - 1;
    while (p > 0 && (static_cast<unsigned char>(s[p]) & 0xC0) == 0x80) --p;
    return p;
}

// --- patterns ----------------------------------------------------------------

RE2::Options Utf8Options() {
    RE2::Options o;
    o.set_encoding(RE2::Options::EncodingUTF8);
    o.set_log_errors(false);
    // A large text only needs more DFA states; RE2 falls back to its NFA
    // (still linear) when they run out.
    o.set_max_mem(64 << 20);
    return o;
}

// A tag: "<", the fewest characters other than a line break, ">".
const RE2& TagPattern() {
    static const RE2 re("<.*?>", Utf8Options());
    return re;
}

// The start of a web address.
const RE2& AddressStartPattern() {
    static const RE2 re("https?://|www\\.", Utf8Options());
    return re;
}

// Word characters: letters, decimal digits, non-spacing marks, connector
// punctuation, and the zero-width (non-)joiners.
#define VESK_WORD_CLASS "\\p{L}\\p{Mn}\\p{Nd}\\p{Pc}\\x{200C}\\x{200D}"
// Blanks: the ASCII ones, next line, and every Unicode separator.
#define VESK_BLANK_CLASS "\\t\\n\\x{0B}\\f\\r \\x{85}\\p{Z}"

const RE2& WordCharPattern() {
    static const RE2 re("[" VESK_WORD_CLASS "]", Utf8Options());
    return re;
}

// Non-blank characters from the current position on.
const RE2& NonBlankRunPattern() {
    static const RE2 re("[^" VESK_BLANK_CLASS "]*", Utf8Options());
    return re;
}

// Everything up to and including the last word character (greedy).
const RE2& UpToLastWordCharPattern() {
    static const RE2 re("(?s).*[" VESK_WORD_CLASS "]", Utf8Options());
    return re;
}

bool IsWordCharBefore(std::string_view s, std::size_t pos) {
    if (pos == 0) return false;
    const std::size_t start = PreviousCodePoint(s, pos);
    return RE2::FullMatch(s.substr(start, pos - start), WordCharPattern());
}

// --- steps ---------------------------------------------------------------------

void RemoveTags(std::string& s) {
    RE2::GlobalReplace(&s, TagPattern(), "");
}

void ReplaceNbsp(std::string& s) {
    static constexpr std::string_view kEntity = "&nbsp;";
    std::string out;
    out.reserve(s.size());
    std::size_t from = 0;
    for (std::size_t at; (at = s.find(kEntity, from)) != std::string::npos; from = at + kEntity.size()) {
        out.append(s, from, at - from);
        out.push_back(' ');
    }
    out.append(s, from, std::string::npos);
    s = std::move(out);
}

// Each address is found once and its run of non-blank characters is read
// once; a refused start costs only the search for the next one, so the whole
// pass is linear.
std::string MarkAddresses(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    const re2::StringPiece text(s);
    std::size_t copied = 0;  // s[0, copied) is in `out`
    std::size_t pos = 0;     // where the next search starts
    re2::StringPiece found;
    while (pos < s.size() && AddressStartPattern().Match(text, pos, s.size(), RE2::UNANCHORED, &found, 1)) {
        const auto start = static_cast<std::size_t>(found.data() - s.data());
        const std::size_t afterPrefix = start + found.size();
        // The address must begin at a word boundary ("h" and "w" are word characters).
        if (IsWordCharBefore(s, start)) {
            pos = start + 1;
            continue;
        }
        re2::StringPiece run;
        NonBlankRunPattern().Match(text, afterPrefix, s.size(), RE2::ANCHOR_START, &run, 1);
        const std::size_t runEnd = afterPrefix + run.size();
        // It ends at the last word boundary of the run: just after its last
        // word character, which must lie beyond the prefix.
        re2::StringPiece body;
        if (run.empty() || !UpToLastWordCharPattern().Match(text, afterPrefix, runEnd, RE2::ANCHOR_START, &body, 1)) {
            pos = start + 1;
            continue;
        }
        const std::size_t end = afterPrefix + body.size();
        out.append(s, copied, start - copied);
        out += "<color=#0000FF><u>";
        out.append(s, start, end - start);
        out += "</u></color>";
        copied = end;
        pos = end;
    }
    out.append(s, copied, std::string::npos);
    return out;
}

}  // namespace

std::string FormatHTML(std::string_view text) {
    std::string s = ValidUtf8(text);
    RemoveTags(s);
    ReplaceNbsp(s);
    return MarkAddresses(s);
}

}  // namespace vesk
