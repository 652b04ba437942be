/*
 * OpenURL lets a link through only when IsOpenableUrl accepts it; otherwise it logs a masked,
 * shortened copy and returns false. The test looks at single bytes and does not parse host or
 * path.
 */
#include "platform/media/url_opener.h"

#include "platform/engine/log.h"

namespace vesk {
namespace {

// Only `text` is folded to lower case, so `prefix` must be given in lower case or it never
// matches.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// The URL as it may appear in one log line: control characters shown as '?',
// and cut short when it is very long.
std::string ForLog(std::string_view url) {
    constexpr std::size_t kMax = 200;
    std::string out;
    for (std::size_t i = 0; i < url.size() && i < kMax; ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        out.push_back(c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c));
    }
    if (url.size() > kMax) out += "...";
    return out;
}

}  // namespace

bool IsOpenableUrl(std::string_view url) {
    std::size_t schemeLength = 0;
    if (StartsWithNoCase(url, "https://"))
        schemeLength = 8;
    else if (StartsWithNoCase(url, "http://"))
        schemeLength = 7;
    else
        return false;
    if (url.size() == schemeLength) return false;
    // As unsigned char, bytes from 0x80 up stay above 0x20; a signed char would make them negative
    // and refuse them.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) return false;
    return true;
}

bool IUrlOpener::OpenURL(const std::string& url) {
    if (!IsOpenableUrl(url)) {
        log_.Warning("Refused to open a link that is not an http or https URL: " + ForLog(url));
        return false;
    }
    OpenValidatedURL(url);
    return true;
}

}  // namespace vesk
