// Encoding the twenty pictures of a recording at a phone camera's
// 1920 x 1440, from the simulated world, both ways on the app's worker pool
// (the same threads, each picture handed to it as it is taken): the capture
// path (EncodePng: libdeflate, SUB filter) against libspng at zlib's level 1
// with the same filter, the encoder the capture used before. Then the PNGs'
// sizes, the same pictures both ways.
//
//   bench_capture_encode   both, interleaved repetitions, then the ratio of
//                          the medians (flags given override the defaults)
#include <benchmark/benchmark.h>
#include <spng.h>

#include <atomic>
#include <cstdlib>
#include <memory>

#include "capture/captured_picture.h"
#include "capture_scene.h"
#include "interleaved_main.h"
#include "platform/engine/worker_pool.h"
#include "platform/media/image_codec.h"
#include "ratio_reporter.h"

namespace {
using namespace vesk;

constexpr int kPictures = 20;

const std::vector<Image>& Frames() {
    static const std::vector<Image> frames = [] {
        SimARWorld world(bench::PhoneCameraWorld(), nullptr);
        world.Tick(1, 4.0f / 3.0f);
        std::vector<Image> out;
        for (int i = 0; i < kPictures; ++i) {
            bench::WalkTo(world, i);
            out.push_back(world.RenderFrame(bench::kFrameWidth, bench::kFrameHeight));
        }
        return out;
    }();
    return frames;
}

// The baseline encoder: libspng, zlib level 1, every row SUB-filtered.
std::vector<std::uint8_t> EncodeSpngLevel1(const Image& image) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, 1);
    spng_set_option(ctx, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_SUB);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(image.width);
    ihdr.height = static_cast<std::uint32_t>(image.height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(ctx, &ihdr);
    spng_encode_image(ctx, image.rgba.data(), image.rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    std::size_t length = 0;
    int error = 0;
    auto* png = static_cast<std::uint8_t*>(spng_get_png_buffer(ctx, &length, &error));
    std::vector<std::uint8_t> out;
    if (png && error == 0) out.assign(png, png + length);
    std::free(png);
    spng_ctx_free(ctx);
    return out;
}

WorkerPool& Pool() {
    static Engine engine;
    static WorkerPool& pool = InstallWorkerPool(engine);  // the app's pool, as both programs install it
    return pool;
}

// Every frame copied (as the camera image's conversion hands it over) and
// encoded on the pool; done when the last PNG is ready.
template <std::vector<std::uint8_t> (*Encode)(const Image&)>
void OnThePool(benchmark::State& state) {
    WorkerPool& pool = Pool();
    for (auto _ : state) {
        std::vector<std::shared_ptr<std::vector<std::uint8_t>>> pngs;
        std::atomic<int> left{kPictures};
        for (const Image& frame : Frames()) {
            auto png = std::make_shared<std::vector<std::uint8_t>>();
            pngs.push_back(png);
            pool.Post([png, pixels = frame, &left]() mutable {
                *png = Encode(pixels);
                left.fetch_sub(1, std::memory_order_release);
            });
        }
        while (left.load(std::memory_order_acquire) > 0) pool.Wait(std::chrono::milliseconds(10));
    }
    state.counters["threads"] = pool.threads();
}

// The capture path itself: CapturedPicture, as the recording hands its frames over.
void BM_CapturePath(benchmark::State& state) {
    WorkerPool& pool = Pool();
    for (auto _ : state) {
        std::vector<CapturedPicture> pictures;
        for (const Image& frame : Frames()) pictures.push_back(CapturedPicture::Encode(pool, frame));
        for (const CapturedPicture& p : pictures)
            while (!p.ready()) pool.Wait(std::chrono::milliseconds(10));
    }
    state.counters["threads"] = pool.threads();
}
void BM_SpngLevel1OnPool(benchmark::State& state) {
    OnThePool<EncodeSpngLevel1>(state);
}

BENCHMARK(BM_SpngLevel1OnPool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_CapturePath)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The mean PNG size of the pictures, in bytes.
double MeanSize(std::vector<std::uint8_t> (*encode)(const Image&)) {
    double bytes = 0;
    for (const Image& frame : Frames()) bytes += static_cast<double>(encode(frame).size());
    return bytes / kPictures;
}

}  // namespace

int main(int argc, char** argv) {
    Frames();  // rendered once, before any timing
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5";  // each repetition encodes 20 frames
    args.insert(args.begin() + 1, repetitions.data());
    const int threads = Pool().threads();
    vesk::bench::RatioReporter reporter(
        "BM_CapturePath", "BM_SpngLevel1OnPool", vesk::bench::RatioReporter::Clock::Real,
        [threads](double ours, double before) {
            std::printf(
                "\n20 pictures of %dx%d on %d workers: the capture path (libdeflate) %.0f ms, libspng at level 1 "
                "%.0f ms, ratio %.2f\n",
                vesk::bench::kFrameWidth, vesk::bench::kFrameHeight, threads, ours * 1e3, before * 1e3, ours / before);
            const std::string on = std::to_string(threads) + " workers";
            vesk::bench::PrintGoalRow("capture, 20 pictures 1920 x 1440 encoded on the app's " + on +
                                          " (EncodePng vs libspng at level 1, the same workers)",
                                      vesk::bench::FormatSeconds(ours), vesk::bench::FormatSeconds(before),
                                      ours / before, "<= 1.10x");
            const double ourSize = MeanSize(vesk::EncodePng), beforeSize = MeanSize(EncodeSpngLevel1);
            std::printf("PNG per picture: EncodePng %.0f kB, libspng at level 1 %.0f kB, ratio %.2f\n", ourSize / 1e3,
                        beforeSize / 1e3, ourSize / beforeSize);
            char ourText[32], beforeText[32];
            std::snprintf(ourText, sizeof ourText, "%.0f kB", ourSize / 1e3);
            std::snprintf(beforeText, sizeof beforeText, "%.0f kB", beforeSize / 1e3);
            vesk::bench::PrintGoalRow("capture, PNG size of a 1920 x 1440 picture (EncodePng vs libspng at level 1)",
                                      ourText, beforeText, ourSize / beforeSize, "< 1x");
        });
    return vesk::bench::RunInterleaved(static_cast<int>(args.size()), args.data(), reporter, "0");
}
