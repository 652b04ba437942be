/*
 * Turns a story list answer into the array of related stories that the knowledge-graph readers
 * take. The text version parses the answer and passes it to the JSON version, which reads the
 * stories, filters them and moves their fields into one object each. Input that cannot be read
 * ends as an empty array, not as an error.
 */
#include "story_service/neighbor_array.h"

#include <set>

#include "story_service/story_messages.h"
#include "story_service/story_reader.h"

namespace vesk {
namespace {

// The paths of a story's media slots, those without a path left out.
Json MediaPaths(const Story::MediaSlots& slots) {
    Json paths = Json::array();
    for (const std::optional<std::string>& path : slots)
        if (path && !path->empty()) paths.push_back(*path);
    return paths;
}

}  // namespace

Json BuildNeighborArray(const Json& storyList, std::string_view relationType, std::string_view nodeId) {
    Json neighbors = Json::array();
    Result<std::vector<Story>> stories = ReadParsedStoryList(storyList);
    if (!stories) return neighbors;
    std::set<std::string, std::less<>> seen;
    for (Story& story : *stories) {
        // The id test comes first because the later ones dereference it. A skipped draft is not
        // entered in the seen set, so if id 7 comes first as a draft and then published, the
        // published one is still taken.
        if (!story.Id || *story.Id == nodeId || seen.contains(*story.Id) || !story.Published) continue;
        Json neighbor = Json::object();
        // Copied, not moved: the id is needed again for the seen set.
        neighbor["neighbor_wid"] = *story.Id;
        neighbor["neighbor_label"] = std::move(story.Title);
        neighbor["neighbor_description"] = std::move(story.Content);
        neighbor["relation_type"] = std::string(relationType);
        neighbor["neighbor_images"] = MediaPaths(story.Pictures);
        neighbor["neighbor_videos"] = MediaPaths(story.Videos);
        // After the members every reader knows, so the icons' box can open the right link.
        if (story.Link && !story.Link->empty()) neighbor["neighbor_link"] = std::move(*story.Link);
        neighbors.push_back(std::move(neighbor));
        // The move empties the story's id, so it has to be the last use of it.
        seen.insert(std::move(*story.Id));
    }
    return neighbors;
}

std::string BuildNeighborArrayText(std::string_view storyListResponse, std::string_view relationType,
                                   std::string_view nodeId) {
    auto list = ParseResponseJson(storyListResponse);
    if (!list) return "[]";
    return JsonDumpCompact(BuildNeighborArray(*list, relationType, nodeId));
}

}  // namespace vesk
