#pragma once
// One camera picture of a recording, on its way to PNG: the pixels go to a
// worker thread the moment the picture is taken and, once it is encoded,
// only the PNG is kept. The upload then streams the PNGs as they are, so a
// recording never holds more than the few raw frames still being encoded.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/image.h"
#include "platform/worker_pool.h"

namespace vesk {

using PngBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

class CapturedPicture {
public:
    // Encodes an RGBA picture (rows top down) on the pool.
    static CapturedPicture Encode(WorkerPool& pool, Image pixels);

    int width() const { return width_; }
    int height() const { return height_; }
    // The encoding has ended (read on the frame loop).
    bool ready() const { return job_.ready(); }
    // Once ready: the PNG, or null when the encoder failed.
    PngBytes png() const { return job_.ready() ? job_.result() : nullptr; }

private:
    BackgroundJob<PngBytes> job_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace vesk
