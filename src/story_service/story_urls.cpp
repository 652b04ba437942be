/*
 * Builds the story server's request URLs by joining the base URL to a fixed path and, for queries,
 * appending limits and filters. The functions keep no state and do not check the base. Text from
 * outside, tags and ids, goes through PercentEncode, while numbers are formatted directly.
 */
#include "story_service/story_urls.h"

#include <cmath>

#include "platform/engine/text_format.h"
#include "platform/net/http_form.h"

namespace vesk {
namespace {
std::string Join(std::string_view base, std::string_view path) {
    std::string out;
    // The spare 64 bytes leave room for the query parts that callers append to the returned
    // string.
    out.reserve(base.size() + path.size() + 64);
    out.append(base);
    out.append(path);
    return out;
}
}  // namespace

std::string LoginUrl(std::string_view baseUrl) {
    return Join(baseUrl, "/api/auth/local");
}

std::string StoriesUrl(std::string_view baseUrl) {
    return Join(baseUrl, "/api/stories");
}

std::string UploadUrl(std::string_view baseUrl) {
    return Join(baseUrl, "/api/upload");
}

std::string AllStoriesUrl(std::string_view baseUrl, int maxResults) {
    return Join(baseUrl, "/api/stories?populate=*&_sort=id:desc&") + "pagination[limit]=" + std::to_string(maxResults);
}

// Encoding the tag keeps a character such as & inside the filter value instead of starting a new
// parameter.
std::string StoriesByTagUrl(std::string_view baseUrl, int maxResults, std::string_view tag) {
    return Join(baseUrl, "/api/stories?sort[0]=id:desc&") + "pagination[limit]=" + std::to_string(maxResults) + "&" +
           "filters[tag][$eq]=" + PercentEncode(tag) + "&populate=*";
}

std::string StoriesByLocationUrl(std::string_view baseUrl, float latitude, float longitude, float radius) {
    const double r = static_cast<double>(radius);
    // A radius of 555 metres gives 0.005 degrees each way.
    const double dLat = r / kMetresPerDegree;
    // The cosine is taken in single precision, the rest in double.
    const float c = std::cos(latitude * 0.017453292f);
    // Degrees of longitude shrink with the cosine of the latitude, so the box needs more of them
    // away from the equator: at latitude 60 the cosine is 0.5, and 555 metres become about 0.01
    // degrees.
    const double dLon = r / (static_cast<double>(c) * kMetresPerDegree);
    const double lat = latitude;
    const double lon = longitude;
    return Join(baseUrl, "/api/stories?populate=*&") + "filters[latitude][$gte]=" + FormatGeneral(lat - dLat) + "&" +
           "filters[latitude][$lte]=" + FormatGeneral(lat + dLat) + "&" +
           "filters[longitude][$gte]=" + FormatGeneral(lon - dLon) + "&" +
           "filters[longitude][$lte]=" + FormatGeneral(lon + dLon) + "&" +
           "pagination[limit]=" + std::to_string(kStoryPageSize);
}

std::string StoryUrl(std::string_view baseUrl, std::string_view storyId) {
    return Join(baseUrl, "/api/stories/") + PercentEncode(storyId);
}

std::string RelatedStoriesUrl(std::string_view baseUrl, std::string_view tag) {
    return Join(baseUrl, "/api/stories?populate=*&_sort=id:desc&_limit=") + std::to_string(kStoryPageSize) +
           "&filters[tag][$eq]=" + PercentEncode(tag);
}

}  // namespace vesk
