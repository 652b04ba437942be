// The frame measurement of --bench-frames: nearest-rank percentiles, and the
// report line scripts/bench.sh reads.
#include "app/frame_bench.h"

#include <gtest/gtest.h>

#include <regex>

namespace vesk {
namespace {

TEST(FrameBench, PercentilesAreNearestRank) {
    struct Case {
        std::vector<double> values;
        double p, want;
    };
    const std::vector<Case> cases = {
        {{}, 50, 0},           {{7}, 50, 7},           {{7}, 100, 7},
        {{4, 1, 3, 2}, 50, 2},                                                // rank ceil(0.5 * 4) = 2
        {{4, 1, 3, 2}, 51, 3}, {{4, 1, 3, 2}, 100, 4}, {{4, 1, 3, 2}, 0, 1},  // never below the first
    };
    for (const Case& c : cases) EXPECT_EQ(Percentile(c.values, c.p), c.want) << c.p;
    std::vector<double> hundred;
    for (int i = 100; i >= 1; --i) hundred.push_back(i);
    EXPECT_EQ(Percentile(hundred, 99), 99);  // one frame in a hundred is worse than the p99
}

TEST(FrameBench, ReportsTheTailOfEachPartAfterTheFramesAsked) {
    using namespace std::chrono;
    FrameBench bench(4);
    const FrameBench::Clock::time_point t0{};
    for (int i = 1; i <= 5; ++i) {  // the fifth frame is past the four asked for
        const auto start = t0 + milliseconds(100 * i);
        bench.Add(start, start + milliseconds(i), start + milliseconds(3 * i), start + milliseconds(4 * i), i != 2);
    }
    EXPECT_TRUE(bench.done());
    EXPECT_EQ(bench.Report("ARLab", 540, 960, false),
              "scene=ARLab size=540x960 frames=4 frame_ms p50=8.000 p95=16.000 p99=16.000 max=16.000 "
              "app_ms p50=2.000 p95=4.000 p99=4.000 max=4.000");
    EXPECT_TRUE(std::regex_search(bench.Report("ARLab", 540, 960, true),
                                  std::regex(" draw_ms p50=4.000 p95=8.000 p99=8.000 max=8.000 "
                                             "present_ms p50=2.000 p95=4.000 p99=4.000 max=4.000 drawn=3$")));
}

}  // namespace
}  // namespace vesk
