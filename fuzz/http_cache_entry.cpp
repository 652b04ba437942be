// Fuzzes the tile cache's entry files: whatever a damaged or foreign file in
// the cache folder holds, opening the cache and looking it up never crashes;
// an entry that reads back is a 200 whose answer survives being stored
// again and renewed.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/engine/file_io.h"
#include "platform/net/http_cache.h"
#include "support/fuzz_app.h"

namespace {

namespace fs = std::filesystem;

// The seeds are entries of this tile, kept by the map from the tile stand-in.
constexpr const char* kUrl = "http://127.0.0.1:60081/18/137610/94920.png";
constexpr double kNow = 1'700'000'000;
constexpr std::uint64_t kCap = 1 << 20;

void Clear(const std::string& dir) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) fs::remove(e.path(), ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vesk;
    static const std::string dir = fuzz::TemporaryDirectory("vesk-fuzz-cache-", /*inMemory=*/true);
    const HttpCache::Clock clock = [] { return kNow; };
    // The file name the cache gives the tile's entry: the one file left after storing it.
    static const std::string entryPath = [&] {
        HttpCache cache(dir, kCap, clock);
        HttpResponse r;
        r.ok = true;
        r.status = 200;
        r.headers = {{"Cache-Control", "max-age=60"}};
        cache.Store(kUrl, r);
        std::string path;
        for (const auto& e : fs::directory_iterator(dir)) path = e.path().string();
        if (path.empty()) fuzz::Fail("the cache kept nothing");
        Clear(dir);
        return path;
    }();

    if (!ReplaceFile(entryPath, std::string_view(reinterpret_cast<const char*>(data), size), {.durable = false}))
        fuzz::Fail("cannot write the input");
    HttpCache cache(dir, kCap, clock);
    auto hit = cache.Find(kUrl);
    if (!hit) {
        Clear(dir);
        return 0;
    }
    if (hit->response.status != 200 || !hit->response.ok) fuzz::Fail("an entry that is not a 200");

    const HttpResponse first = hit->response;
    cache.Store(kUrl, first);
    if (auto again = cache.Find(kUrl)) {
        if (again->response.body != first.body || again->response.headers != first.headers)
            fuzz::Fail("an entry changed on being stored again");
    }
    HttpResponse notModified;
    notModified.status = 304;
    notModified.headers = {{"Cache-Control", "max-age=120"}, {"Content-Length", "0"}};
    if (auto renewed = cache.Renew(kUrl, notModified); renewed && renewed->body != first.body)
        fuzz::Fail("a renewal changed the body");
    Clear(dir);
    return 0;
}
