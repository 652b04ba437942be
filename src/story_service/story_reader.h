#pragma once
// The one reader of stories in the story server's answers. Lenient: a member
// that is missing or of another type reads as absent (each field of Story
// says what it then holds), and an entry that is not a story object still
// reads, as a story with nothing but its place in the list, so one broken
// story never costs the others. Only an answer that is not JSON, or holds no
// story list or story, fails, with the reason.
#include <cstddef>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/engine/result.h"
#include "platform/net/json_util.h"
#include "story_service/story.h"

namespace vesk {

// A story entry of an answer ({"id", "attributes": {...}}).
Story ReadStoryEntry(const Json& entry);

// Every element of a list answer's "data" array, in answer order, drafts
// included (Story::Published tells them). At most `maxStories` elements are
// read; `listed`, when given, receives how many the answer holds.
Result<std::vector<Story>> ReadStoryList(std::string_view body,
                                         std::size_t maxStories = std::numeric_limits<std::size_t>::max(),
                                         std::size_t* listed = nullptr);
// The same from an answer already parsed.
Result<std::vector<Story>> ReadParsedStoryList(const Json& answer,
                                               std::size_t maxStories = std::numeric_limits<std::size_t>::max(),
                                               std::size_t* listed = nullptr);

// Leaves out the drafts (stories not published), keeping the order.
void DropDrafts(std::vector<Story>& stories);
// Appends the published stories of `read` to `into`, in order.
void AppendPublished(std::vector<Story> read, std::vector<Story>& into);

// The story of a single-story answer ({"data": {entry}}).
Result<Story> ReadStory(std::string_view body);

}  // namespace vesk
