// The tile grid against an HTTP fixture tile service: the order tiles are
// created and logged in (also when answers come back out of order),
// overlapping requests, the cache, faulty tiles, and the refresher.
#include "map/osm_map_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <regex>

#include "platform/engine/scene_object.h"
#include "platform/media/texture_download.h"
#include "platform/net/http_cache.h"
#include "platform/ui/ui_graphics.h"
#include "platform/ui/ui_rect.h"
#include "support/detail_panel_fixture.h"
#include "ui_kit/ui_factory.h"

namespace vesk {
namespace {
using test::SolidPng;

// Column 2, row 3 of the 4 x 7 grid, so the grid spans x 137523 to 137526 and y 94884 to 94890.
// IndexOf and TileUrl both count from here.
constexpr TileCoords kCentre{137525, 94887};  // the grid's default position at zoom 18

// Tile numbers of a request path "/18/X/Y.png".
bool TileOf(const std::string& path, int& x, int& y) {
    // Compiled on the first call and only read afterwards, so the server's handler threads can
    // share it. The minus signs are accepted because the grid does not wrap its tile numbers.
    static const std::regex pattern(R"(^/18/(-?\d+)/(-?\d+)\.png$)");
    std::smatch m;
    if (!std::regex_match(path, m, pattern)) return false;
    x = std::stoi(m[1]);
    y = std::stoi(m[2]);
    return true;
}

// Grid index (column-major, as fetched) of a request path.
int IndexOf(const std::string& path) {
    // Example: /18/137524/94884.png gives (1) * 7 + 0 = 7, the top of the second column. A path of
    // another shape or zoom gives -1, but a tile outside the grid is not caught and gets a
    // meaningless index.
    int x = 0, y = 0;
    if (!TileOf(path, x, y)) return -1;
    return (x - kCentre.x + 2) * 7 + (y - kCentre.y + 3);
}

// Builds a scene with one grid whose tile URL points at a local server. A test calls ServeTiles to
// set the answers, adjusts the grid's fields, runs Fetch and then compares the container's
// children, the log and the server's records with values computed from the grid index.
class OSMMapGridTest : public ::testing::Test {
protected:
    // Before the server: its threads may still answer while the test ends.
    const std::string tilePng = [] {
        auto bytes = SolidPng(256, 256, 90, 140, 200);
        return std::string(bytes.begin(), bytes.end());
    }();
    // Requests in flight at once, as the server sees them.
    std::atomic<int> inFlight{0};
    // High-water mark of inFlight, written by the handler threads and read by a test once its
    // fetch is over.
    std::atomic<int> mostInFlight{0};

    // Declared before the app, so it is destroyed after it and is still there while the app shuts
    // down.
    HttpFixtureServer server;
    test::TestApp app{{}, true};
    // Not owned: the component belongs to the scene, and the pointer is null until the scene
    // callback has run.
    OSMMapGrid* grid = nullptr;

    void SetUp() override {
        app.engine().scenes().Register("Grid", [this](Scene& scene) {
            SceneObject& canvas = ui::CreateCanvas(scene);
            SceneObject& container = ui::CreateRect(scene, canvas, "TileContainer", {0, 0}, {10, 10});
            grid = &canvas.AddComponent<OSMMapGrid>();
            grid->mapContainer = container.GetComponent<RectTransform>();
            grid->tileServerUrl = server.BaseUrl() + "/{z}/{x}/{y}.png";
            // 4 x 4 pixels of 4 bytes make the 64 bytes. The marker needs this picture; without it
            // the grid logs an error instead.
            grid->circleSprite = MakeTexture(Image{4, 4, std::vector<std::uint8_t>(64, 255)});
            grid->userAgent = "Vesk-test/1";
        });
        app.Load("Grid");
        // Derives the centre tile from the grid's position and zoom. The expected indices and URLs
        // all rest on it, so a mismatch is fatal here and the test body does not run.
        grid->UpdateTileCoordinates();
        ASSERT_EQ(grid->centerTileCoords, kCentre);
    }

