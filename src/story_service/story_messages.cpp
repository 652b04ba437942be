#include "story_service/story_messages.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "story_service/story_reader.h"

namespace vesk {
namespace {

// A float as a JSON number: integral values as integers ("0", "-2"), others
// as the shortest decimal that reads back as the same float (0.1f -> 0.1,
// not 0.100000001490116).
Json FloatNumber(float value) {
    // The range test comes before the cast because converting a float that does not fit the
    // integer type is undefined. Larger integral values take the decimal path below.
    if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 9.0e15f)
        return Json(static_cast<std::int64_t>(value));
    char buffer[32];
    // The text is produced from the float and then read as a double. Widening the float directly
    // would carry its rounding error into the written number.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    double shortest = value;
    if (ec == std::errc()) std::from_chars(buffer, end, shortest);
    return Json(shortest);  // NaN and infinities are written as null
}

Json ZeroTransform() {
    Json xyz = Json::object();
    xyz["x"] = 0;
    xyz["y"] = 0;
    xyz["z"] = 0;
    return Json::array({xyz});
}

}  // namespace

std::optional<Json> ParseResponseJson(std::string_view text) {
    if (text.size() > kMaxParsedResponseBytes) return std::nullopt;
    return ParseJson(text);
}

Json CreateStoryBody(const std::string& title, const std::string& content, const std::string& latitude,
                     const std::string& longitude, const std::string& altitude, const std::string& tag,
                     bool isPublished) {
    Json data = Json::object();
    data["content"] = content;
    data["title"] = title;
    data["user"] = "1";
    data["anchor_id"] = "0";
    data["latitude"] = latitude;
    data["longitude"] = longitude;
    data["altitude"] = altitude;
    data["tag"] = tag;
    data["isPublished"] = isPublished;
    data["object_transform"] = ZeroTransform();
    Json body = Json::object();
    body["data"] = std::move(data);
    return body;
}

// Meant for a body from CreateStoryBody, which already holds the `data` object this writes into.
void AddCoverImage(Json& createBody, const std::string& imageId) {
    Json cover = Json::object();
    cover["id"] = imageId;
    createBody["data"]["cover_image"] = Json::array({cover});
}

Json UpdateStoryBody(const std::string& latitude, const std::string& longitude, const std::string& altitude,
                     const std::string& anchorId, Vec3 objectTransform) {
    Json xyz = Json::object();
    xyz["x"] = FloatNumber(objectTransform.x);
    xyz["y"] = FloatNumber(objectTransform.y);
    xyz["z"] = FloatNumber(objectTransform.z);
    Json data = Json::object();
    data["latitude"] = latitude;
    data["longitude"] = longitude;
    data["altitude"] = altitude;
    data["anchor_id"] = anchorId;
    data["object_transform"] = Json::array({xyz});
    Json body = Json::object();
    body["data"] = std::move(data);
    return body;
}

std::optional<std::string> UploadedImageId(std::string_view uploadResponse) {
    // An id goes back to the server as it came: not one with replacement characters.
    auto json = uploadResponse.size() > kMaxParsedResponseBytes ? std::nullopt : ParseJsonStrict(uploadResponse);
    if (!json) return std::nullopt;
    auto id = JsonValueText(JsonGet(JsonAt(&*json, 0), "id"));
    if (!id || id->empty()) return std::nullopt;
    return id;
}

LoginAnswer ReadLoginAnswer(std::string_view loginResponse) {
    LoginAnswer answer;
    // A token is a secret to send back exactly: an answer that is not Unicode
    // throughout is no login, not one with replacement characters in its token.
    std::optional<Json> json =
        loginResponse.size() > kMaxParsedResponseBytes ? std::nullopt : ParseJsonStrict(loginResponse);
    if (!json || json->is_null()) return answer;
    answer.kind = LoginAnswer::Kind::NoToken;
    const Json* jwt = JsonGet(*json, "jwt");
    if (jwt && jwt->is_string() && !jwt->get_ref<const std::string&>().empty()) {
        answer.kind = LoginAnswer::Kind::Token;
        answer.token = jwt->get<std::string>();
    }
    return answer;
}

std::optional<std::string> StoryTagOf(std::string_view storyResponse) {
    const Result<Story> story = ReadStory(storyResponse);
    return story ? story->Tag : std::nullopt;
}

}  // namespace vesk
