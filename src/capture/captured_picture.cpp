#include "capture/captured_picture.h"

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

}  // namespace vesk
