/*
 * Writes numbers as text and reads them back without the C locale, and prepares arbitrary text for
 * the log. The number writers settle NaN and the infinities first, then let std::to_chars fill a
 * stack buffer; float and double share one template for each style. ParseGeneralNumber goes the
 * other way through std::from_chars. EscapeForLine relies on Utf8SequenceLength to tell characters
 * from stray bytes. Nothing is kept between calls.
 */
#include "platform/engine/text_format.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "platform/engine/utf8.h"

namespace vesk {
namespace {

template <typename T>
std::string FormatWithPrecision(T value, int precision) {
    // to_chars has its own spellings for NaN and the infinities, so these are answered before it
    // runs.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    char buffer[64];
    // chars_format::general with a precision is "%.*g" without the locale.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
    if (ec != std::errc()) return "NaN";  // cannot happen with this buffer size
    std::string text(buffer, end);
    // An 'e' can only be the exponent mark here. 1e7f has exponent 7, too large for plain notation
    // with 7 digits, so "1e+07" becomes "1E+07", while 9999999 stays plain.
    for (char& c : text) {
        if (c == 'e') c = 'E';
    }
    return text;
}

// T must stay the caller's own width: 0.1f gives "0.1", but the same value widened to double would
// need "0.10000000149011612".
template <typename T>
std::string FormatShortest(T value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    char buffer[64];
    // Without a format, to_chars writes the shortest text that reads back exactly.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) return "NaN";  // cannot happen with this buffer size
    return std::string(buffer, end);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::string FormatGeneral(float value) {
    return FormatWithPrecision(value, 7);
}

std::string FormatGeneral(double value) {
    return FormatWithPrecision(value, 15);
}

std::string FormatRoundTrip(float value) {
    return FormatShortest(value);
}

std::string FormatRoundTrip(double value) {
    return FormatShortest(value);
}

std::string FormatFixed(double value, int decimals) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    // The clamp keeps the result within the buffer: a sign, 309 integer digits, a point and 17
    // decimals make 328 characters.
    decimals = decimals < 0 ? 0 : decimals > 17 ? 17 : decimals;
    char buffer[400];  // the largest double in plain notation with 17 decimals fits
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return "NaN";
    return std::string(buffer, end);
}

std::optional<double> ParseGeneralNumber(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    bool negative = false;
    // from_chars takes a minus but no plus, so the sign is handled here. A second sign, as in
    // "+-5", then fails the digit test below.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // from_chars would also take "inf", "nan" and hexadecimal digits; a decimal
    // number starts with a digit or a point followed by a digit.
    if (text.empty()) return std::nullopt;
    if (!IsDigit(text.front()) && !(text.front() == '.' && text.size() > 1 && IsDigit(text[1]))) {
        return std::nullopt;
    }
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // Stopping early is a failure too: "1.2.3" ends at the second point and "0x10" at the x.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return negative ? -value : value;
}

namespace {

void AppendHexByte(std::string& out, unsigned char byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += "\\x";
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 15]);
}

}  // namespace

std::string EscapeForLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // Plain char may be signed, and bytes from 0x80 up would then compare as negative.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            out += "\\n";
            ++i;
        } else if (c == '\r') {
            ++i;
        } else if (c == '\t' || (c >= 0x20 && c < 0x7F)) {
            out.push_back(static_cast<char>(c));
            ++i;
        } else if (c < 0x80) {  // the other C0 controls and DEL
            AppendHexByte(out, c);
            ++i;
        } else if (const std::size_t length = Utf8SequenceLength(text, i); length == 0) {
            // Only the one bad byte is consumed, so reading picks up again at the next: E2 82 41
            // becomes \xE2\x82A.
            AppendHexByte(out, c);
            ++i;
        } else if (c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {  // C1 controls
            // A nonzero length for lead C2 means 2, so text[i + 1] exists. U+0085 becomes
            // \xC2\x85.
            AppendHexByte(out, c);
            AppendHexByte(out, static_cast<unsigned char>(text[i + 1]));
            i += 2;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

std::string_view CutForLog(std::string_view text, std::string& note) {
    note.clear();
    if (text.size() <= kMaxLoggedText) return text;
    // text[end] is the first byte dropped, and it exists because text is longer than the limit. If
    // a three-byte character starts at 65535, end steps back from 65536 to 65535 and the whole
    // character goes.
    std::size_t end = kMaxLoggedText;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;  // not inside a character
    note = "\xE2\x80\xA6 [cut: " + std::to_string(text.size()) + " bytes]";
    // The view shares the caller's storage, so the text must outlive it; the note is separate and
    // stays empty when nothing was cut.
    return text.substr(0, end);
}

}  // namespace vesk
