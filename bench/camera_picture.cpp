// The simulated camera's CPU image at 640 x 480 and at full size, 1920 x
// 1440, made by the fast rasteriser against the plain per-pixel ray caster
// it is checked against (the way the picture was made before), in the same
// run, on one core. The default world (a floor and a wall) from its start pose.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "interleaved_main.h"
#include "platform/sim/sim_ar_world.h"
#include "ratio_reporter.h"

namespace {

vesk::SimARWorld& World() {
    static vesk::SimARWorld world(vesk::DefaultSimARWorld(), nullptr);
    return world;
}

template <bool kFast>
void Picture(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    for (auto _ : state) {
        vesk::Image image = kFast ? World().RenderFrame(width, height) : World().RenderFrameReference(width, height);
        benchmark::DoNotOptimize(image.rgba.data());
    }
    state.counters["ns_per_pixel"] = benchmark::Counter(static_cast<double>(state.iterations()) * width * height,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CameraPicture(benchmark::State& state) {
    Picture<true>(state);
}
void BM_CameraPictureRayCaster_Baseline(benchmark::State& state) {
    Picture<false>(state);
}

BENCHMARK(BM_CameraPictureRayCaster_Baseline)->Args({640, 480})->Args({1920, 1440})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CameraPicture)->Args({640, 480})->Args({1920, 1440})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    using vesk::bench::FormatSeconds;
    using vesk::bench::PrintGoalRow;
    auto line = [](const char* size, const char* goal) {
        return [size, goal](double ours, double plain) {
            std::printf("\nCPU camera image %s: %.2f ms, ray caster %.2f ms, ratio %.3f (goal %s)\n", size, ours * 1e3,
                        plain * 1e3, ours / plain, goal);
            PrintGoalRow(std::string("CPU camera image ") + size + " (vs the per-pixel ray caster)",
                         FormatSeconds(ours), FormatSeconds(plain), ours / plain, goal);
        };
    };
    vesk::bench::RatioReporter reporter(
        vesk::bench::RatioReporter::Clock::Cpu,
        {{"BM_CameraPicture/640/480", "BM_CameraPictureRayCaster_Baseline/640/480", line("640 x 480", "<= 2 ms")},
         {"BM_CameraPicture/1920/1440", "BM_CameraPictureRayCaster_Baseline/1920/1440",
          line("1920 x 1440", "<= 15 ms")}});
    return vesk::bench::RunInterleaved(argc, argv, reporter, "0.3");
}
