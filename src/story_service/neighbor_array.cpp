/*
 * Turns a story list response into the array of neighbours of one story. BuildNeighborArrayText
 * parses the response, BuildNeighborArray filters the entries and copies the wanted fields, and
 * MediaPaths collects the media paths of each. Missing or malformed parts give empty values
 * instead of errors, and the order of the list is kept.
 */
#include "story_service/neighbor_array.h"

#include <algorithm>
#include <set>

#include "story_service/story_messages.h"

namespace vesk {
namespace {

// Paths of the first kMaxNeighborMedia entries of a media field; an entry
// without a path still uses up its place.
Json MediaPaths(const Json& entry, std::string_view field) {
    Json paths = Json::array();
    const Json* media = JsonPath(entry, {"attributes", field, "data"});
    if (!media || !media->is_array()) return paths;
    const std::size_t count = std::min(media->size(), kMaxNeighborMedia);
    for (std::size_t i = 0; i < count; ++i) {
        auto path = JsonValueText(JsonPath(&(*media)[i], {"attributes", "url"}));
        if (path && !path->empty()) paths.push_back(std::move(*path));
    }
    return paths;
}

}  // namespace

Json BuildNeighborArray(const Json& storyList, std::string_view relationType, std::string_view nodeId) {
    Json neighbors = Json::array();
    const Json* data = JsonGet(storyList, "data");
    if (!data || !data->is_array()) return neighbors;
    std::set<std::string, std::less<>> seen;
    for (const Json& entry : *data) {
        auto id = JsonValueText(JsonGet(entry, "id"));
        // Skips the story itself, repeats and unpublished entries. With nodeId "3", published
        // entries 3, 5, 5, 7 give 5 and 7, the first 5 winning. A skipped unpublished entry is not
        // added to seen, so it does not block a later published one with the same id.
        if (!id || *id == nodeId || seen.contains(*id) || IsUnpublishedStory(entry)) continue;
        Json neighbor = Json::object();
        neighbor["neighbor_wid"] = *id;
        // A missing title or content becomes an empty string, so these members are present in
        // every neighbour; neighbor_link, in contrast, is left out when there is no link.
        neighbor["neighbor_label"] = JsonValueText(JsonPath(entry, {"attributes", "title"})).value_or("");
        neighbor["neighbor_description"] = JsonValueText(JsonPath(entry, {"attributes", "content"})).value_or("");
        neighbor["relation_type"] = std::string(relationType);
        neighbor["neighbor_images"] = MediaPaths(entry, "cover_image");
        neighbor["neighbor_videos"] = MediaPaths(entry, "video");
        // After the members every reader knows, so the icons' box can open the right link.
        if (auto link = JsonValueText(JsonPath(entry, {"attributes", "link"})); link && !link->empty())
            neighbor["neighbor_link"] = std::move(*link);
        neighbors.push_back(std::move(neighbor));
        // Must come last, since it moves the id away after neighbor_wid has taken its copy.
        seen.insert(std::move(*id));
    }
    return neighbors;
}

std::string BuildNeighborArrayText(std::string_view storyListResponse, std::string_view relationType,
                                   std::string_view nodeId) {
    auto list = ParseResponseJson(storyListResponse);
    // An unparseable response gives the text of an empty array, so the caller still gets valid
    // JSON but cannot tell this from a list without neighbours.
    if (!list) return "[]";
    return JsonDumpCompact(BuildNeighborArray(*list, relationType, nodeId));
}

}  // namespace vesk
