// The "Map" scene against the real story server and the repository's two map
// stand-ins (standins/place_search, standins/map_tiles), each started here on
// a free port with a data folder of its own: the server's published stories
// as markers, a place search, and the street-map layer's tiles.
//
// Needs the story server as the other integration tests do (skipped without
// one unless VESK_REQUIRE_STORY_SERVER=1) and python3 for the stand-ins.
#include <gtest/gtest.h>

#include "map/interactive_map.h"
#include "map/map_services.h"
#include "map/osm_map_grid.h"
#include "map/slippy_tiles.h"
#include "platform/engine/deployment_config.h"
#include "platform/net/json_util.h"
#include "platform/services/location.h"
#include "shell/save_system.h"
#include "support/standin_process.h"
#include "support/story_server.h"
#include "support/test_app.h"

namespace vesk {
namespace {

class MapIntegrationTest : public ::testing::Test {
protected:
    std::unique_ptr<test::StandinProcess> search;
    std::unique_ptr<test::StandinProcess> tiles;
    std::unique_ptr<test::TestApp> app;

    void SetUp() override {
        auto deployment = LoadDeploymentConfig(test::DeploymentConfigPath());
        if (!deployment) GTEST_SKIP() << "deployment config: " << deployment.error();
        const std::string base = deployment->storyServerUrl;
        if (!test::StoryServerAnswers(base)) VESK_SKIP_WITHOUT_STORY_SERVER("no story server answers at " << base);
        search = std::make_unique<test::StandinProcess>("place_search");
        tiles = std::make_unique<test::StandinProcess>("map_tiles");
        ASSERT_TRUE(search->ready()) << search->error();
        ASSERT_TRUE(tiles->ready()) << tiles->error();
        deployment->extra["map_search_url"] = search->url();
        deployment->extra["map_tile_url"] = tiles->url();

        app = std::make_unique<test::TestApp>(SimPhoneOptions{}, true);
        app->engine().deployment() = *deployment;
        AppData settings;
        settings.serverIp = base;
        SaveSystem::Save(app->engine(), settings);
        // The user stands in the old town, inside the map.
        app->engine().services().Set<ILocationService>(
            std::make_unique<FixedLocationService>(LocationInfo{44.3911f, 8.9815f, 9, 5, 5, 0}));
        app->engine().services().Set<ICompass>(std::make_unique<FixedCompass>(0));
        app->RegisterAppScenes();
    }
    void TearDown() override { app.reset(); }

    std::size_t Count(const std::string& container, const std::string& prefix) {
        std::size_t n = 0;
        for (auto& c : app->Object(container).children()) n += !c->destroyed() && c->name().starts_with(prefix);
        return n;
    }
    // The published stories of the server's last list answer, as the story
    // client logged it (other tests may add stories between two answers).
    std::size_t PublishedInAnswer() {
        std::size_t n = 0;
        for (const auto& l : app->logs()) {
            if (!l.text.starts_with("Response: {\"data\":[")) continue;
            const auto list = ParseJson(l.text.substr(10));
            std::size_t read = 0;
            n = 0;
            for (const Json& item : *JsonGet(*list, "data")) {
                if (read++ == InteractiveMap::kListSize) break;
                n += JsonBool(JsonPath(item, {"attributes", "isPublished"})) != false;
            }
        }
        return n;
    }
    std::size_t Answers() {
        std::size_t n = 0;
        for (const auto& l : app->logs()) n += l.text.starts_with("Response: {\"data\":[");
        return n;
    }
};

TEST_F(MapIntegrationTest, StoriesSearchAndStreetMapFromTheRealServices) {
    app->Load("Map");
    auto* map = app->Object("InteractiveMap").GetComponent<InteractiveMap>();
    ASSERT_TRUE(app->RunUntil([&] { return map->storiesReceived && PublishedInAnswer() > 0; }, 30));
    app->Run(0.5);
    const std::size_t published = PublishedInAnswer();
    EXPECT_EQ(Count("mapContainer", "StoryMarker_"), published);
    EXPECT_TRUE(app->Object("mapContainer").FindChild("StoryMarker_Harbour Lighthouse"));

    // The place search: the stand-in knows the seeded places.
    app->Type("SearchPlaceInput", "Old Harbour");
    ASSERT_TRUE(app->RunUntil([&] { return app->Logged("Place found: Old Harbour (44.3925, 8.9768)"); }, 10));
    ASSERT_TRUE(app->RunUntil([&] { return Answers() == 2; }, 30));
    app->Run(5);
    EXPECT_EQ(Count("mapContainer", "StoryMarker_"), PublishedInAnswer()) << "each story once after the reload";
    app->Type("SearchPlaceInput", "Atlantis");
    ASSERT_TRUE(app->RunUntil([&] { return app->Logged("No place found for: Atlantis"); }, 10));
    EXPECT_FLOAT_EQ(map->latitude, 44.3925f);

    // The street map around the searched place.
    app->Press("StreetMapToggle");
    auto* grid = app->Object("StreetMapLayer").GetComponent<OSMMapGrid>();
    ASSERT_TRUE(app->RunUntil([&] { return grid->lastZoom == 18 && !grid->isFetchingTiles; }, 20));
    EXPECT_EQ(Count("TileContainer", "Tile"), 28u);
    const TileCoords centre = LatLonToTileCoords(44.3925f, 8.9768f, 18);
    EXPECT_TRUE(app->Logged("Successfully fetched tile at " + tiles->baseUrl() + "/18/" + std::to_string(centre.x) +
                            "/" + std::to_string(centre.y) + ".png"));

    // The stand-in logs a request after it has answered it: its last line may follow the tile.
    EXPECT_EQ(tiles->RequestLogOf(28).size(), 28u);
    // Both services saw the app's identifying User-Agent on every request.
    for (const auto* standin : {search.get(), tiles.get()}) {
        const auto log = standin->RequestLog();
        EXPECT_FALSE(log.empty());
        for (const auto& line : log) {
            const auto entry = ParseJson(line);
            ASSERT_TRUE(entry) << line;
            EXPECT_EQ(JsonString(JsonGet(*entry, "user_agent")), std::string(kMapUserAgent)) << line;
            EXPECT_EQ(JsonNumber(JsonGet(*entry, "status")), 200) << line;
        }
    }
}

}  // namespace
}  // namespace vesk
