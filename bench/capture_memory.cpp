// Peak resident memory of a whole capture and send at a phone camera's
// 1920 x 1440 (twenty pictures), each measured in a child process of its own:
//
//   capture path   the "Record" scene as the app runs it: every picture encoded
//                  to PNG on a worker as it is taken, the form streamed from the PNGs;
//   held frames    the same pictures held as raw RGBA until the send, then encoded
//                  and the whole form built in memory before the request starts;
//   idle           the same app in the same scene without a capture (what both carry anyway).
//
// Both send to a loopback server that reads and drops the body (the
// pictures' and positions' bytes are counted as sent).
//
//   bench_capture_memory
#include <httplib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <thread>

#include "capture/position_json.h"
#include "capture_scene.h"
#include "platform/ar/ar_session_components.h"
#include "platform/engine/scene_object.h"
#include "platform/media/image_codec.h"
#include "platform/net/http_form.h"

namespace {
using namespace vesk;
using bench::CaptureApp;

constexpr int kPictures = 20;

// Takes the upload and drops it as it arrives.
class DiscardingServer {
public:
    DiscardingServer() {
        server_.set_tcp_nodelay(true);
        server_.Get("/",
                    [](const httplib::Request&, httplib::Response& r) { r.set_content("{}", "application/json"); });
        server_.Post("/upload",
                     [this](const httplib::Request&, httplib::Response& r, const httplib::ContentReader& reader) {
                         // Multipart bodies are read part by part; the parts' data is counted.
                         reader([](const httplib::MultipartFormData&) { return true; },
                                [this](const char*, std::size_t n) {
                                    received += n;
                                    return true;
                                });
                         r.set_content("{}", "application/json");
                     });
        server_.set_payload_max_length(1ull << 32);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~DiscardingServer() {
        server_.stop();
        thread_.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::atomic<std::size_t> received{0};

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

struct Outcome {
    double peakBytes = 0;
    double sentBytes = 0;
    double seconds = 0;
};

Outcome Idle() {
    DiscardingServer server;
    CaptureApp app(server.Url());
    app.Run(1);
    return {bench::PeakResidentBytes(), 0, 0};
}

Outcome CapturePath() {
    DiscardingServer server;
    CaptureApp app(server.Url());
    RecordSceneController& c = app.controller();
    bench::WalkTo(*app.sim.world, 0);
    app.Frame();
    c.StartRecording();
    for (int i = 1; i < kPictures; ++i) {
        bench::WalkTo(*app.sim.world, i);
        app.Run(1);
    }
    app.Run(0.1);
    c.SendDataToServer();
    while (c.uploading()) app.Frame();
    return {bench::PeakResidentBytes(), static_cast<double>(server.received), 0};
}

// The pictures as raw frames until the send; then every PNG and the whole
// form in memory before the request starts.
Outcome HeldFrames() {
    DiscardingServer server;
    CaptureApp app(server.Url());
    auto* camera = app.engine().activeScene()->FindObjectOfType<ARCameraManager>();
    std::vector<Image> frames;
    std::vector<Vec3> positions;
    for (int i = 0; i < kPictures; ++i) {
        bench::WalkTo(*app.sim.world, i);
        app.Run(1);
        ARCpuImage image;
        if (!camera->TryAcquireLatestCpuImage(image)) continue;
        frames.push_back(*image.ToImage());
        image.Dispose();
        positions.push_back(camera->gameObject().position());
    }
    HttpForm form;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        form.AddBinaryData("images[]", EncodePng(frames[i]), "image" + std::to_string(i) + ".png", "image/png");
        form.AddBinaryData("json_data[]", *PositionJson(positions[i]), "position" + std::to_string(i) + ".json",
                           "application/json");
    }
    HttpRequest request{HttpMethod::Post, server.Url() + "/upload", {}, ""};
    SetFormBody(request, form);
    bool done = false;
    app.engine().services().Get<HttpClient>()->Start(std::move(request), [&](HttpResponse&&) { done = true; });
    while (!done) app.Frame();
    return {bench::PeakResidentBytes(), static_cast<double>(server.received), 0};
}

// Runs `measure` in a child process, so each peak is its own.
Outcome InChild(const std::function<Outcome()>& measure) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const Outcome o = measure();
        [[maybe_unused]] auto n = write(fds[1], &o, sizeof o);
        _exit(0);
    }
    close(fds[1]);
    Outcome o;
    if (read(fds[0], &o, sizeof o) != static_cast<ssize_t>(sizeof o)) o = {};
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return o;
}

}  // namespace

int main() {
    std::printf("capture and send of %d pictures of %dx%d, peak resident memory per child process:\n", kPictures,
                bench::kFrameWidth, bench::kFrameHeight);
    const Outcome idle = InChild(Idle);
    const Outcome ours = InChild(CapturePath);
    const Outcome held = InChild(HeldFrames);
    auto row = [](const char* name, const Outcome& o) {
        std::printf("  %-14s %7.1f MB peak, %6.1f MB sent, %5.1f s\n", name, o.peakBytes / 1e6, o.sentBytes / 1e6,
                    o.seconds);
    };
    row("idle", idle);
    row("capture path", ours);
    row("held frames", held);
    if (held.peakBytes <= 0 || ours.peakBytes <= 0) return 1;
    std::printf("capture path / held frames: %.3f of the peak, %.3f of the memory above idle (goal <= 0.25)\n",
                ours.peakBytes / held.peakBytes, (ours.peakBytes - idle.peakBytes) / (held.peakBytes - idle.peakBytes));
    return 0;
}