    // Answers every tile after `delay(index)`, counting overlap.
    void ServeTiles(std::function<std::chrono::milliseconds(int)> delay,
                    std::function<FixtureResponse(int)> answer = {}) {
        // The two functions are captured by value because the handler runs long after ServeTiles
        // has returned.
        server.Route("/*", [this, delay, answer](const RecordedRequest& r) {
            const int index = IndexOf(r.path);
            const int now = ++inFlight;
            int seen = mostInFlight.load();
            // Raises the maximum without a lock. A failed exchange reloads `seen`: with now = 3
            // and seen = 2, if another thread stores 4 first, the loop sees 3 > 4 is false and
            // keeps the 4.
            while (now > seen && !mostInFlight.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::sleep_for(delay(index));
            // Counted down before the answer leaves. Otherwise the client could send its next
            // request while this one still counted, and the maximum could exceed the grid's limit.
            --inFlight;
            // An empty function tests false, which selects the plain tile. Its max-age is what
            // lets the cache test reuse the answers.
            if (answer) return answer(index);
            return FixtureResponse::Bytes(tilePng, "image/png").WithHeader("Cache-Control", "max-age=3600");
        });
    }

    // Drives the app until the grid clears its fetching flag; the result is false when the time
    // runs out first.
    bool Fetch(double seconds = 20) {
        grid->UpdateMap();
        return app.RunUntil([&] { return !grid->isFetchingTiles; }, seconds);
    }

    // Direct children in list order. Objects already marked destroyed may still be listed, so they
    // are skipped.
    std::vector<SceneObject*> Children(const std::string& name) {
        std::vector<SceneObject*> out;
        for (auto& c : grid->mapContainer->gameObject().children())
            if (!c->destroyed() && c->name() == name) out.push_back(c.get());
        return out;
    }
    std::vector<Vec2> TilePositions() {
        std::vector<Vec2> out;
        for (auto* t : Children("Tile")) out.push_back(t->GetComponent<RectTransform>()->anchoredPosition);
        return out;
    }
    // The grid's own log lines, in order.
    std::vector<std::string> TileLog() {
        std::vector<std::string> out;
        // Successes and failed requests share "tile at "; an answer that yields no picture is
        // worded differently and needs the second test.
        for (const auto& l : app.logs())
            if (l.text.find("tile at ") != std::string::npos || l.text.starts_with("Texture is null"))
                out.push_back(l.text);
        return out;
    }
    // The inverse of IndexOf: index 27 gives column 27 / 7 = 3 and row 27 % 7 = 6, hence
    // /18/137526/94890.png.
    std::string TileUrl(int index) const {
        return server.BaseUrl() + "/18/" + std::to_string(kCentre.x - 2 + index / 7) + "/" +
               std::to_string(kCentre.y - 3 + index % 7) + ".png";
    }
    // Expected positions in index order, x outermost: index 8 is column 1, row 1, at (-256, 384).
    static std::vector<Vec2> GridPositions() {
        std::vector<Vec2> out;
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 7; ++y) out.push_back(TileOffset(x, y, 4, 7, 256));
        return out;
    }
};

TEST_F(OSMMapGridTest, OverlappingRequestsKeepTheOneByOneOrderOfTilesAndLogLines) {
    // Later tiles answer sooner: the answers arrive in about the reverse order.
    ServeTiles([](int index) { return std::chrono::milliseconds(5 * (28 - index)); });
    // Of the first six requests, tile 0 waits 5 * 28 = 140 ms and tile 5 only 115 ms, so creating
    // tiles on arrival would put them in the wrong order.
    grid->maxParallelRequests = 6;
    ASSERT_TRUE(Fetch());

    EXPECT_EQ(TilePositions(), GridPositions());
    std::vector<std::string> expected;
    for (int i = 0; i < 28; ++i) expected.push_back("Successfully fetched tile at " + TileUrl(i));
    EXPECT_EQ(TileLog(), expected);
    // Without real overlap the order checks above would prove nothing.
    EXPECT_GT(mostInFlight.load(), 1);
    EXPECT_LE(mostInFlight.load(), 6);
    // Requests still go out in grid order, each with the identifying User-Agent.
    std::vector<RecordedRequest> tiles;
    for (const auto& r : server.Requests())
        if (IndexOf(r.path) >= 0) tiles.push_back(r);
    ASSERT_EQ(tiles.size(), 28u);
    for (const auto& r : tiles) EXPECT_EQ(r.Header("User-Agent"), "Vesk-test/1");

    // After the last tile: the container fits the grid and the marker is on the position.
    EXPECT_EQ(grid->mapContainer->size(), Vec2(1024, 1792));
    EXPECT_EQ(grid->mapContainer->anchoredPosition, Vec2(0, 0));
    ASSERT_EQ(Children("Marker").size(), 1u);
    const auto* marker = Children("Marker")[0]->GetComponent<RectTransform>();
    EXPECT_EQ(marker->size(), Vec2(32, 32));
    EXPECT_EQ(marker->anchoredPosition, LatLonToTileRelativePixelPosition(grid->latitude, grid->longitude, 18, 256));
    EXPECT_EQ(grid->mapContainer->gameObject().children().back()->name(), "Marker");
}

TEST_F(OSMMapGridTest, OneRequestAtATimeWhenTheDeploymentAsksForIt) {
    ServeTiles([](int) { return std::chrono::milliseconds(2); });
    grid->maxParallelRequests = 1;
    ASSERT_TRUE(Fetch());
    EXPECT_EQ(TilePositions(), GridPositions());
    // Exactly 1 rather than at most 1, which also shows that the server was reached. The 2 ms
    // delay gives an overlap time to show.
    EXPECT_EQ(mostInFlight.load(), 1);
}

TEST_F(OSMMapGridTest, TheCacheAnswersTheTilesOfARepeatedRefresh) {
    ServeTiles([](int) { return std::chrono::milliseconds(0); });
    grid->maxParallelRequests = 6;
    // 8 << 20 is 8 MiB, in a folder under the app's own data directory.
    grid->tileCache = std::make_shared<HttpCache>((app.dataDir() / "tile_cache").string(), 8 << 20);
    ASSERT_TRUE(Fetch());
    EXPECT_EQ(server.RequestCount(), 28u);
    // Drops the first refresh's log lines, so the 28 counted below belong to the second. The
    // server's request count is separate and keeps running.
    app.ClearRecords();
    ASSERT_TRUE(Fetch());
    EXPECT_EQ(server.RequestCount(), 28u) << "every tile of the second refresh came from the cache";
    EXPECT_EQ(TilePositions(), GridPositions());
    EXPECT_EQ(TileLog().size(), 28u);
    EXPECT_EQ(grid->tileCache->entryCount(), 28u);
}

TEST_F(OSMMapGridTest, FaultyTilesLeaveGapsAndTheGridStillFinishes) {
    const auto huge = SolidPng(9000, 2, 1, 2, 3);  // wider than any picture the app decodes
    const std::string hugePng(huge.begin(), huge.end());
    // A third of the 1500 ms that tile 4 takes, so that request times out while the others are
    // answered without delay.
    grid->requestTimeoutSeconds = 0.5;
    grid->maxParallelRequests = 6;
    ServeTiles([](int index) { return std::chrono::milliseconds(index == 4 ? 1500 : 0); },
               [this, hugePng](int index) {
                   switch (index) {
                       case 1:
                           return FixtureResponse::Status(404);
                       case 2:
                           return FixtureResponse::Html();  // a 200 that is no picture
                       case 3:
                           return FixtureResponse::Bytes(hugePng, "image/png");
                       default:
                           return FixtureResponse::Bytes(tilePng, "image/png");
                   }
               });
    ASSERT_TRUE(Fetch(30));

    auto positions = GridPositions();
    // Erased from the highest index down, since each erase shifts what follows: removing 1 first
    // would move tile 2 into its place.
    for (int gap : {4, 3, 2, 1}) positions.erase(positions.begin() + gap);
    EXPECT_EQ(TilePositions(), positions);
    const auto log = TileLog();
    // Each tile leaves one line whether it succeeds or not, so a log index is also a grid index.
    ASSERT_EQ(log.size(), 28u);
    EXPECT_EQ(log[1], "Error fetching tile at " + TileUrl(1) + ": HTTP/1.1 404 Not Found");
    EXPECT_EQ(log[2], "Texture is null for URL: " + TileUrl(2));
    EXPECT_EQ(log[3], "Texture is null for URL: " + TileUrl(3));
    EXPECT_TRUE(log[4].starts_with("Error fetching tile at " + TileUrl(4) + ": Operation timed out")) << log[4];
    EXPECT_EQ(log[5], "Successfully fetched tile at " + TileUrl(5));
    EXPECT_TRUE(app.Logged("Error fetching tile at " + TileUrl(1) + ": HTTP/1.1 404 Not Found"));
    EXPECT_EQ(grid->mapContainer->size(), Vec2(1024, 1792));
    EXPECT_EQ(Children("Marker").size(), 1u);
}

TEST_F(OSMMapGridTest, AnUnreachableServiceStillSizesTheContainerAndPlacesTheMarker) {
    RefusingPort refusing;
    grid->tileServerUrl = refusing.BaseUrl() + "/{z}/{x}/{y}.png";
    grid->maxParallelRequests = 6;
    ASSERT_TRUE(Fetch());
    EXPECT_TRUE(Children("Tile").empty());
    int errors = 0;
    for (const auto& l : app.logs())
        errors += l.level == LogLevel::Error && l.text.starts_with("Error fetching tile at ");
    // One error per tile: a refused connection does not stop the rest of the grid.
    EXPECT_EQ(errors, 28);
    EXPECT_EQ(grid->mapContainer->size(), Vec2(1024, 1792));
    EXPECT_EQ(Children("Marker").size(), 1u);

    // Without the marker's picture only the marker is left out, with an error.
    grid->circleSprite = nullptr;
    ASSERT_TRUE(Fetch());
    // The marker of the first fetch must be gone too, since a refresh clears the container.
    EXPECT_TRUE(Children("Marker").empty());
    EXPECT_TRUE(app.Logged("Circle Sprite is not assigned."));
}

TEST_F(OSMMapGridTest, TheRefresherFetchesAtStartAndWhenThePositionOrZoomChanges) {
    ServeTiles([](int) { return std::chrono::milliseconds(0); });
    grid->maxParallelRequests = 6;
    grid->StartPeriodicRefresh();
    app.Run(3);
    EXPECT_EQ(server.RequestCount(), 28u) << "the first check refreshes (the last zoom starts at 0)";
    EXPECT_EQ(grid->lastZoom, 18);
    // Requests now start with /17/, so IndexOf yields -1 for them; the catch-all route and the
    // constant delay still serve them.
    grid->zoom = 17;
    // Both conditions are needed: the flag is also false before the change is noticed, and the
    // 56th request arrives before its tile exists. A timeout is caught by the count below.
    app.RunUntil([&] { return server.RequestCount() >= 56u && !grid->isFetchingTiles; }, 5);
    // Leaves time for an unwanted further refresh to show up in the count.
    app.Run(2);
    EXPECT_EQ(server.RequestCount(), 56u);
    EXPECT_EQ(grid->centerTileCoords, LatLonToTileCoords(grid->latitude, grid->longitude, 17));
    EXPECT_EQ(Children("Tile").size(), 28u) << "a refresh starts from an empty container";
}

// Tells three outcomes apart: a picture, a successful answer without a usable picture, and a
// failed request.
TEST(TextureDownloadTest, ReportsWhyNoPictureCameOfAnAnswer) {
    HttpFixtureServer server;
    test::TestApp app{{}, true};
    const auto huge = SolidPng(8193, 1, 0, 0, 0);
    server.Route("/ok.png", FixtureResponse::Bytes(SolidPng(3, 2, 1, 2, 3), "text/plain"));  // bytes decide
    server.Route("/huge.png", FixtureResponse::Bytes(huge, "image/png"));
    server.Route("/text", FixtureResponse::Text(200, "hello"));
    server.Route("/gone.png", FixtureResponse::Status(410));

    // Keeps the path with its download, because the downloads may finish in any order.
    struct Result {
        std::string path;
        TextureDownload download;
    };
    std::vector<Result> results;
    class Fetcher : public Component {
    public:
        std::vector<Result>* out = nullptr;
        std::string base;
        void Go(const std::string& path) { StartRoutine(Run(path)); }

    private:
        // Taken by value so that the text lives in the coroutine's frame; a reference would dangle
        // once Go's caller dropped its temporary string.
        Routine Run(std::string path) {
            TextureDownload d;
            HttpRequest request;
            request.method = HttpMethod::Get;
            request.url = base + path;
            // `d` also lives in that frame, so its address stays valid while the routine is
            // suspended.
            co_await DownloadTexture(std::move(request), nullptr, &d);
            out->push_back({path, std::move(d)});
        }
    };
    Fetcher* fetcher = nullptr;
    app.engine().scenes().Register("F", [&](Scene& scene) {
        fetcher = &scene.CreateObject("F").AddComponent<Fetcher>();
        fetcher->out = &results;
        fetcher->base = server.BaseUrl();
    });
    app.Load("F");
    // Starts all four without waiting; each adds its result only when its download is done, so
    // four results mean all have finished.
    for (const char* path : {"/ok.png", "/huge.png", "/text", "/gone.png"}) fetcher->Go(path);
    ASSERT_TRUE(app.RunUntil([&] { return results.size() == 4; }, 10));
    std::map<std::string, TextureDownload> by;
    for (auto& r : results) by[r.path] = r.download;
    ASSERT_TRUE(by["/ok.png"].texture);
    EXPECT_EQ(by["/ok.png"].texture->width(), 3);
    // `ok` speaks of the HTTP answer alone; a missing texture is explained in `error`.
    EXPECT_TRUE(by["/huge.png"].ok);
    EXPECT_FALSE(by["/huge.png"].texture);
    EXPECT_NE(by["/huge.png"].error.find("too large"), std::string::npos) << by["/huge.png"].error;
    EXPECT_TRUE(by["/text"].ok);
    EXPECT_FALSE(by["/text"].texture);
    EXPECT_FALSE(by["/text"].error.empty());
    EXPECT_FALSE(by["/gone.png"].ok);
    EXPECT_EQ(by["/gone.png"].status, 410);
    EXPECT_TRUE(by["/gone.png"].error.starts_with("HTTP/1.1 410")) << by["/gone.png"].error;
}

}  // namespace
}  // namespace vesk
