// The frames of the "Record" scene during a recording of twenty pictures at
// a phone camera's 1920 x 1440 on the simulated world: the longest frame,
// against a frame that acquired and converted the camera image itself (the
// simulated camera draws the picture in the conversion) and one that would
// also encode it. The scene hands the image to a worker, which converts and
// encodes it there.
//
//   bench_capture_frames
#include <algorithm>

#include "capture_scene.h"
#include "platform/ar/ar_session_components.h"
#include "platform/engine/scene_object.h"
#include "platform/media/image_codec.h"

namespace {
using namespace vesk;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    // Nobody listens there: the start-up check fails at once, as it may.
    bench::CaptureApp app("http://127.0.0.1:9");
    RecordSceneController& c = app.controller();
    auto* camera = app.engine().activeScene()->FindObjectOfType<ARCameraManager>();

    // What taking a picture costs the frame at the least, and with the encode.
    std::vector<double> acquire, acquireEncode;
    for (int i = 0; i < 5; ++i) {
        bench::WalkTo(*app.sim.world, i);
        app.Frame();
        auto t0 = Clock::now();
        ARCpuImage image;
        camera->TryAcquireLatestCpuImage(image);
        Image pixels = *image.ToImage();
        image.Dispose();
        auto t1 = Clock::now();
        const std::size_t png = EncodePng(pixels).size();
        auto t2 = Clock::now();
        acquire.push_back(Ms(t1 - t0));
        acquireEncode.push_back(Ms(t2 - t0));
        if (png == 0) return 1;
    }

    bench::WalkTo(*app.sim.world, 0);
    app.Frame();
    std::vector<double> captureFrames, otherFrames;
    auto t0 = Clock::now();
    c.StartRecording();  // the first picture is taken at once, outside a frame: timed as one
    captureFrames.push_back(Ms(Clock::now() - t0));
    int reached = 1;
    const double end = app.engine().time().unscaledTime() + 20;
    while (app.engine().time().unscaledTime() < end) {
        const double now = app.engine().time().unscaledTime();
        bench::WalkTo(*app.sim.world, static_cast<int>(now));
        t0 = Clock::now();
        app.host->Frame(bench::kStep);
        const double ms = Ms(Clock::now() - t0);
        const int slots = c.captured() ? c.captured()->slotsReached : 0;
        (slots != reached ? captureFrames : otherFrames).push_back(ms);
        reached = slots;
        app.KeepPace();
    }
    const double longestCapture = *std::max_element(captureFrames.begin(), captureFrames.end());
    const double longestOther = *std::max_element(otherFrames.begin(), otherFrames.end());
    std::printf("recording of %d pictures of %dx%d, %zu frames at 60 fps (virtual time):\n", reached,
                bench::kFrameWidth, bench::kFrameHeight, captureFrames.size() + otherFrames.size());
    std::printf("  longest frame that took a picture   %7.1f ms (median of those %.1f ms)\n", longestCapture,
                Median(captureFrames));
    std::printf("  longest frame without a picture     %7.1f ms (median %.2f ms)\n", longestOther, Median(otherFrames));
    std::printf("  acquire + convert on the loop       %7.1f ms (median of 5; the simulated camera renders here)\n",
                Median(acquire));
    std::printf("  acquire + convert + encode on loop  %7.1f ms (median of 5)\n", Median(acquireEncode));
    std::printf(
        "picture frames / acquire + convert on the loop: median %.2f, longest %.2f (below 1: the picture's "
        "work is off the frame loop)\n",
        Median(captureFrames) / Median(acquire), longestCapture / Median(acquire));
    return 0;
}
