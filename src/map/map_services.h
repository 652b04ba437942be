#pragma once
// The external map services the browsing scenes call, as the deployment
// configuration names them: the place search (a Nominatim-style search
// service) and the slippy-map tile service. Both get the app's fixed,
// identifying User-Agent, as their usage policies ask.
//
// Keys (each with its VESK_ environment override):
//   map_search_url         base URL of the search service ("…/" + "search?q=…")
//   map_tile_url           tile URL template with {z}, {x} and {y}
//   map_tile_requests      tile requests in flight at once (1..16; 1 = one after the other), default 6
//   map_tile_cache_mb      size cap of the tile cache in the data directory (0 = no cache), default 20
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/app_paths.h"
#include "platform/engine/deployment_config.h"

namespace vesk {

inline constexpr const char* kMapUserAgent = "Vesk/0.1 (place stories app)";

// The search service's base URL; empty when the deployment names none.
std::string MapSearchUrl(const DeploymentConfig& deployment);
// The tile URL template; empty when the deployment names none.
std::string MapTileUrl(const DeploymentConfig& deployment);
int MapTileParallelRequests(const DeploymentConfig& deployment);
std::uint64_t MapTileCacheBytes(const DeploymentConfig& deployment);
// Where the tile cache lives: the data directory's "tile_cache".
std::string MapTileCacheDirectory(const AppPaths& paths);

// The search request for a place name: base + "search?q=" + the name,
// percent-encoded, + "&format=json&limit=1" (a "/" is put between base and
// path when the base lacks one). Empty when there is no base URL.
std::string PlaceSearchUrl(std::string_view baseUrl, std::string_view query);

struct PlaceFound {
    float latitude = 0;
    float longitude = 0;
};
// The first result of a search answer: a JSON array whose element 0 holds
// "lat" and "lon" as decimal numbers (the service writes them as strings).
// nullopt for an empty result ("[]"), an answer that is not such an array,
// or coordinates that are not numbers within ±90 / ±180.
std::optional<PlaceFound> ParsePlaceSearchAnswer(std::string_view body);

}  // namespace vesk
