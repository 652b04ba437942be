#pragma once
// One camera picture of a recording, on its way to PNG: the camera image
// goes to a worker thread the moment the picture is taken, is converted to
// RGBA and encoded there and, once it is encoded, only the PNG is kept. The upload then streams the PNGs as they are,
// so a recording never holds more than the few raw frames still being encoded.
//
// Made and read on the frame loop; the worker only fills the shared state
// and then says it is ready. A picture dropped before its turn on the
// worker is never encoded.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ar/ar_framework.h"
#include "platform/engine/image.h"

namespace vesk {

class WorkerPool;

using PngBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

class CapturedPicture {
public:
    // Encodes an RGBA picture (rows top down) on the pool.
    static CapturedPicture Encode(WorkerPool& pool, Image pixels);
    // Converts the whole camera image to RGBA at its size (rows top down,
    // or bottom up with `mirrorY`), releases it and encodes the picture, all
    // on the pool: a full-size camera frame costs the frame loop nothing. A
    // conversion that fails leaves the picture without a PNG.
    static CapturedPicture ConvertAndEncode(WorkerPool& pool, ARCpuImage image, bool mirrorY);

    int width() const { return width_; }
    int height() const { return height_; }
    // The encoding has ended.
    bool ready() const { return state_ && state_->ready.load(std::memory_order_acquire); }
    // Once ready: the PNG, or null when the encoder failed.
    PngBytes png() const { return ready() ? state_->png : nullptr; }

private:
    struct State {
        std::atomic<bool> ready{false};
        PngBytes png;
    };
    std::shared_ptr<State> state_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace vesk
