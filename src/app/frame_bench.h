#pragma once
// `--bench-frames N` of both programs: N frames measured after the script
// ends (or from the start without one), reported as one event line
//   [bench] scene=NAME size=WxH frames=N frame_ms p50=.. p95=.. p99=.. max=..
//           app_ms p50=.. p95=.. p99=.. max=..
//           [draw_ms p50=.. p95=.. p99=.. max=.. present_ms p50=.. p95=.. p99=.. max=.. drawn=K]
// (on one line). A user feels the worst frames, so the tail is reported
// with the median: the whole frame, and the app's part of it (input,
// script, engine frame); the window adds its drawing and presenting, so a
// long frame can be told to come from the app or from the renderer, and
// how many of the N frames it drew (a frame that would look as the last one
// is neither drawn nor presented).
#include <chrono>
#include <string>
#include <vector>

namespace vesk {

// The nearest-rank percentile (0 < p <= 100) of the values; 0 for none.
double Percentile(std::vector<double> values, double p);

class FrameBench {
public:
    using Clock = std::chrono::steady_clock;
    explicit FrameBench(int frames) : left_(frames), frames_(frames) {}

    bool measuring() const { return left_ > 0; }
    bool done() const { return frames_ > 0 && left_ == 0; }
    // One frame's phases: its start, the end of the app's part, of drawing
    // and of presenting (a program without a window passes appEnd for both);
    // `drawn`: the window drew it (false: it showed the last frame on).
    void Add(Clock::time_point start, Clock::time_point appEnd, Clock::time_point drawEnd, Clock::time_point presentEnd,
             bool drawn = true);
    // `withDrawing`: the window's drawing and presenting are reported too.
    std::string Report(const std::string& scene, int width, int height, bool withDrawing) const;

private:
    int left_;
    int frames_;
    std::vector<double> frame_, app_, draw_, present_;
    int drawn_ = 0;
};

}  // namespace vesk
