// The place search's request and the reading of its answers, and the map
// services' deployment settings.
#include "map/map_services.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

// Checks the plain functions behind the map's outside services, without a scene or a server:
// building the search address, reading a place out of an answer, and turning deployment texts into
// tile limits. Bad input is part of the contract in each: it gives an empty address, no place, or
// a default or bounded number.
TEST(MapServicesTest, SearchUrlEscapesTheNameAndAsksForOneJsonResult) {
    EXPECT_EQ(PlaceSearchUrl("https://search.test/", "Old Harbour"),
              "https://search.test/search?q=Old%20Harbour&format=json&limit=1");
    // A missing slash after the base is added, and characters that would split the query are
    // escaped; "é" becomes its two UTF-8 bytes, %C3%A9.
    EXPECT_EQ(PlaceSearchUrl("http://127.0.0.1:9/base", "a&b=c#d/é"),
              "http://127.0.0.1:9/base/search?q=a%26b%3Dc%23d%2F%C3%A9&format=json&limit=1");
    // Without a base there is no address at all, not a relative one.
    EXPECT_EQ(PlaceSearchUrl("", "x"), "");
}

TEST(MapServicesTest, SearchAnswers) {
    struct Case {
        const char* what;
        const char* body;
        bool found;
        float lat = 0, lon = 0;
    };
    // Coordinates may be strings or numbers, but both must be present and in range: 91 exceeds the
    // latitude limit of 90, and -180.5 passes the longitude limit of -180.
    const Case cases[] = {
        {"a result as the service writes it",
         R"([{"place_id":1,"lat":"44.3925000","lon":"8.9768000","display_name":"Old Harbour"}])", true, 44.3925f,
         8.9768f},
        {"numbers instead of strings", R"([{"lat":44.39,"lon":8.98}])", true, 44.39f, 8.98f},
        {"the first of several", R"( [{"lat":"1","lon":"2"},{"lat":"3","lon":"4"}] )", true, 1, 2},
        {"an unknown place", "[]", false},
        {"empty", "", false},
        {"not JSON", "[{lat", false},
        {"HTML", "<!DOCTYPE html><html><body>Bad Gateway</body></html>", false},
        {"an error object", R"({"error":{"code":400,"message":"Nothing to search for."}})", false},
        {"no longitude", R"([{"lat":"44.39"}])", false},
        {"a word for a number", R"([{"lat":"north","lon":"8.98"}])", false},
        {"beyond the pole", R"([{"lat":"91","lon":"8.98"}])", false},
        {"beyond the date line", R"([{"lat":"44","lon":"-180.5"}])", false},
        {"an element that is no object", R"(["44.39"])", false},
    };
    for (const auto& c : cases) {
        const auto place = ParsePlaceSearchAnswer(c.body);
        // An assertion that ends the test, since the lines below read the place.
        ASSERT_EQ(place.has_value(), c.found) << c.what;
        if (!place) continue;
        EXPECT_FLOAT_EQ(place->latitude, c.lat) << c.what;
        EXPECT_FLOAT_EQ(place->longitude, c.lon) << c.what;
    }
}

TEST(MapServicesTest, TileSettingsComeFromTheDeploymentWithSaneBounds) {
    struct Case {
        const char* requests;
        const char* cacheMb;
        int expectedRequests;
        std::uint64_t expectedBytes;
    };
    // Fractions of a request are cut off (2.7 gives 2) while fractions of a megabyte count (0.5
    // gives 512 KiB). Numbers out of range go to the nearest bound, 100 to 16 and -3 to 0, and
    // words fall back to the defaults.
    const Case cases[] = {
        {nullptr, nullptr, 6, 20ull << 20},  // unset: the defaults
        {"1", "0", 1, 0},                    // one at a time, no cache
        {"2.7", "0.5", 2, 512ull << 10},
        {"100", "-3", 16, 0},
        {"many", "lots", 6, 20ull << 20},
    };
    for (const auto& c : cases) {
        DeploymentConfig config;
        // A null entry leaves the key out altogether, which is a different case from an unreadable
        // value though both end at the default.
        if (c.requests) config.extra["map_tile_requests"] = c.requests;
        if (c.cacheMb) config.extra["map_tile_cache_mb"] = c.cacheMb;
        EXPECT_EQ(MapTileParallelRequests(config), c.expectedRequests) << (c.requests ? c.requests : "unset");
        EXPECT_EQ(MapTileCacheBytes(config), c.expectedBytes) << (c.cacheMb ? c.cacheMb : "unset");
    }
}

}  // namespace
}  // namespace vesk
