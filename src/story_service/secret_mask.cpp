#include "story_service/secret_mask.h"

#include <cstring>
#include <vector>

namespace vesk {
namespace {

// memmem's two-way search: every answer the story client logs is searched for
// the password and the token, and a 150 KB list of stories is full of the
// letters a token begins with, which the character-by-character find stops at.
std::size_t Find(std::string_view text, std::string_view secret, std::size_t from) {
    if (from >= text.size()) return std::string_view::npos;
    const void* hit = memmem(text.data() + from, text.size() - from, secret.data(), secret.size());
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data()) : std::string_view::npos;
}

}  // namespace

std::string MaskSecrets(std::string_view text, std::initializer_list<std::string_view> secrets) {
    static constexpr std::string_view kMask = "***";
    struct Pending {
        std::string_view secret;
        std::size_t next;  // its first occurrence at or after the last search start
    };
    std::vector<Pending> pending;
    for (std::string_view secret : secrets)
        if (!secret.empty()) pending.push_back({secret, Find(text, secret, 0)});

    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        // The earliest next occurrence; the longer secret on a tie.
        const Pending* best = nullptr;
        for (const Pending& p : pending)
            if (p.next != std::string_view::npos &&
                (!best || p.next < best->next || (p.next == best->next && p.secret.size() > best->secret.size())))
                best = &p;
        if (!best) break;
        out.append(text.substr(pos, best->next - pos));
        out.append(kMask);
        pos = best->next + best->secret.size();
        // Only occurrences swallowed by this mask are searched again, from its
        // end on, so every part of the text is searched once per secret.
        for (Pending& p : pending)
            if (p.next != std::string_view::npos && p.next < pos) p.next = Find(text, p.secret, pos);
    }
    out.append(text.substr(pos));
    return out;
}

}  // namespace vesk
