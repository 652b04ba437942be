/*
 * Collects frame timings and turns them into one line of tail statistics. Add splits four time
 * points into three consecutive phases plus the whole frame, and Report passes each list of
 * milliseconds through Tail, which asks Percentile for four ranks.
 */
#include "app/frame_bench.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vesk {
namespace {
double Ms(FrameBench::Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

std::string Tail(const char* name, const std::vector<double>& v) {
    char text[160];
    std::snprintf(text, sizeof text, "%s p50=%.3f p95=%.3f p99=%.3f max=%.3f", name, Percentile(v, 50),
                  Percentile(v, 95), Percentile(v, 99), Percentile(v, 100));
    return text;
}
}  // namespace

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // Nearest rank: for 10 values, p=95 gives ceil(9.5)=10, so index 9, and p=50 gives index 4.
    // p=0 gives rank 0, which is raised to 1 so that the subtraction cannot go below zero.
    const double rank = std::ceil(std::clamp(p, 0.0, 100.0) / 100.0 * static_cast<double>(values.size()));
    const std::size_t index = static_cast<std::size_t>(std::max(1.0, rank)) - 1;
    return values[std::min(index, values.size() - 1)];
}

void FrameBench::Add(Clock::time_point start, Clock::time_point appEnd, Clock::time_point drawEnd,
                     Clock::time_point presentEnd, bool drawn) {
    // Frames past the requested number are dropped, so the four lists stay equally long and
    // `drawn_` never exceeds them.
    if (left_ <= 0) return;
    if (drawn) ++drawn_;
    app_.push_back(Ms(appEnd - start));
    draw_.push_back(Ms(drawEnd - appEnd));
    present_.push_back(Ms(presentEnd - drawEnd));
    frame_.push_back(Ms(presentEnd - start));
    --left_;
}

std::string FrameBench::Report(const std::string& scene, int width, int height, bool withDrawing) const {
    char head[200];
    std::snprintf(head, sizeof head, "scene=%s size=%dx%d frames=%d ", scene.c_str(), width, height, frames_);
    std::string line = head + Tail("frame_ms", frame_) + " " + Tail("app_ms", app_);
    if (withDrawing)
        line += " " + Tail("draw_ms", draw_) + " " + Tail("present_ms", present_) + " drawn=" + std::to_string(drawn_);
    return line;
}

}  // namespace vesk
