#include "capture/captured_picture.h"

#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/engine/worker_pool.h"
#include "platform/media/image_codec.h"

namespace vesk {

CapturedPicture CapturedPicture::Encode(WorkerPool& pool, Image pixels) {
    CapturedPicture picture;
    picture.width_ = pixels.width;
    picture.height_ = pixels.height;
    picture.state_ = std::make_shared<State>();
    auto frame = std::make_shared<Image>(std::move(pixels));
    std::weak_ptr<State> weak = picture.state_;
    pool.Post([weak, frame]() mutable {
        std::shared_ptr<State> state = weak.lock();
        if (!state) return;  // the recording was dropped before this picture's turn
        std::vector<std::uint8_t> png = EncodePng(*frame);
        frame.reset();  // the raw frame goes as soon as its PNG exists
        if (!png.empty()) state->png = std::make_shared<const std::vector<std::uint8_t>>(std::move(png));
        state->ready.store(true, std::memory_order_release);
    });
    return picture;
}

CapturedPicture CapturedPicture::ConvertAndEncode(WorkerPool& pool, ARCpuImage image, bool mirrorY) {
    CapturedPicture picture;
    picture.width_ = image.width();
    picture.height_ = image.height();
    picture.state_ = std::make_shared<State>();
    auto camera = std::make_shared<ARCpuImage>(std::move(image));
    std::weak_ptr<State> weak = picture.state_;
    pool.Post([weak, camera, mirrorY] {
        std::shared_ptr<State> state = weak.lock();
        if (!state) return;  // the recording was dropped before this picture's turn (the image goes with the job)
        Image pixels;
        pixels.width = camera->width();
        pixels.height = camera->height();
        // A byte a row more: the encoder filters the rows in this buffer.
        const std::size_t size = static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height) * 4;
        pixels.rgba.reserve(size + static_cast<std::size_t>(std::max(pixels.height, 0)));
        pixels.rgba.resize(size);
        CpuImageConversion conversion;
        conversion.inputWidth = pixels.width;
        conversion.inputHeight = pixels.height;
        conversion.outputWidth = pixels.width;
        conversion.outputHeight = pixels.height;
        conversion.mirrorY = mirrorY;
        const bool converted = pixels.width > 0 && pixels.height > 0 && camera->Convert(conversion, pixels.rgba);
        camera->Dispose();
        if (converted) {
            std::vector<std::uint8_t> png = EncodePng(std::move(pixels));
            if (!png.empty()) state->png = std::make_shared<const std::vector<std::uint8_t>>(std::move(png));
        }
        pixels = {};
#if defined(__GLIBC__)
        // The frame was made on this worker: the C library keeps memory freed
        // in a worker's own heap for the next allocation there, and a few
        // workers each keeping a full-size frame would double the recording's
        // peak. Given back here, off the frame loop.
        malloc_trim(0);
#endif
        state->ready.store(true, std::memory_order_release);
    });
    return picture;
}

}  // namespace vesk
