#pragma once
// PNG and JPEG decoding with limits against hostile files, PNG encoding, and
// resampling of decoded pictures.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/image.h"
#include "platform/engine/result.h"

namespace vesk {

struct ImageLimits {
    // Decompression-bomb guard: pictures larger than this are refused.
    int maxWidth = 16384;
    int maxHeight = 16384;
    std::uint64_t maxPixels = 64ull * 1024 * 1024;
};

// Pictures downloaded from a server: larger ones are refused rather than decoded.
inline constexpr ImageLimits kDownloadedPictureLimits{8192, 8192, 40ull * 1024 * 1024};

// PNG (libspng) and JPEG (libjpeg-turbo); the format is told by the bytes.
// The error says why the bytes are no picture (or too large a one).
Result<Image> DecodeImage(std::span<const std::uint8_t> bytes, const ImageLimits& limits = {});

// PNG encoding for uploads (RGBA, 8 bits a channel). Camera-sized frames
// must not stall for seconds: each row but the first UP-filtered (the first
// SUB), compressed by libdeflate at kPngLevel, about as fast as zlib's level 1
// and half its size on camera pictures (where the build has libdeflate; else
// libspng at zlib's level 1, SUB). Empty when the image is inconsistent.
std::vector<std::uint8_t> EncodePng(const Image& image);
// The same bytes, filtering the rows in the image's own buffer, which it
// takes (the image is left empty): no second full-size copy exists at once.
// With room for a byte a row more reserved, the buffer is not reallocated.
std::vector<std::uint8_t> EncodePng(Image&& image);

#if defined(VESK_HAVE_LIBDEFLATE)
inline constexpr int kPngLevel = 6;
enum class PngFilter { Sub, Up };
// The same at another libdeflate level (0-12) and row filter.
std::vector<std::uint8_t> EncodePngAt(const Image& image, int level, PngFilter filter);
#endif

// Scales so the larger side is at most maxSize, keeping the aspect ratio,
// with a real resampling filter. Pictures already small enough are returned as they are.
Image ScaleToFit(const Image& image, int maxSize);

}  // namespace vesk
