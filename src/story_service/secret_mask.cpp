#include "story_service/secret_mask.h"

#include <vector>

namespace vesk {

std::string MaskSecrets(std::string_view text, std::initializer_list<std::string_view> secrets) {
    static constexpr std::string_view kMask = "***";
    struct Pending {
        std::string_view secret;
        std::size_t next;  // its first occurrence at or after the last search start
    };
    std::vector<Pending> pending;
    for (std::string_view secret : secrets)
        if (!secret.empty()) pending.push_back({secret, text.find(secret)});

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
            if (p.next != std::string_view::npos && p.next < pos) p.next = text.find(p.secret, pos);
    }
    out.append(text.substr(pos));
    return out;
}

}  // namespace vesk
