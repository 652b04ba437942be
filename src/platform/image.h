#pragma once
// Decoded pictures in memory (RGBA8, rows top to bottom) and the codecs.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vesk {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, first row on top
};

// A picture as the UI and the renderer hold it: shared, immutable pixels.
// `revision` changes when the pixels do, so a renderer can re-upload.
struct Texture {
    Image image;
    std::string name;
    std::uint64_t revision = 0;
    int width() const { return image.width; }
    int height() const { return image.height; }
};
using TexturePtr = std::shared_ptr<const Texture>;

struct ImageLimits {
    // Decompression-bomb guard: pictures larger than this are refused.
    int maxWidth = 16384;
    int maxHeight = 16384;
    std::uint64_t maxPixels = 64ull * 1024 * 1024;
};

// Pictures downloaded from a server: larger ones are refused rather than decoded.
inline constexpr ImageLimits kDownloadedPictureLimits{8192, 8192, 40ull * 1024 * 1024};

struct DecodeResult {
    std::optional<Image> image;
    std::string error;  // why decoding failed, empty on success
};

// PNG (libspng) and JPEG (libjpeg-turbo); the format is told by the bytes.
DecodeResult DecodeImage(std::span<const std::uint8_t> bytes, const ImageLimits& limits = {});

// PNG encoding for uploads; fast settings (zlib level 1, SUB filter).
std::vector<std::uint8_t> EncodePng(const Image& image);

// Scales so the larger side is at most maxSize, keeping the aspect ratio,
// with a real resampling filter. Pictures already small enough are returned as they are.
Image ScaleToFit(const Image& image, int maxSize);

TexturePtr MakeTexture(Image image, std::string name = {});

}  // namespace vesk
