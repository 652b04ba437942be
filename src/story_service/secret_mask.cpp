/*
 * Copies a text in one pass from left to right and puts a fixed mask in place of secret values. At
 * a quote it reads the whole JSON string and, if that is a secret member's name followed by a text
 * value, masks the value. Outside quoted strings it looks for password form fields and
 * authorization header lines. The input need not be valid JSON: what is not recognised is copied
 * unchanged, and an unclosed string runs to the end of the text.
 */
#include "story_service/secret_mask.h"

#include <cstdint>

namespace vesk {
namespace {

constexpr std::string_view kMask = "***";

// Longer keys cannot be one of the secret members; decoding stops there.
constexpr std::size_t kMaxKeyLength = 32;

bool IsJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The word must be given in lower case, since only the text's side is lowered. The position must
// not lie past the text's end, or the unsigned subtraction wraps.
bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view word) {
    if (text.size() - at < word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (AsciiLower(text[at + k]) != word[k]) return false;
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = AsciiLower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

struct StringToken {
    std::size_t end = 0;      // one past the closing quote, or the text's end
    bool terminated = false;  // a closing quote was found
    std::string key;          // the decoded text while it is short ASCII
    bool keyUsable = true;    // false once it is too long or holds other characters
};

// The JSON string starting at text[start] == '"'. Escapes are decoded as the
// JSON reader decodes them, so "\u006awt" is the member "jwt" too.
StringToken ReadString(std::string_view text, std::size_t start) {
    StringToken token;
    auto add = [&token](char c) {
        if (!token.keyUsable) return;
        // A key of exactly 32 characters is still usable; the 33rd makes it unusable for good. The
        // characters gathered so far stay in the key, so keyUsable must be checked before the key
        // is compared.
        if (token.key.size() == kMaxKeyLength || static_cast<unsigned char>(c) >= 0x80) {
            token.keyUsable = false;
            return;
        }
        token.key.push_back(c);
    };
    std::size_t i = start + 1;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            token.end = i + 1;
            token.terminated = true;
            return token;
        }
        if (c != '\\') {
            add(c);
            ++i;
            continue;
        }
        // A lone backslash at the end of the text leaves the string unterminated.
        if (i + 1 >= text.size()) break;
        const char e = text[i + 1];
        if (e == 'u') {
            int value = 0;
            bool valid = i + 6 <= text.size();
            for (std::size_t k = i + 2; valid && k < i + 6; ++k) {
                const int h = HexValue(text[k]);
                valid = h >= 0;
                value = value * 16 + h;
            }
            if (valid && value < 0x80)
                add(static_cast<char>(value));
            else
                token.keyUsable = false;
            // A malformed escape skips only the backslash and the u, so a quote among the next
            // characters still closes the string.
            i += valid ? 6 : 2;
            continue;
        }
        switch (e) {
            case '"':
                add('"');
                break;
            case '\\':
                add('\\');
                break;
            case '/':
                add('/');
                break;
            case 'b':
                add('\b');
                break;
            case 'f':
                add('\f');
                break;
            case 'n':
                add('\n');
                break;
            case 'r':
                add('\r');
                break;
            case 't':
                add('\t');
                break;
            default:
                token.keyUsable = false;
                break;
        }
        // Stepping over both characters keeps an escaped quote from being taken for the closing
        // one.
        i += 2;
    }
    token.end = text.size();
    return token;
}

bool IsSecretMember(const StringToken& key) {
    if (!key.keyUsable) return false;
    // These two names must match exactly, while "authorization" matches in any letter case. The
    // length test before that loop keeps its index within the key.
    if (key.key == "jwt" || key.key == "password") return true;
    if (key.key.size() != 13) return false;
    for (std::size_t k = 0; k < 13; ++k)
        if (AsciiLower(key.key[k]) != "authorization"[k]) return false;
    return true;
}

// Where a form field or a header line may begin.
bool AtFieldStart(std::string_view text, std::size_t i) {
    if (i == 0) return true;
    const char before = text[i - 1];
    // The character before decides: "&password=" and "?password=" count as fields, "oldpassword="
    // does not.
    return before == '&' || before == '?' || IsJsonSpace(before);
}

}  // namespace

std::string MaskSecrets(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            const StringToken key = ReadString(text, i);
            out.append(text.substr(i, key.end - i));
            i = key.end;
            // Going on right after the string means the value of an ordinary member is scanned in
            // its turn, so secret members in nested objects are found too.
            if (!key.terminated || !IsSecretMember(key)) continue;
            // Looks ahead with j while i stays put, so when no text value follows, the blanks and
            // the colon are still copied by the main loop.
            std::size_t j = i;
            while (j < text.size() && IsJsonSpace(text[j])) ++j;
            if (j >= text.size() || text[j] != ':') continue;
            ++j;
            while (j < text.size() && IsJsonSpace(text[j])) ++j;
            if (j >= text.size() || text[j] != '"') continue;  // only a text holds a secret
            const StringToken value = ReadString(text, j);
            // Copies the original spacing up to the value's opening quote: "jwt" : "abc" becomes
            // "jwt" : "***".
            out.append(text.substr(i, j + 1 - i));
            out.append(kMask);
            // A value cut off before its closing quote is masked to the end of the text and gets
            // no quote added.
            if (value.terminated) out.push_back('"');
            i = value.end;
            continue;
        }
        if (AtFieldStart(text, i)) {
            if (StartsWithNoCase(text, i, "password=")) {
                // Copied from the text to keep its letter case. The value ends at "&" or white
                // space: password=ab&x=1 becomes password=***&x=1.
                out.append(text.substr(i, 9));
                out.append(kMask);
                i += 9;
                while (i < text.size() && text[i] != '&' && !IsJsonSpace(text[i])) ++i;
                continue;
            }
            if (StartsWithNoCase(text, i, "authorization")) {
                std::size_t j = i + 13;
                while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
                // The rest of the line is masked, not just one word, because scheme and
                // credentials are parted by a space: "Authorization: Bearer abc" becomes
                // "Authorization: ***". Without a colon the word is copied as plain text.
                if (j < text.size() && text[j] == ':') {
                    out.append(text.substr(i, j + 1 - i));
                    out.push_back(' ');
                    out.append(kMask);
                    i = j + 1;
                    while (i < text.size() && text[i] != '\r' && text[i] != '\n') ++i;
                    continue;
                }
            }
        }
        out.push_back(c);
        ++i;
    }
    return out;
}

std::string ResponseLogLine(std::string_view answer) {
    return "Response: " + MaskSecrets(answer);
}

}  // namespace vesk
