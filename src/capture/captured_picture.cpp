#include "capture/captured_picture.h"

namespace vesk {

CapturedPicture CapturedPicture::Encode(WorkerPool& pool, Image pixels) {
    CapturedPicture picture;
    picture.width_ = pixels.width;
    picture.height_ = pixels.height;
    auto frame = std::make_shared<Image>(std::move(pixels));
    picture.job_ = BackgroundJob<PngBytes>::Start(pool, [frame]() mutable -> PngBytes {
        std::vector<std::uint8_t> png = EncodePng(*frame);
        frame.reset();  // the raw frame goes as soon as its PNG exists
        if (png.empty()) return nullptr;
        return std::make_shared<const std::vector<std::uint8_t>>(std::move(png));
    });
    return picture;
}

}  // namespace vesk
