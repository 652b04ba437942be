// Fuzzes the story client's own readers of the server's answers: the login
// answer, the upload answer, a story's tag, the neighbour array built from a
// story list, and the clean-up of a story's text for display.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "platform/net/json_util.h"
#include "story_list/format_html.h"
#include "story_service/neighbor_array.h"
#include "story_service/story_messages.h"
#include "support/fuzz_app.h"

namespace {
using namespace vesk;

// Takes each character's length from the top bits of its lead byte: 0xE2 shifted right by 4 is 14,
// so three bytes. A continuation byte such as 0x80 in the lead's place fits no pattern, gets 0 and
// fails.
bool ValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // Refuses a character cut off by the end before the loop below can read past the view: for
        // the two bytes E2 82, 0 + 3 is more than 2.
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

void CheckNeighbourArray(std::string_view answer) {
    const std::string text = BuildNeighborArrayText(answer, "place", "7");
    const std::optional<Json> array = ParseJson(text);
    if (!array || !array->is_array()) fuzz::Fail("the neighbour array is not a JSON array: " + text);
    std::set<std::string> ids;
    for (const Json& entry : *array) {
        const auto id = JsonString(JsonGet(entry, "neighbor_wid"));
        // The null test must come first, since the later ones read *id. insert gives false for an
        // id already in the set, so a second entry "3" fails.
        if (!id || id->empty() || *id == "7" || !ids.insert(*id).second)
            fuzz::Fail("a neighbour without an id, the story itself or one listed twice: " + text);
        for (const char* media : {"neighbor_images", "neighbor_videos"}) {
            const Json* list = JsonGet(entry, media);
            if (list && (!list->is_array() || list->size() > kMaxNeighborMedia))
                fuzz::Fail(std::string(media) + " is not a list of at most 9: " + text);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const LoginAnswer login = ReadLoginAnswer(text);
    // Fails when both sides agree: a Token answer with an empty token, or another kind of answer
    // that still carries one.
    if ((login.kind == LoginAnswer::Kind::Token) == login.token.empty())
        fuzz::Fail("a token that is empty, or one kept without a login");
    UploadedImageId(text);
    StoryTagOf(text);
    CheckNeighbourArray(text);
    if (!ValidUtf8(FormatHTML(text))) fuzz::Fail("FormatHTML wrote invalid UTF-8");
    return 0;
}
