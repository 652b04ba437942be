/*
 * Turns the text of a server answer into Story records. The body passes a size guard and a parse
 * that keeps only the members listed in AnswerKeep, then its "data" is checked to be a list or a
 * single object, and ReadStoryEntry fills one Story from each entry. AnswerKeep and ReadStoryEntry
 * must change together: a member that is read but not kept would look absent in every answer
 * parsed here. Failures are reported only for the answer as a whole, never for a single entry.
 */
#include "story_service/story_reader.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "story_service/story_messages.h"

namespace vesk {
namespace {

// A path that leads nowhere is not tested here; it ends as an empty optional, which callers keep
// or replace with "".
std::optional<std::string> TextAt(const Json& entry, std::initializer_list<JsonPathStep> path) {
    return JsonValueText(JsonPath(entry, path));
}

// A double beyond a float's range is kept at the range's end (converting it is undefined).
float ToFloat(double value) {
    // For example, 1e39 becomes FLT_MAX, about 3.4e38.
    return static_cast<float>(std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

// The 0 for a missing value looks the same as a real 0 degrees; the text fields of Story tell the
// two apart.
float DegreesAt(const Json& entry, const char* key) {
    const auto value = JsonNumber(JsonPath(entry, {"attributes", key}));
    return value ? ToFloat(*value) : 0.0f;
}

float CoordinateOf(const Json* object, const char* key) {
    const auto value = JsonNumber(JsonGet(object, key));
    // The finite test has to come before ToFloat, which would turn infinity into FLT_MAX and let
    // NaN through.
    return value && std::isfinite(*value) ? ToFloat(*value) : 0.0f;
}

// Slot k always belongs to element k: a medium without a URL leaves a gap rather than moving later
// ones up. Of twelve media the first nine are read, and anything but an array leaves the slots as
// they were.
void ReadMedia(const Json& entry, const char* field, Story::MediaSlots& slots) {
    const Json* media = JsonPath(entry, {"attributes", field, "data"});
    if (!media || !media->is_array()) return;
    const std::size_t count = std::min(media->size(), Story::kMediaSlots);
    for (std::size_t k = 0; k < count; ++k) slots[k] = JsonValueText(JsonPath(&(*media)[k], {"attributes", "url"}));
}

// Takes its own copy because it lowers the letters in place, ASCII only and independent of the
// locale. "False" hides a story, while "0" or an empty text does not.
bool IsFalseText(std::optional<std::string> flag) {
    if (!flag) return false;
    for (char& c : *flag)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return *flag == "false";
}

// What ReadStoryEntry reads of an entry: the rest of an answer (the media's
// other formats, names, sizes and dates) is not built at all.
const JsonKeep& AnswerKeep() {
    // Built once, on the first call; the language makes that initialisation thread-safe, which
    // matters because the list loader may parse on a worker.
    static const JsonKeep keep = [] {
        auto url = [] { return JsonKeep{}.Whole("url"); };
        JsonKeep attributes;
        for (const char* name : {"title", "content", "isPublished", "latitude", "longitude", "altitude", "anchor_id",
                                 "object_transform", "link", "tag"})
            attributes.Whole(name);
        attributes.Member("user",
                          JsonKeep{}.Member("data", JsonKeep{}.Member("attributes", JsonKeep{}.Whole("username"))));
        // Pictures need the thumbnail's URL besides their own, while videos below keep only their
        // own.
        JsonKeep picture = url();
        picture.Member("formats", JsonKeep{}.Member("thumbnail", url()));
        attributes.Member("cover_image", JsonKeep{}.Member("data", JsonKeep{}.Member("attributes", picture)));
        attributes.Member("video", JsonKeep{}.Member("data", JsonKeep{}.Member("attributes", url())));
        JsonKeep entry;
        entry.Whole("id").Member("attributes", std::move(attributes));
        // "data" is the list (each element an entry) or the single story.
        return JsonKeep{}.Member("data", std::move(entry));
    }();
    return keep;
}

std::optional<Json> ParseAnswer(std::string_view body) {
    // Tested before parsing, so an oversized body costs no parse; callers then report it as not
    // JSON.
    if (body.size() > kMaxParsedResponseBytes) return std::nullopt;
    return ParseJsonKeeping(body, AnswerKeep());
}

}  // namespace

Story ReadStoryEntry(const Json& entry) {
    Story story;
    story.Id = TextAt(entry, {"id"});
    story.Title = TextAt(entry, {"attributes", "title"}).value_or("");
    story.Content = TextAt(entry, {"attributes", "content"}).value_or("");
    story.Author = TextAt(entry, {"attributes", "user", "data", "attributes", "username"});
    story.Published = !IsFalseText(TextAt(entry, {"attributes", "isPublished"}));
    story.LatitudeText = TextAt(entry, {"attributes", "latitude"});
    story.LongitudeText = TextAt(entry, {"attributes", "longitude"});
    story.AltitudeText = TextAt(entry, {"attributes", "altitude"});
    story.Latitude = DegreesAt(entry, "latitude");
    story.Longitude = DegreesAt(entry, "longitude");
    story.AnchorId = TextAt(entry, {"attributes", "anchor_id"});
    // Only the first element counts. If it is not an object, Transform stays empty, whereas an
    // object with members missing still gives a position: {"x": 1.5} reads as (1.5, 0, 0).
    const Json* first = JsonAt(JsonPath(entry, {"attributes", "object_transform"}), 0);
    if (first && first->is_object())
        story.Transform = Vec3{CoordinateOf(first, "x"), CoordinateOf(first, "y"), CoordinateOf(first, "z")};
    ReadMedia(entry, "cover_image", story.Pictures);
    ReadMedia(entry, "video", story.Videos);
    // Needs the slots filled by ReadMedia above. Only slot 0 is used, so a first picture without a
    // URL gives "" even when slot 1 has one.
    story.ImageURL = story.Pictures[0].value_or("");
    story.ThumbnailURL =
        TextAt(entry, {"attributes", "cover_image", "data", 0, "attributes", "formats", "thumbnail", "url"})
            .value_or("");
    story.Link = TextAt(entry, {"attributes", "link"});
    story.Tag = TextAt(entry, {"attributes", "tag"});
    return story;
}

Result<std::vector<Story>> ReadParsedStoryList(const Json& answer, std::size_t maxStories, std::size_t* listed) {
    const Json* data = JsonGet(answer, "data");
    if (!data || !data->is_array()) return Fail("the answer holds no story list");
    // Set before the limit is applied, so a caller can notice a cut: 60 entries with a limit of 50
    // give 60 here and 50 stories. When the answer holds no list it is left unwritten.
    if (listed) *listed = data->size();
    std::vector<Story> stories;
    const std::size_t count = std::min(data->size(), maxStories);
    stories.reserve(count);
    for (std::size_t i = 0; i < count; ++i) stories.push_back(ReadStoryEntry((*data)[i]));
    return stories;
}

Result<std::vector<Story>> ReadStoryList(std::string_view body, std::size_t maxStories, std::size_t* listed) {
    const std::optional<Json> answer = ParseAnswer(body);
    if (!answer) return Fail("the answer is not JSON");
    return ReadParsedStoryList(*answer, maxStories, listed);
}

void DropDrafts(std::vector<Story>& stories) {
    std::erase_if(stories, [](const Story& story) { return !story.Published; });
}

// `read` is taken by value so that its stories can be moved out instead of copied.
void AppendPublished(std::vector<Story> read, std::vector<Story>& into) {
    for (Story& story : read)
        if (story.Published) into.push_back(std::move(story));
}

Result<Story> ReadStory(std::string_view body) {
    const std::optional<Json> answer = ParseAnswer(body);
    if (!answer) return Fail("the answer is not JSON");
    const Json* data = JsonGet(*answer, "data");
    // A list answer passes the same parse but fails here, because its "data" is an array.
    if (!data || !data->is_object()) return Fail("the answer holds no story");
    return ReadStoryEntry(*data);
}

}  // namespace vesk
