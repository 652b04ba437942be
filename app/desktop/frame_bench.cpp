/*
 * Collects a fixed number of frame timings as millisecond samples, one vector per phase plus one
 * for the whole frame, and reports the median of each as one line.
 */
#include "frame_bench.h"

#include <algorithm>
#include <cstdio>

namespace vesk {
namespace {
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // An even count averages the two middle values: 1, 2, 4, 9 gives 3.
    return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

double Ms(FrameBench::Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
}  // namespace

void FrameBench::Add(Clock::time_point start, Clock::time_point appEnd, Clock::time_point drawEnd,
                     Clock::time_point presentEnd) {
    // Frames offered after the requested count are ignored, so the four vectors stay equally long.
    if (left_ <= 0) return;
    app_.push_back(Ms(appEnd - start));
    draw_.push_back(Ms(drawEnd - appEnd));
    present_.push_back(Ms(presentEnd - drawEnd));
    frame_.push_back(Ms(presentEnd - start));
    --left_;
}

std::string FrameBench::Report(const std::string& scene, int width, int height) const {
    char line[320];
    std::snprintf(line, sizeof line,
                  "scene=%s size=%dx%d frames=%d median_frame_ms=%.3f median_app_ms=%.3f "
                  "median_draw_ms=%.3f median_present_ms=%.3f",
                  scene.c_str(), width, height, frames_, Median(frame_), Median(app_), Median(draw_),
                  Median(present_));
    return line;
}

}  // namespace vesk
