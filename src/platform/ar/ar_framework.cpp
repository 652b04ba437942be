/*
 * Converts camera images on the CPU to RGBA. ResolveCpuImageConversion turns a request into a
 * checked region, and CopyCpuImageRegion then copies that region without checks of its own, so the
 * two must be given the same image and destination. ToImage asks the image for a full-size
 * conversion into a buffer it allocates.
 */
#include "platform/ar/ar_framework.h"

#include <algorithm>

namespace vesk {

std::optional<Image> ARCpuImage::ToImage(bool mirrorY) const {
    if (!image_) return std::nullopt;
    const int w = image_->width(), h = image_->height();
    if (w <= 0 || h <= 0) return std::nullopt;
    Image out;
    out.width = w;
    out.height = h;
    // The buffer must be sized before the conversion, which writes into it and fails if it is too
    // small.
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

std::optional<CpuImageRegion> ResolveCpuImageConversion(const CpuImageConversion& c, int width, int height,
                                                        std::size_t destinationSize) {
    CpuImageRegion r;
    r.x = c.inputX;
    r.y = c.inputY;
    // A size of zero or less means the rest of the image from the offset: width 640 with inputX
    // 100 gives 540.
    r.inputWidth = c.inputWidth > 0 ? c.inputWidth : width - c.inputX;
    r.inputHeight = c.inputHeight > 0 ? c.inputHeight : height - c.inputY;
    if (r.x < 0 || r.y < 0 || r.inputWidth <= 0 || r.inputHeight <= 0 || r.x + r.inputWidth > width ||
        r.y + r.inputHeight > height)
        return std::nullopt;
    r.outputWidth = c.outputWidth > 0 ? c.outputWidth : r.inputWidth;
    r.outputHeight = c.outputHeight > 0 ? c.outputHeight : r.inputHeight;
    if (r.outputWidth > 8192 || r.outputHeight > 8192) return std::nullopt;
    // Four bytes per pixel, so a 640 x 480 output needs 1,228,800 bytes; a larger buffer is
    // accepted.
    if (destinationSize < static_cast<std::size_t>(r.outputWidth) * static_cast<std::size_t>(r.outputHeight) * 4)
        return std::nullopt;
    return r;
}

void CopyCpuImageRegion(std::span<const std::uint8_t> source, int sourceWidth, const CpuImageRegion& r,
                        const CpuImageConversion& c, std::span<std::uint8_t> destination) {
    const int ow = r.outputWidth, oh = r.outputHeight;
    for (int oy = 0; oy < oh; ++oy) {
        // Multiplying before dividing picks the nearest lower source row: 4 rows into 2 reads rows
        // 0 and 2. The wider type keeps the product from overflowing.
        const int sy = r.y + static_cast<int>(static_cast<long long>(oy) * r.inputHeight / oh);
        // Mirroring changes only where a row is written: with 2 output rows, row 0 goes to row 1.
        const int row = c.mirrorY ? oh - 1 - oy : oy;
        for (int ox = 0; ox < ow; ++ox) {
            const int sx = r.x + static_cast<int>(static_cast<long long>(ox) * r.inputWidth / ow);
            const int col = c.mirrorX ? ow - 1 - ox : ox;
            const std::size_t from =
                (static_cast<std::size_t>(sy) * static_cast<std::size_t>(sourceWidth) + static_cast<std::size_t>(sx)) *
                4;
            const std::size_t to =
                (static_cast<std::size_t>(row) * static_cast<std::size_t>(ow) + static_cast<std::size_t>(col)) * 4;
            std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(from), 4,
                        destination.begin() + static_cast<std::ptrdiff_t>(to));
        }
    }
}

}  // namespace vesk
