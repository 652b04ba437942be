#pragma once
// The story server's request URLs. Each is the base URL (scheme, address,
// port, no trailing slash) with a path appended directly. Tags and story ids
// may come from users or from server data, so they are always inserted
// percent-encoded; the filter keys keep their raw brackets and dollar signs,
// which the server reads either way.
#include <string>
#include <string_view>

namespace vesk {

// Page size of the location query and of the related-stories query.
inline constexpr int kStoryPageSize = 50;
// Metres per degree of latitude used for the location box.
inline constexpr double kMetresPerDegree = 111000.0;

// The login endpoint: base + "/api/auth/local".
std::string LoginUrl(std::string_view baseUrl);

// The newest stories: ".../api/stories?populate=*&_sort=id:desc&pagination[limit]=N".
std::string AllStoriesUrl(std::string_view baseUrl, int maxResults);

// The newest stories of one tag.
std::string StoriesByTagUrl(std::string_view baseUrl, int maxResults, std::string_view tag);

// The stories inside a latitude/longitude box around a position, `radius`
// metres each way; bounds in 15-digit general notation, page size 50.
std::string StoriesByLocationUrl(std::string_view baseUrl, float latitude, float longitude, float radius);

// One story: base + "/api/stories/" + the id as one path segment.
std::string StoryUrl(std::string_view baseUrl, std::string_view storyId);

// Every story of a tag, newest first, page size 50 (legacy "_sort"/"_limit" names).
std::string RelatedStoriesUrl(std::string_view baseUrl, std::string_view tag);

// The collection itself (create) and the picture upload endpoint.
std::string StoriesUrl(std::string_view baseUrl);
std::string UploadUrl(std::string_view baseUrl);

}  // namespace vesk
