/*
 * Converts between HTTP methods and their names, looks up headers, and makes status lines fit to
 * show. Method parsing and header lookup share one comparison that ignores ASCII letter case.
 */
#include "platform/net/http_types.h"

#include "platform/engine/utf8.h"

namespace vesk {
namespace {}  // namespace

std::string StatusLineText(std::string_view line) {
    constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
    std::string out;
    std::size_t cut = 0;  // the last character boundary that leaves room for the ellipsis
    // Stops once the output passes the limit, so a huge line is not read to its end. For 300 ASCII
    // letters it stops at 201 bytes with the cut at 197, and the three-byte ellipsis brings the
    // result to 200.
    while (!line.empty() && out.size() <= kMaxStatusLineText) {
        if (out.size() + kEllipsis.size() <= kMaxStatusLineText) cut = out.size();
        const std::size_t n = Utf8SequenceLength(line, 0);
        const auto lead = static_cast<unsigned char>(line[0]);
        // C0 controls, DEL, and the C1 controls (U+0080..U+009F, C2 80..C2 9F).
        const bool control =
            lead < 0x20 || lead == 0x7F || (n == 2 && lead == 0xC2 && static_cast<unsigned char>(line[1]) < 0xA0);
        if (n == 0 || control)
            out += '?';
        else
            out += line.substr(0, n);
        // An invalid byte is dropped alone, so the loop moves on and later valid text is kept.
        line.remove_prefix(n == 0 ? 1 : n);
    }
    if (out.size() > kMaxStatusLineText) {
        out.resize(cut);
        out += kEllipsis;
    }
    return out;
}

const char* HttpMethodName(HttpMethod method) {
    switch (method) {
        case HttpMethod::Get:
            return "GET";
        case HttpMethod::Post:
            return "POST";
        case HttpMethod::Put:
            return "PUT";
    }
    return "GET";
}

std::optional<HttpMethod> ParseHttpMethod(std::string_view name) {
    for (HttpMethod method : {HttpMethod::Get, HttpMethod::Post, HttpMethod::Put})
        if (HttpHeaderNameEquals(name, HttpMethodName(method))) return method;
    return std::nullopt;
}

bool HttpHeaderNameEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The result points into the list, so it is good only until the list changes or is destroyed.
const std::string* FindHttpHeader(const HttpHeaders& headers, std::string_view name) {
    for (const auto& [key, value] : headers) {
        if (HttpHeaderNameEquals(key, name)) return &value;
    }
    return nullptr;
}

}  // namespace vesk
