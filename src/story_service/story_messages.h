#pragma once
// The JSON bodies the app sends to the story server, and the few members the
// client itself reads from its answers.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/math.h"
#include "platform/net/json_util.h"

namespace vesk {

// Answers larger than this are not parsed by the client (a story list of 50
// is a few hundred kilobytes); they read as "not JSON".
inline constexpr std::size_t kMaxParsedResponseBytes = 16u * 1024 * 1024;

// ParseJson with the size guard above.
std::optional<Json> ParseResponseJson(std::string_view text);

// The create body without its cover picture: {"data":{content, title,
// user "1", anchor_id "0", latitude, longitude, altitude, tag, isPublished,
// object_transform [{x:0,y:0,z:0}]}}. Coordinates are sent as given.
Json CreateStoryBody(const std::string& title, const std::string& content, const std::string& latitude,
                     const std::string& longitude, const std::string& altitude, const std::string& tag,
                     bool isPublished);

// Appends "cover_image":[{"id":"<imageId>"}] as the last member of `data`.
void AddCoverImage(Json& createBody, const std::string& imageId);

// The update body: {"data":{latitude, longitude, altitude, anchor_id,
// object_transform [{x, y, z}]}} with the transform as JSON numbers that read
// back as the same floats.
Json UpdateStoryBody(const std::string& latitude, const std::string& longitude, const std::string& altitude,
                     const std::string& anchorId, Vec3 objectTransform);

// The id of the first uploaded file of an upload answer (a JSON array), as
// text; nothing when the answer is not such an array or the id is missing.
std::optional<std::string> UploadedImageId(std::string_view uploadResponse);

// What a login answer holds. Only a non-empty text is a token: a number, null
// or "" would leave the client "logged in" without one.
struct LoginAnswer {
    enum class Kind { Token, NotJson, NoToken };  // NotJson also for the text "null"
    Kind kind = Kind::NotJson;
    std::string token;  // the "jwt" member when kind is Token
};
LoginAnswer ReadLoginAnswer(std::string_view loginResponse);

// data.attributes.tag of a single-story answer, as text; nothing when absent.
std::optional<std::string> StoryTagOf(std::string_view storyResponse);

}  // namespace vesk
