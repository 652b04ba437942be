// Wall time of a 4 x 7 tile grid fetch against the tile stand-in
// (standins/map_tiles) holding every tile back 50 ms, as a distant service
// would, in the same run:
//   BM_GridOneByOne        one request at a time, no cache (the grid's plain fetch: the baseline)
//   BM_GridOverlapped      up to six requests in flight, no cache
//   BM_GridCached          up to six in flight, every tile fresh in the tile cache
// Each iteration is one UpdateMap until the marker is placed, on a real-time
// frame loop (60 frames a second, waiting on the network or the decoder in
// between, as the apps do). The counters frame_ms_p50 and frame_ms_max are
// the median and the longest frame's own work during the fetches: tiles are
// decoded on a worker thread, so a frame only takes finished textures (the
// longest frames are those that free the previous grid's 28 textures and
// send the first requests). Prints the ratios of the medians at the end.
//
//   bench_map_tile_grid    interleaved repetitions, then the ratios (flags override the defaults)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "interleaved_main.h"
#include "map/map_services.h"
#include "map/osm_map_grid.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/worker_pool.h"
#include "platform/net/http_awaitable.h"
#include "platform/net/http_cache.h"
#include "support/standin_process.h"
#include "ui_kit/ui_factory.h"

namespace {
using namespace vesk;
using Clock = std::chrono::steady_clock;

constexpr double kFrame = 1.0 / 60;

struct Rig {
    test::StandinProcess tiles{"map_tiles", {"--delay-ms", "50"}};
    Engine engine;
    HttpClient& http = InstallHttp(engine);
    WorkerPool& workers = InstallWorkerPool(engine);
    std::filesystem::path cacheDir = std::filesystem::temp_directory_path() / "vesk-bench-tile-cache";
    std::shared_ptr<HttpCache> cache;
    OSMMapGrid* grid = nullptr;
    ScopedLogSink quiet{engine.log(), [](LogLevel, std::string_view) {}};

    Rig() {
        std::filesystem::remove_all(cacheDir);
        cache = std::make_shared<HttpCache>(cacheDir.string(), 64u << 20);
        engine.scenes().Register("Grid", [this](Scene& scene) {
            SceneObject& canvas = ui::CreateCanvas(scene);
            SceneObject& container = ui::CreateRect(scene, canvas, "TileContainer");
            grid = &canvas.AddComponent<OSMMapGrid>();
            grid->mapContainer = container.GetComponent<RectTransform>();
            grid->tileServerUrl = tiles.url();
            grid->userAgent = kMapUserAgent;
            grid->circleSprite = MakeTexture(Image{4, 4, std::vector<std::uint8_t>(64, 255)});
        });
        engine.scenes().LoadNow("Grid");
        engine.Step(0);
        grid->UpdateTileCoordinates();
    }
    ~Rig() { std::filesystem::remove_all(cacheDir); }

    // One grid fetch on a real-time frame loop; adds each frame's own work (seconds) to `frames`.
    void Fetch(std::vector<double>& frames) {
        grid->UpdateMap();
        auto last = Clock::now();
        while (grid->isFetchingTiles) {
            const auto start = Clock::now();
            engine.Step(std::chrono::duration<double>(start - last).count());
            last = start;
            const auto worked = Clock::now() - start;
            frames.push_back(std::chrono::duration<double>(worked).count());
            const auto rest =
                std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::duration<double>(kFrame) - worked);
            if (rest.count() <= 0) continue;
            if (http.InFlight() > 0)
                http.Wait(rest);
            else
                workers.Wait(rest);
        }
    }
};

Rig& TheRig() {
    static Rig rig;
    return rig;
}

void RunGrid(benchmark::State& state, int parallel, bool cached) {
    Rig& rig = TheRig();
    if (!rig.tiles.ready()) {
        state.SkipWithError(rig.tiles.error().c_str());
        return;
    }
    rig.grid->maxParallelRequests = parallel;
    rig.grid->tileCache = cached ? rig.cache : nullptr;
    std::vector<double> frames;
    if (cached) rig.Fetch(frames);  // warm: every tile fresh in the cache
    frames.clear();
    for (auto _ : state) rig.Fetch(frames);
    std::sort(frames.begin(), frames.end());
    state.counters["frame_ms_max"] = frames.empty() ? 0 : frames.back() * 1e3;
    state.counters["frame_ms_p50"] = frames.empty() ? 0 : frames[frames.size() / 2] * 1e3;
}

void BM_GridOneByOne(benchmark::State& state) {
    RunGrid(state, 1, false);
}
void BM_GridOverlapped(benchmark::State& state) {
    RunGrid(state, 6, false);
}
void BM_GridCached(benchmark::State& state) {
    RunGrid(state, 6, true);
}

BENCHMARK(BM_GridOneByOne)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_GridOverlapped)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_GridCached)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(8);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0) continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            medians_[run.run_name.function_name] =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        auto get = [&](const char* name) {
            auto it = medians_.find(name);
            return it == medians_.end() ? 0.0 : it->second;
        };
        const double base = get("BM_GridOneByOne"), overlapped = get("BM_GridOverlapped"),
                     cached = get("BM_GridCached");
        if (base <= 0 || overlapped <= 0 || cached <= 0) return;
        std::printf(
            "\n28 tiles, 50 ms each: one by one %.0f ms, overlapped %.0f ms (%.1fx faster), "
            "cached %.0f ms (%.1fx faster)\n",
            base * 1e3, overlapped * 1e3, base / overlapped, cached * 1e3, base / cached);
    }

private:
    std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
    RatioReporter reporter;
    return vesk::bench::RunInterleaved(argc, argv, reporter, "0.01");
}
