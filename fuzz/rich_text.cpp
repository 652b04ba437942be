// Fuzzes what a rich-text label shows of a hostile story text: any input
// parses without a crash, in bounded time, and shows at most three times its
// bytes (the most any markup grows is "<li>" in a numbered list into a line
// break, the item's number and ". ", 4 bytes into at most 12 for the
// numbers a text can reach): no input can make a label grow out of bounds.
// The story view's path (an empty line between paragraphs, bare addresses
// as links) handed to a label as markup shows the same characters with the
// same links.
#include "platform/ui/rich_text.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The characters of the runs, and each byte's link target (a line break
// takes the style of the text after it, and no room: it has none).
struct Shown {
    std::string text;
    std::vector<std::string> links;
};
Shown ShownOf(const std::vector<vesk::StyledRun>& runs) {
    Shown out;
    for (const vesk::StyledRun& run : runs) {
        out.text += run.text;
        for (char c : run.text) out.links.push_back(c == '\n' ? std::string() : run.style.link);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t shown = 0;
    for (const vesk::StyledRun& run : vesk::ParseRichText(text, vesk::TextStyle{}, true)) {
        if (run.text.empty()) std::abort();  // empty runs are dropped
        shown += run.text.size();
    }
    if (shown > size * 3) {
        std::fprintf(stderr, "a label shows %zu bytes of a %zu-byte text\n", shown, size);
        std::abort();
    }
    if (vesk::DisplayedText(text, false) != text) std::abort();  // rich text off: the text as it stands

    vesk::RichTextOptions story;
    story.paragraphGap = true;
    story.linkAddresses = true;
    const auto runs = vesk::ParseRichText(text, vesk::TextStyle{}, true, story);
    const Shown direct = ShownOf(runs);
    const Shown viaMarkup = ShownOf(vesk::ParseRichText(vesk::RunsToMarkup(runs), vesk::TextStyle{}, true));
    if (direct.text != viaMarkup.text || direct.links != viaMarkup.links) {
        std::fprintf(stderr, "the story text's markup shows other characters or links than its runs\n");
        std::abort();
    }
    return 0;
}
