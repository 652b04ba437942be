#pragma once
// `--bench-frames N`: the medians of N frames after the script (or the start),
// measured without the frame cap, as one event line `[bench] scene=...`.
#include <chrono>
#include <string>
#include <vector>

namespace vesk {

class FrameBench {
public:
    using Clock = std::chrono::steady_clock;
    explicit FrameBench(int frames) : left_(frames), frames_(frames) {}

    bool measuring() const { return left_ > 0; }
    // One frame's phases: its start, the end of the app's part, of drawing and of presenting.
    void Add(Clock::time_point start, Clock::time_point appEnd, Clock::time_point drawEnd,
             Clock::time_point presentEnd);
    bool done() const { return frames_ > 0 && left_ == 0; }
    std::string Report(const std::string& scene, int width, int height) const;

private:
    int left_;
    int frames_;
    std::vector<double> frame_, app_, draw_, present_;
};

}  // namespace vesk
