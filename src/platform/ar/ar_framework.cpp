/*
 * Turns a held camera frame into a full-size RGBA image, or nullopt for an empty handle, an empty
 * frame or a failed conversion.
 */
#include "platform/ar/ar_framework.h"

namespace vesk {

std::optional<Image> ARCpuImage::ToImage(bool mirrorY) const {
    if (!image_) return std::nullopt;
    const int w = image_->width(), h = image_->height();
    if (w <= 0 || h <= 0) return std::nullopt;
    Image out;
    out.width = w;
    out.height = h;
    // Widened before multiplying so the product is not computed in int; 640 x 480 needs 1,228,800
    // bytes.
    out.rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    CpuImageConversion c;
    c.inputWidth = w;
    c.inputHeight = h;
    c.outputWidth = w;
    c.outputHeight = h;
    c.mirrorY = mirrorY;
    if (!image_->ConvertToRgba(c, out.rgba)) return std::nullopt;
    return out;
}

}  // namespace vesk
