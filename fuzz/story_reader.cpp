// Fuzzes the reader of stories in the server's answers: a list answer and a
// single-story answer, with and without a limit, and what every scene takes
// from a story.
#include "story_service/story_reader.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/fuzz_app.h"

namespace {
using namespace vesk;

// A missing first picture counts as an empty path, so ImageURL must then be empty too. A NaN
// coordinate passes here and only an infinite one fails, while in an offset it is NaN that fails.
void CheckStory(const Story& story) {
    if (story.ImageURL != story.Pictures[0].value_or("")) fuzz::Fail("the cover path is not the first picture's");
    if (std::isinf(story.Latitude) || std::isinf(story.Longitude)) fuzz::Fail("a coordinate beyond a float's range");
    if (story.Transform &&
        (std::isnan(story.Transform->x) || std::isnan(story.Transform->y) || std::isnan(story.Transform->z)))
        fuzz::Fail("an offset that is not a number");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    std::size_t listed = 0;
    // As a size_t, -1 is the largest value, so the limit cuts nothing off and the number of
    // stories can be held against the element count in listed.
    const Result<std::vector<Story>> all = ReadStoryList(text, static_cast<std::size_t>(-1), &listed);
    if (all) {
        if (all->size() != listed) fuzz::Fail("not one story per element of the list");
        for (const Story& story : *all) CheckStory(story);
        std::vector<Story> published = *all;
        DropDrafts(published);
        for (const Story& story : published)
            if (!story.Published) fuzz::Fail("a draft kept");
    } else if (all.error().empty()) {
        fuzz::Fail("a failed read without a reason");
    }
    // The limit may shorten the list but not change success into failure or back: five stories
    // become at most three, and a text refused above must be refused here.
    const Result<std::vector<Story>> first = ReadStoryList(text, 3);
    if (first.ok() != all.ok() || (first && first->size() > 3)) fuzz::Fail("the limit changed the outcome");

    if (const Result<Story> one = ReadStory(text)) CheckStory(*one);
    return 0;
}
