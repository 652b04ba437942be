#pragma once
// The neighbour array: the related stories of one story, built from a story
// list answer and handed as text to the knowledge-graph readers of the AR
// scenes. One object per related story, members in this order:
//   neighbor_wid, neighbor_label, neighbor_description, relation_type,
//   neighbor_images (up to 9 paths), neighbor_videos (up to 9 paths),
//   and neighbor_link (the story's external link) when it has one.
// Drafts are left out: a related story is shown to visitors.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/net/json_util.h"

namespace vesk {

// At most this many media entries of a story are looked at per media field.
inline constexpr std::size_t kMaxNeighborMedia = 9;

// Builds the array from the parsed list answer: entries in answer order,
// skipping those without an id, the story asked about (`nodeId`), ids seen
// before and unpublished stories. A missing or null title or content becomes "". An answer that is not
// a story list gives an empty array.
Json BuildNeighborArray(const Json& storyList, std::string_view relationType, std::string_view nodeId);

// The same from the answer's text, written as compact JSON ("[]" when the
// text is not JSON).
std::string BuildNeighborArrayText(std::string_view storyListResponse, std::string_view relationType,
                                   std::string_view nodeId);

}  // namespace vesk
