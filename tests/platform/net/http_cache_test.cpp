// The disk cache of GET answers: which answers it keeps and for how long,
// its size cap, damaged files, and the awaiter that answers from it,
// revalidates and stores, against an HTTP fixture server.
#include "platform/net/http_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/engine/component.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "support/http_fixture.h"
#include "support/test_app.h"

namespace vesk {
namespace {
namespace fs = std::filesystem;

constexpr double kNow = 1'700'000'000;  // 2023-11-14T22:13:20Z
// The same instant as kNow in HTTP date form. The Expires values below are worked out from it, so
// the two constants have to change together: 23:13:20 is 3600 seconds later.
constexpr const char* kNowDate = "Tue, 14 Nov 2023 22:13:20 GMT";

HttpResponse Answer(std::string body, HttpHeaders headers, long status = 200) {
    HttpResponse r;
    r.ok = status < 400;
    r.status = status;
    r.body = std::move(body);
    r.headers = std::move(headers);
    return r;
}

TEST(HttpCacheTest, LifetimeFollowsCacheControlAndExpires) {
    struct Case {
        const char* what;
        long status;
        HttpHeaders headers;
        std::optional<double> seconds;  // nullopt: not kept
    };
    // Three outcomes are told apart: nullopt is not kept, 0 is kept but stale from the start,
    // which needs a validator to ask again with, and a positive number is fresh for that long. The
    // Age case shows the arithmetic: 600 - 100 = 500.
    const Case cases[] = {
        {"max-age", 200, {{"Cache-Control", "public, max-age=600"}}, 600},
        {"max-age wins over Expires",
         200,
         {{"Expires", "Tue, 14 Nov 2023 23:13:20 GMT"}, {"cache-control", "max-age=60"}},
         60},
        {"Expires against the answer's Date",
         200,
         {{"Date", kNowDate}, {"Expires", "Tue, 14 Nov 2023 23:13:20 GMT"}},
         3600},
        {"Expires against now without Date", 200, {{"Expires", "Tue, 14 Nov 2023 22:23:20 GMT"}}, 600},
        {"an Expires in the past", 200, {{"Expires", "Tue, 14 Nov 2023 21:13:20 GMT"}}, std::nullopt},
        {"an invalid Expires with a validator is stale", 200, {{"Expires", "0"}, {"ETag", "\"a\""}}, 0},
        {"Age counts against the lifetime", 200, {{"Cache-Control", "max-age=600"}, {"Age", "100"}}, 500},
        {"a quoted max-age", 200, {{"Cache-Control", "max-age=\"30\""}}, 30},
        {"a malformed max-age is stale", 200, {{"Cache-Control", "max-age=ten"}, {"ETag", "\"a\""}}, 0},
        {"no-cache keeps it only to revalidate",
         200,
         {{"Cache-Control", "no-cache, max-age=600"}, {"ETag", "\"e\""}},
         0},
        {"no-cache without a validator", 200, {{"Cache-Control", "no-cache"}}, std::nullopt},
        {"no-store", 200, {{"Cache-Control", "max-age=600"}, {"Cache-Control", "No-Store"}}, std::nullopt},
        {"Vary: *", 200, {{"Cache-Control", "max-age=600"}, {"Vary", "*"}}, std::nullopt},
        {"only a Last-Modified", 200, {{"Last-Modified", "Mon, 01 Jan 2024 00:00:00 GMT"}}, 0},
        {"nothing to go by", 200, {{"Content-Type", "image/png"}}, std::nullopt},
        {"not a 200", 404, {{"Cache-Control", "max-age=600"}}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto lifetime = CacheLifetimeOf(c.status, c.headers, kNow);
        ASSERT_EQ(lifetime.has_value(), c.seconds.has_value()) << c.what;
        if (lifetime) {
            EXPECT_DOUBLE_EQ(lifetime->seconds, *c.seconds) << c.what;
        }
    }
}

// Gives a test its own folder and a clock it can move by hand. Changing now takes effect in a
// cache that is already open, because clock reads the member on each call, so lifetimes run out
// without sleeping. A cache must not use the clock after the fixture is gone, since the lambda
// holds its address.
class HttpCacheFolderTest : public ::testing::Test {
protected:
    // The process id keeps test programs running side by side apart, the fixture's address the
    // fixtures within one process.
    fs::path dir = fs::temp_directory_path() / ("vesk-http-cache-" + std::to_string(::getpid()) + "-" +
                                                std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    double now = kNow;
    HttpCache::Clock clock = [this] { return now; };

    void TearDown() override { fs::remove_all(dir); }
    // Lists whatever lies in the folder, leftovers included, in no particular order. The iterator
    // throws if the folder does not exist, and the tests do not create it themselves, so a cache
    // has to be opened on it first.
    std::vector<fs::path> Files() const {
        std::vector<fs::path> out;
        for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path());
        return out;
    }
};

TEST_F(HttpCacheFolderTest, EntriesAreFreshForTheirLifetimeAndSurviveReopening) {
    {
        // The inner scope closes this cache, so what the second one finds has to come from disk.
        HttpCache cache(dir.string(), 1 << 20, clock);
        cache.Store("http://t/1.png", Answer("one", {{"Cache-Control", "max-age=60"}, {"ETag", "\"1\""}}));
        auto hit = cache.Find("http://t/1.png");
        ASSERT_TRUE(hit);
        EXPECT_TRUE(hit->fresh);
        EXPECT_EQ(hit->response.body, "one");
        EXPECT_EQ(hit->response.status, 200);
        EXPECT_EQ(*FindHttpHeader(hit->response.headers, "etag"), "\"1\"");
        EXPECT_FALSE(cache.Find("http://t/2.png"));
    }
    // One second past max-age=60. The entry is still found, with fresh false, because its body and
    // ETag are needed to revalidate.
    now += 61;
    HttpCache reopened(dir.string(), 1 << 20, clock);
    EXPECT_EQ(reopened.entryCount(), 1u);
    auto stale = reopened.Find("http://t/1.png");
    ASSERT_TRUE(stale);
    EXPECT_FALSE(stale->fresh);
    EXPECT_EQ(stale->etag, "\"1\"");
    EXPECT_EQ(stale->response.body, "one");
}

TEST_F(HttpCacheFolderTest, AnAnswerThatMayNotBeKeptReplacesTheOldEntry) {
    HttpCache cache(dir.string(), 1 << 20, clock);
    cache.Store("http://t/a", Answer("old", {{"Cache-Control", "max-age=60"}}));
    // Storing a no-store answer must also remove what was there; merely ignoring it would leave
    // the old body to be served for the rest of its 60 seconds.
    cache.Store("http://t/a", Answer("new", {{"Cache-Control", "no-store"}}));
    EXPECT_FALSE(cache.Find("http://t/a"));
    EXPECT_EQ(cache.entryCount(), 0u);
    EXPECT_TRUE(Files().empty());
}

TEST_F(HttpCacheFolderTest, TheSizeCapDropsTheLeastRecentlyUsedEntries) {
    const std::string body(1000, 'x');
    const HttpHeaders keep{{"Cache-Control", "max-age=600"}};
    // An entry takes more than its 1000-byte body and at most a quarter of the cap, 1250 bytes.
    // Four therefore fit into 5000 and a fifth does not.
    HttpCache cache(dir.string(), 5000, clock);  // room for four entries with their headers
    for (int i = 0; i < 4; ++i) cache.Store("http://t/" + std::to_string(i), Answer(body, keep));
    ASSERT_EQ(cache.entryCount(), 4u);
    // Find counts as a use: without it entry 0 would be the oldest and would be dropped by the
    // next store instead of entry 1.
    ASSERT_TRUE(cache.Find("http://t/0"));  // 0 is now the most recently used
    cache.Store("http://t/4", Answer(body, keep));
    EXPECT_LE(cache.sizeBytes(), 5000u);
    EXPECT_TRUE(cache.Find("http://t/0"));
    EXPECT_FALSE(cache.Find("http://t/1"));
    EXPECT_TRUE(cache.Find("http://t/4"));
    // More than a quarter of the cap is not kept at all.
    cache.Store("http://t/big", Answer(std::string(2000, 'y'), keep));
    EXPECT_FALSE(cache.Find("http://t/big"));
    // A smaller cap on the next start trims the folder.
    HttpCache smaller(dir.string(), 2500, clock);
    EXPECT_LE(smaller.sizeBytes(), 2500u);
    // Two entries of 1000 to 1250 bytes fit into 2500, three do not. Both exceed a quarter of the
    // new cap, 625 bytes, so that rule applies when storing and not when opening.
    EXPECT_EQ(smaller.entryCount(), 2u);
}

TEST_F(HttpCacheFolderTest, DamagedFilesAreMissesAndGoAway) {
    {
        HttpCache cache(dir.string(), 1 << 20, clock);
        cache.Store("http://t/a", Answer("abcdef", {{"Cache-Control", "max-age=600"}}));
        cache.Store("http://t/b", Answer("ghijkl", {{"Cache-Control", "max-age=600"}}));
    }
    auto files = Files();
    ASSERT_EQ(files.size(), 2u);
    for (const auto& f : files) {  // one cut short, one overwritten with garbage
        const auto size = fs::file_size(f);
        // f refers to the vector's own element, so comparing addresses picks out the first file; a
        // copy would not match.
        if (&f == &files[0])
            fs::resize_file(f, size - 3);
        else
            std::ofstream(f, std::ios::binary | std::ios::trunc) << "not a cache entry";
    }
    std::ofstream(dir / "0123456789abcdef.entry.tmp") << "left by an interrupted write";
    HttpCache cache(dir.string(), 1 << 20, clock);
    EXPECT_FALSE(cache.Find("http://t/a"));
    EXPECT_FALSE(cache.Find("http://t/b"));
    EXPECT_EQ(cache.entryCount(), 0u);
    // Misses are not enough: the damaged files and the leftover temporary file have to be deleted,
    // or they would stay on disk without being counted.
    EXPECT_TRUE(Files().empty());
}

// Files put in an entry's place while the cache is open: one grown far past
// what an entry can hold (sparse, so it costs no disk) is refused unread, a
// FIFO with no writer does not block the frame loop; an answer whose headers
// would not read back is not kept.
TEST_F(HttpCacheFolderTest, FilesThatCannotBeEntriesAreNotRead) {
    HttpCache cache(dir.string(), 1 << 20, clock);
    const HttpHeaders keep{{"Cache-Control", "max-age=600"}};
    cache.Store("http://t/a", Answer("abcdef", keep));
    // With one entry stored, the single file belongs to /a. The file of /b is then found by
    // elimination, so the test need not know how file names are made.
    const fs::path grown = Files().at(0);
    cache.Store("http://t/b", Answer("ghijkl", keep));
    fs::path fifo;
    for (const auto& f : Files())
        if (f != grown) fifo = f;
    fs::resize_file(grown, std::uintmax_t{1} << 30);
    fs::remove(fifo);
    // Opening a FIFO for reading normally blocks until a writer appears, so Find has to notice
    // that this is no regular file or open it without waiting.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    EXPECT_FALSE(cache.Find("http://t/a"));
    EXPECT_FALSE(cache.Find("http://t/b"));
    EXPECT_EQ(cache.entryCount(), 0u);
    EXPECT_TRUE(Files().empty());

    HttpHeaders huge = keep;
    // About 80000 bytes of headers, well under the quarter of 1 MiB (262144) that one entry may
    // take, so it is the headers that get it refused and not the size cap.
    for (int i = 0; i < 40; ++i) huge.emplace_back("X-Padding-" + std::to_string(i), std::string(2000, 'p'));
    cache.Store("http://t/c", Answer("mnopqr", huge));
    EXPECT_FALSE(cache.Find("http://t/c"));
    EXPECT_TRUE(Files().empty());
}

// A component that fetches through the cache from a routine.
class CachedFetcher : public Component {
public:
    std::vector<HttpResponse> answers;
    void Fetch(std::string url, HttpCache* cache) { StartRoutine(Run(std::move(url), cache)); }

private:
    // The parameters are taken by value because the coroutine goes on after Fetch has returned.
    // cache stays a bare pointer: it must live until the answer is in, or be null for an uncached
    // request.
    Routine Run(std::string url, HttpCache* cache) {
        HttpRequest request;
        request.method = HttpMethod::Get;
        request.url = std::move(url);
        answers.push_back(co_await SendHttpCached(std::move(request), cache));
    }
};

// Runs the cached awaiter in a test app against the fixture server. The scene is registered before
// it is loaded, and fetcher stays null until the scene's builder has run. It points at a component
// the scene created, so tests just borrow it.
class CachedHttpTest : public HttpCacheFolderTest {
protected:
    HttpFixtureServer server;
    test::TestApp app{{}, true};
    CachedFetcher* fetcher = nullptr;

    void SetUp() override {
        app.engine().scenes().Register(
            "Fetch", [this](Scene& scene) { fetcher = &scene.CreateObject("Fetcher").AddComponent<CachedFetcher>(); });
        app.Load("Fetch");
    }
    // Turns the asynchronous fetch into a blocking call: it notes the number of answers, starts
    // the fetch and runs the app until there is one more. The last answer is taken to be its own,
    // so this works for one fetch at a time.
    HttpResponse Get(const std::string& path, HttpCache* cache) {
        const std::size_t before = fetcher->answers.size();
        fetcher->Fetch(server.Url(path), cache);
        EXPECT_TRUE(app.RunUntil([&] { return fetcher->answers.size() > before; }, 10));
        return fetcher->answers.back();
    }
};

TEST_F(CachedHttpTest, FreshEntriesAnswerWithoutTheNetworkStaleOnesAreRevalidated) {
    HttpCache cache(dir.string(), 1 << 20, clock);
    // Answers 304 with a longer lifetime when the validator matches, else the full body. The
    // lifetimes differ so that the test can tell which one counts after a renewal.
    server.Route("/tile.png", [](const RecordedRequest& r) {
        if (r.Header("If-None-Match") == "\"v1\"")
            return FixtureResponse::Status(304).WithHeader("Cache-Control", "max-age=120");
        return FixtureResponse::Bytes("PNGDATA", "image/png")
            .WithHeader("Cache-Control", "max-age=60")
            .WithHeader("ETag", "\"v1\"");
    });

    EXPECT_EQ(Get("/tile.png", &cache).body, "PNGDATA");
    EXPECT_EQ(Get("/tile.png", &cache).body, "PNGDATA");
    EXPECT_EQ(server.RequestsTo("/tile.png").size(), 1u) << "the second came from the cache";

    now += 61;  // stale: asked again with the validator, the 304 renews it
    HttpResponse renewed = Get("/tile.png", &cache);
    EXPECT_TRUE(renewed.ok);
    // The caller sees the stored 200 and body, not the bare 304 from the wire.
    EXPECT_EQ(renewed.status, 200);
    EXPECT_EQ(renewed.body, "PNGDATA");
    ASSERT_EQ(server.RequestsTo("/tile.png").size(), 2u);
    EXPECT_EQ(server.RequestsTo("/tile.png")[1].Header("If-None-Match"), "\"v1\"");
    // 161 seconds after the first answer but 100 after the renewal: past the old 60, inside the
    // new 120.
    now += 100;  // within the renewed two minutes
    EXPECT_EQ(Get("/tile.png", &cache).body, "PNGDATA");
    EXPECT_EQ(server.RequestsTo("/tile.png").size(), 2u);
}

TEST_F(CachedHttpTest, FailuresAndUncacheableAnswersPassThroughUnkept) {
    HttpCache cache(dir.string(), 1 << 20, clock);
    server.Route("/missing.png", FixtureResponse::Status(404).WithHeader("Cache-Control", "max-age=600"));
    server.Route("/private", FixtureResponse::Text(200, "secret").WithHeader("Cache-Control", "no-store"));
    // The second round matters: had an answer been kept, the server would see one request instead
    // of two. The 404 is refused for its status despite max-age=600.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Get("/missing.png", &cache).status, 404);
        EXPECT_EQ(Get("/private", &cache).body, "secret");
    }
    EXPECT_EQ(server.RequestsTo("/missing.png").size(), 2u);
    EXPECT_EQ(server.RequestsTo("/private").size(), 2u);
    EXPECT_EQ(cache.entryCount(), 0u);
    // Without a cache it is a plain request.
    server.Route("/plain", FixtureResponse::Text(200, "p").WithHeader("Cache-Control", "max-age=600"));
    Get("/plain", nullptr);
    Get("/plain", nullptr);
    EXPECT_EQ(server.RequestsTo("/plain").size(), 2u);
}

}  // namespace
}  // namespace vesk
