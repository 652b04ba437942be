/*
 * Turns the text of a story-list answer into Story records. The text is parsed once, the "data"
 * array is walked in order, and small path readers fill the fields, giving an empty text or 0
 * where a value is missing. An answer without a usable array yields nullopt, while an incomplete
 * item still becomes a story.
 */
#include "story_view/story_record.h"

#include <algorithm>
#include <cctype>
#include <cfloat>


namespace vesk {
namespace {

std::string TextAt(const Json& item, std::initializer_list<JsonPathStep> path) {
    return JsonValueText(JsonPath(item, path)).value_or("");
}

// The clamp comes before the narrowing, since converting a double outside float's range is
// undefined: 1e300 becomes FLT_MAX.
float DegreesAt(const Json& item, const char* key) {
    const auto value = JsonNumber(JsonPath(item, {"attributes", key}));
    return value ? static_cast<float>(std::clamp(*value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)))
                 : 0.0f;
}

// Compared as lower-case text, so "False" hides a story too; an item without the flag counts as
// published.
bool IsUnpublished(const Json& item) {
    auto flag = JsonValueText(JsonPath(item, {"attributes", "isPublished"}));
    if (!flag) return false;
    std::transform(flag->begin(), flag->end(), flag->begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return *flag == "false";
}

}  // namespace

std::optional<std::vector<Story>> ReadStoryList(std::string_view json, std::size_t maxStories, Log& log) {
    auto parsed = ParseJson(json);
    const Json* data = parsed ? JsonGet(*parsed, "data") : nullptr;
    if (!data || !data->is_array()) return std::nullopt;
    if (data->size() > maxStories)
        log.Warning("The story list holds " + std::to_string(data->size()) + " entries; showing the first " +
                     std::to_string(maxStories));
    std::vector<Story> stories;
    std::size_t read = 0;
    for (const Json& item : *data) {
        // Elements are counted before the filter: with a limit of 2 and an unpublished first
        // element, at most one story is returned.
        if (read++ == maxStories) break;
        if (IsUnpublished(item)) continue;
        Story story;
        story.Title = TextAt(item, {"attributes", "title"});
        story.Content = TextAt(item, {"attributes", "content"});
        story.ThumbnailURL =
            TextAt(item, {"attributes", "cover_image", "data", 0, "attributes", "formats", "thumbnail", "url"});
        story.ImageURL = TextAt(item, {"attributes", "cover_image", "data", 0, "attributes", "url"});
        story.Latitude = DegreesAt(item, "latitude");
        story.Longitude = DegreesAt(item, "longitude");
        // A copy, because `parsed` ends with this function.
        story.jsonNode = item;
        stories.push_back(std::move(story));
    }
    return stories;
}

}  // namespace vesk
