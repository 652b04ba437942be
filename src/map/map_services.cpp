/*
 * Turns deployment settings into values the map scene can use directly, and handles both ends of a
 * place search: building the request URL and reading the answer. Numeric settings are forced into
 * fixed ranges here, so callers need no checks of their own.
 */
#include "map/map_services.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/text_format.h"
#include "platform/net/http_form.h"
#include "platform/net/json_util.h"

namespace vesk {
namespace {

constexpr int kDefaultTileRequests = 6;
constexpr int kMaxTileRequests = 16;
constexpr double kDefaultTileCacheMb = 20;
constexpr double kMaxTileCacheMb = 4096;

// A value that does not parse as a number counts as not set and gives the fallback. The range is
// up to the caller.
double NumberSetting(const DeploymentConfig& deployment, const char* key, double fallback) {
    const auto value = ParseGeneralNumber(deployment.Value(key, ""));
    return value ? *value : fallback;
}

std::optional<double> Degrees(const Json* value, double limit) {
    const auto number = JsonNumber(value);
    // The finite check is needed beside the limit: a comparison with NaN is false, so NaN would
    // pass the range test.
    if (!number || !std::isfinite(*number) || std::abs(*number) > limit) return std::nullopt;
    return number;
}

}  // namespace

std::string MapSearchUrl(const DeploymentConfig& deployment) {
    return deployment.Value("map_search_url", "");
}
std::string MapTileUrl(const DeploymentConfig& deployment) {
    return deployment.Value("map_tile_url", "");
}

int MapTileParallelRequests(const DeploymentConfig& deployment) {
    const double n = NumberSetting(deployment, "map_tile_requests", kDefaultTileRequests);
    // Clamped while still a double, so a huge setting cannot overflow the int: 2.9 gives 2, 0.5
    // gives 1 and 100 gives 16.
    return static_cast<int>(std::clamp(std::floor(n), 1.0, static_cast<double>(kMaxTileRequests)));
}

std::uint64_t MapTileCacheBytes(const DeploymentConfig& deployment) {
    const double mb =
        std::clamp(NumberSetting(deployment, "map_tile_cache_mb", kDefaultTileCacheMb), 0.0, kMaxTileCacheMb);
    // 20 MB gives 20971520 bytes. The 4096 MB cap is 2^32 bytes, one more than 32 bits can hold,
    // hence the 64-bit result.
    return static_cast<std::uint64_t>(mb * 1024 * 1024);
}

std::string MapTileCacheDirectory(const AppPaths& paths) {
    return paths.persistentDataPath() + "/tile_cache";
}

std::string PlaceSearchUrl(std::string_view baseUrl, std::string_view query) {
    if (baseUrl.empty()) return {};
    std::string url(baseUrl);
    if (url.back() != '/') url += '/';
    // Encoding the query keeps characters such as "&" or "#" inside the q parameter.
    return url + "search?q=" + PercentEncode(query) + "&format=json&limit=1";
}

std::optional<PlaceFound> ParsePlaceSearchAnswer(std::string_view body) {
    const auto answer = ParseJson(body);
    if (!answer || !answer->is_array() || answer->empty()) return std::nullopt;
    const Json& first = (*answer)[0];
    const auto lat = Degrees(JsonGet(first, "lat"), 90);
    const auto lon = Degrees(JsonGet(first, "lon"), 180);
    if (!lat || !lon) return std::nullopt;
    return PlaceFound{static_cast<float>(*lat), static_cast<float>(*lon)};
}

}  // namespace vesk
