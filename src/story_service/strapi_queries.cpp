// The read operations of the story client: newest stories, stories of a tag,
// stories inside a box around a position, and the related stories of one story.
#include "platform/engine/log.h"
#include "story_service/neighbor_array.h"
#include "story_service/story_messages.h"
#include "story_service/story_reader.h"
#include "story_service/story_urls.h"
#include "story_service/strapi_api.h"

namespace vesk {

void StrapiAPI::GetAllStories(int maxResults, TextCallback callback) {
    StartRoutine(_SendRequestWithCallback(AllStoriesUrl(search_url, maxResults), HttpMethod::Get, std::nullopt,
                                          std::nullopt, std::move(callback)));
}

void StrapiAPI::GetAllStoriesByTag(int maxResults, std::string tag, TextCallback callback) {
    StartRoutine(_SendRequestWithCallback(StoriesByTagUrl(search_url, maxResults, tag), HttpMethod::Get, std::nullopt,
                                          std::nullopt, std::move(callback)));
}

void StrapiAPI::GetStoriesByLocation(float latitude, float longitude, TextCallback callback) {
    StartRoutine(_SendRequestWithCallback(StoriesByLocationUrl(search_url, latitude, longitude, SearchRadius), "GET",
                                          std::nullopt, std::nullopt, std::move(callback)));
}

void StrapiAPI::GetStoryConnections(std::string id, TextCallback callback) {
    StartRoutine(_FetchStoryTagAndSearch(std::move(id), std::move(callback)));
}

Routine StrapiAPI::_FetchStoryTagAndSearch(std::string wid, TextCallback callback) {
    std::optional<std::string> story;
    // The child routine lives inside this frame, so it may write to `story`.
    co_await _SendRequestWithCallback(StoryUrl(search_url, wid), HttpMethod::Get, std::nullopt, std::nullopt,
                                      [&story](Result<std::string> answer) {
                                          if (answer) story = std::move(*answer);
                                      });
    if (!story) co_return;  // the request finally failed
    const Result<Story> read = ReadStory(*story);
    const std::optional<std::string> tag = read ? read->Tag : std::nullopt;
    if (!tag || tag->empty()) co_return;  // a story without a tag has no relations
    co_await _FetchRelatedStories(std::move(*tag), std::move(wid), std::move(callback));
}

Routine StrapiAPI::_FetchRelatedStories(std::string tag, std::string nodeId, TextCallback callback) {
    std::optional<std::string> list;
    co_await _SendRequestWithCallback(RelatedStoriesUrl(search_url, tag), HttpMethod::Get, std::nullopt, std::nullopt,
                                      [&list](Result<std::string> answer) {
                                          if (answer) list = std::move(*answer);
                                      });
    if (!list) co_return;
    std::string neighbors = BuildNeighborArrayText(*list, tag, nodeId);
    if (callback) callback(std::move(neighbors));
}

}  // namespace vesk
