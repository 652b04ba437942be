// Query URLs of the story client, exactly as they go on the wire.
#include "story_service/story_urls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/text_format.h"

namespace vesk {
namespace {

const std::string kBase = "http://127.0.0.1:60000";

TEST(StoryUrls, QueriesAreWrittenExactly) {
    struct Case {
        std::string got, want;
    };
    const std::vector<Case> cases = {
        {AllStoriesUrl(kBase, 50), kBase + "/api/stories?populate=*&_sort=id:desc&pagination[limit]=50"},
        {AllStoriesUrl(kBase, 0), kBase + "/api/stories?populate=*&_sort=id:desc&pagination[limit]=0"},
        {StoriesByTagUrl(kBase, 10, "place"),
         kBase + "/api/stories?sort[0]=id:desc&pagination[limit]=10&filters[tag][$eq]=place&populate=*"},
        {StoriesByLocationUrl(kBase, 0, 0, 1000),
         kBase + "/api/stories?populate=*&filters[latitude][$gte]=-0.00900900900900901"
                 "&filters[latitude][$lte]=0.00900900900900901&filters[longitude][$gte]=-0.00900900900900901"
                 "&filters[longitude][$lte]=0.00900900900900901&pagination[limit]=50"},
        {StoryUrl(kBase, "3"), kBase + "/api/stories/3"},
        {RelatedStoriesUrl(kBase, "place"),
         kBase + "/api/stories?populate=*&_sort=id:desc&_limit=50&filters[tag][$eq]=place"},
        {LoginUrl(kBase), kBase + "/api/auth/local"},
        {StoriesUrl(kBase), kBase + "/api/stories"},
        {UploadUrl(kBase), kBase + "/api/upload"},
        // The base URL is used as it stands, also when empty.
        {StoryUrl("", "7"), "/api/stories/7"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// Tags and ids may come from users or from the server: they must never add
// query parameters, path segments or fragments of their own.
TEST(StoryUrls, TagsAndIdsArePercentEncoded) {
    EXPECT_EQ(StoriesByTagUrl(kBase, 10, "a&b=c#d"),
              kBase + "/api/stories?sort[0]=id:desc&pagination[limit]=10&filters[tag][$eq]=a%26b%3Dc%23d&populate=*");
    EXPECT_EQ(RelatedStoriesUrl(kBase, "caf\xC3\xA9 bar"),
              kBase + "/api/stories?populate=*&_sort=id:desc&_limit=50&filters[tag][$eq]=caf%C3%A9%20bar");
    EXPECT_EQ(StoryUrl(kBase, "../upload?x=1"), kBase + "/api/stories/..%2Fupload%3Fx%3D1");
    EXPECT_EQ(StoryUrl(kBase, std::string("1\0"
                                          "2",
                                          3)),
              kBase + "/api/stories/1%002");
}

// Reads the four bounds back out of a location URL.
std::vector<double> Bounds(const std::string& url) {
    std::vector<double> out;
    for (const char* key : {"[latitude][$gte]=", "[latitude][$lte]=", "[longitude][$gte]=", "[longitude][$lte]="}) {
        auto at = url.find(key);
        EXPECT_NE(at, std::string::npos) << key;
        if (at == std::string::npos) return out;
        at += std::char_traits<char>::length(key);
        out.push_back(ParseGeneralNumber(url.substr(at, url.find('&', at) - at)).value_or(0));
    }
    return out;
}

TEST(StoryUrls, LocationBoxScalesWithTheRadiusAndWidensWithLatitude) {
    const auto base = Bounds(StoriesByLocationUrl(kBase, 44.39f, 8.98f, 1000));
    const auto wide = Bounds(StoriesByLocationUrl(kBase, 44.39f, 8.98f, 2500));
    ASSERT_EQ(base.size(), 4u);
    ASSERT_EQ(wide.size(), 4u);
    EXPECT_NEAR((wide[1] - wide[0]) / (base[1] - base[0]), 2.5, 1e-9);
    EXPECT_NEAR((wide[3] - wide[2]) / (base[3] - base[2]), 2.5, 1e-9);
    // Centred on the position given (as a float), one kilometre each way.
    EXPECT_NEAR((base[0] + base[1]) / 2, static_cast<double>(44.39f), 1e-12);
    EXPECT_NEAR(base[1] - base[0], 2000.0 / 111000.0, 1e-12);
    // Longitude degrees are shorter away from the equator: the box is wider there.
    const double cosine = std::cos(44.39f * 0.017453292f);
    EXPECT_NEAR(base[3] - base[2], 2000.0 / (cosine * 111000.0), 1e-12);
    // Negative positions, and the page size always 50.
    const std::string south = StoriesByLocationUrl(kBase, -33.5f, -70.25f, 1000);
    EXPECT_NE(south.find("filters[latitude][$gte]=-33.509009009009"), std::string::npos) << south;
    EXPECT_TRUE(south.ends_with("&pagination[limit]=50"));
}

}  // namespace
}  // namespace vesk
