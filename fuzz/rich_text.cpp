// Fuzzes what a rich-text label shows of a hostile story text: any input
// parses without a crash, in bounded time, and shows at most 5/4 of its
// bytes (the most any markup grows is "<li>" into a line break and a bullet,
// 4 bytes into 5): no input can make a label grow out of bounds.
#include "platform/ui/rich_text.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t shown = 0;
    for (const vesk::StyledRun& run : vesk::ParseRichText(text, vesk::TextStyle{}, true)) {
        if (run.text.empty()) std::abort();  // empty runs are dropped
        shown += run.text.size();
    }
    if (shown * 4 > size * 5) {
        std::fprintf(stderr, "a label shows %zu bytes of a %zu-byte text\n", shown, size);
        std::abort();
    }
    if (vesk::DisplayedText(text, false) != text) std::abort();  // rich text off: the text as it stands
    return 0;
}
