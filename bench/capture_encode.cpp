// Encoding the twenty pictures of a recording at a phone camera's
// 1920 x 1440, from the simulated world: the capture path (each picture
// handed to the worker pool as it is taken, fast PNG settings) against a
// serial PNG encode at zlib level 6 with adaptive filtering, in the same run.
//
//   bench_capture_encode   both, interleaved repetitions, then the ratio of
//                          the medians (flags given override the defaults)
#include <benchmark/benchmark.h>
#include <spng.h>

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

std::size_t EncodeLevel6(const Image& image) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, 6);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(image.width);
    ihdr.height = static_cast<std::uint32_t>(image.height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(ctx, &ihdr);
    spng_encode_image(ctx, image.rgba.data(), image.rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    std::size_t length = 0;
    int error = 0;
    void* png = spng_get_png_buffer(ctx, &length, &error);
    std::free(png);
    spng_ctx_free(ctx);
    return error == 0 ? length : 0;
}

void BM_SerialLevel6(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state)
        for (const Image& frame : Frames()) bytes += EncodeLevel6(frame);
    state.counters["png_kB_per_picture"] =
        static_cast<double>(bytes) / 1e3 / static_cast<double>(kPictures * state.iterations());
}

// The capture path: each frame copied out of the camera image (as the
// conversion does) and handed to the pool; done when the last PNG is ready.
void BM_CapturePath(benchmark::State& state) {
    Engine engine;
    WorkerPool& pool = InstallWorkerPool(engine);  // the app's pool, as both programs install it
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::vector<CapturedPicture> pictures;
        for (const Image& frame : Frames()) pictures.push_back(CapturedPicture::Encode(pool, frame));
        for (const CapturedPicture& p : pictures) {
            while (!p.ready()) pool.Wait(std::chrono::milliseconds(10));
            bytes += p.png() ? p.png()->size() : 0;
        }
    }
    state.counters["png_kB_per_picture"] =
        static_cast<double>(bytes) / 1e3 / static_cast<double>(kPictures * state.iterations());
}

BENCHMARK(BM_SerialLevel6)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_CapturePath)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    Frames();  // rendered once, before any timing
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5";  // each repetition encodes 20 frames
    args.insert(args.begin() + 1, repetitions.data());
    vesk::bench::RatioReporter reporter(
        "BM_CapturePath", "BM_SerialLevel6", vesk::bench::RatioReporter::Clock::Real, [](double ours, double serial) {
            std::printf(
                "\n20 pictures of %dx%d: capture path (the app's worker pool) %.0f ms, serial level-6 encode "
                "%.0f ms, %.1fx faster (goal >= 8x)\n",
                vesk::bench::kFrameWidth, vesk::bench::kFrameHeight, ours * 1e3, serial * 1e3, serial / ours);
        });
    return vesk::bench::RunInterleaved(static_cast<int>(args.size()), args.data(), reporter, "0");
}
