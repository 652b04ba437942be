// PNG (libspng) and JPEG (libjpeg-turbo) codecs, resampling and textures.
#include "platform/media/image_codec.h"

#include <spng.h>
#include <stb/stb_image_resize.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vesk {
namespace {

// Single chunks (text, ICC profiles) and all ancillary chunks together are
// capped, so a hostile file cannot make the decoder buffer without bound.
constexpr std::size_t kPngChunkSizeLimit = 8u * 1024 * 1024;
constexpr std::size_t kPngChunkCacheLimit = 16u * 1024 * 1024;

bool IsPng(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return bytes.size() >= 8 && std::memcmp(bytes.data(), kSignature, 8) == 0;
}

bool IsJpeg(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

std::string CheckLimits(std::uint64_t width, std::uint64_t height, const ImageLimits& limits) {
    if (width == 0 || height == 0) return "Image has no pixels";
    if (width > static_cast<std::uint64_t>(std::max(limits.maxWidth, 0)) ||
        height > static_cast<std::uint64_t>(std::max(limits.maxHeight, 0)) || width * height > limits.maxPixels) {
        return "Image too large: " + std::to_string(width) + "x" + std::to_string(height);
    }
    return {};
}

struct SpngContext {
    explicit SpngContext(int flags) : ctx(spng_ctx_new(flags)) {}
    ~SpngContext() { spng_ctx_free(ctx); }
    SpngContext(const SpngContext&) = delete;
    SpngContext& operator=(const SpngContext&) = delete;
    spng_ctx* ctx;
};

Result<Image> DecodePng(std::span<const std::uint8_t> bytes, const ImageLimits& limits) {
    SpngContext png(0);
    if (png.ctx == nullptr) return Fail("PNG: out of memory");
    auto clampLimit = [](int value) { return static_cast<std::uint32_t>(std::clamp(value, 1, 0x7fffffff)); };
    spng_set_image_limits(png.ctx, clampLimit(limits.maxWidth), clampLimit(limits.maxHeight));
    spng_set_chunk_limits(png.ctx, kPngChunkSizeLimit, kPngChunkCacheLimit);
    if (int err = spng_set_png_buffer(png.ctx, bytes.data(), bytes.size()); err != 0) {
        return Fail(std::string("PNG: ") + spng_strerror(err));
    }
    spng_ihdr ihdr{};
    if (int err = spng_get_ihdr(png.ctx, &ihdr); err != 0) {
        if (err == SPNG_EUSER_WIDTH || err == SPNG_EUSER_HEIGHT) return Fail("Image too large");
        return Fail(std::string("PNG: ") + spng_strerror(err));
    }
    // Checked before anything of the picture's size is allocated.
    if (std::string error = CheckLimits(ihdr.width, ihdr.height, limits); !error.empty()) {
        return Fail(error);
    }
    std::size_t size = 0;
    if (int err = spng_decoded_image_size(png.ctx, SPNG_FMT_RGBA8, &size); err != 0) {
        return Fail(std::string("PNG: ") + spng_strerror(err));
    }
    Image image;
    image.width = static_cast<int>(ihdr.width);
    image.height = static_cast<int>(ihdr.height);
    image.rgba.resize(size);
    if (int err = spng_decode_image(png.ctx, image.rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS); err != 0) {
        return Fail(std::string("PNG: ") + spng_strerror(err));
    }
    return image;
}

struct TurboHandle {
    TurboHandle() : handle(tjInitDecompress()) {}
    ~TurboHandle() {
        if (handle != nullptr) tjDestroy(handle);
    }
    TurboHandle(const TurboHandle&) = delete;
    TurboHandle& operator=(const TurboHandle&) = delete;
    tjhandle handle;
};

Result<Image> DecodeJpeg(std::span<const std::uint8_t> bytes, const ImageLimits& limits) {
    TurboHandle jpeg;
    if (jpeg.handle == nullptr) return Fail("JPEG: out of memory");
    // tjDecompressHeader3 takes a non-const pointer but does not write.
    auto* data = const_cast<unsigned char*>(bytes.data());
    const auto size = static_cast<unsigned long>(bytes.size());
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(jpeg.handle, data, size, &width, &height, &subsampling, &colorspace) != 0) {
        return Fail(std::string("JPEG: ") + tjGetErrorStr2(jpeg.handle));
    }
    if (width <= 0 || height <= 0) return Fail("Image has no pixels");
    if (std::string error = CheckLimits(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), limits);
        !error.empty()) {
        return Fail(error);
    }
    Image image;
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    // LIMITSCANS refuses progressive files with absurd scan counts (a CPU bomb).
    const int flags = TJFLAG_LIMITSCANS;
    if (tjDecompress2(jpeg.handle, data, size, image.rgba.data(), width, 0, height, TJPF_RGBA, flags) != 0) {
        if (tjGetErrorCode(jpeg.handle) != TJERR_WARNING) {
            return Fail(std::string("JPEG: ") + tjGetErrorStr2(jpeg.handle));
        }
        // Damaged but decodable (e.g. cut short): shown as far as it goes, as
        // browsers do. Not logged: decoding may run on a worker thread.
    }
    return image;
}

bool IsValid(const Image& image) {
    return image.width > 0 && image.height > 0 &&
           image.rgba.size() == static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4;
}

}  // namespace

Result<Image> DecodeImage(std::span<const std::uint8_t> bytes, const ImageLimits& limits) {
    if (IsPng(bytes)) return DecodePng(bytes, limits);
    if (IsJpeg(bytes)) return DecodeJpeg(bytes, limits);
    if (bytes.empty()) return Fail("No image data");
    return Fail("Unknown image format (neither PNG nor JPEG)");
}

std::vector<std::uint8_t> EncodePng(const Image& image) {
    if (!IsValid(image)) return {};
    SpngContext png(SPNG_CTX_ENCODER);
    if (png.ctx == nullptr) return {};
    spng_set_option(png.ctx, SPNG_ENCODE_TO_BUFFER, 1);
    // Fast settings: uploads of camera-sized frames must not stall for seconds.
    spng_set_option(png.ctx, SPNG_IMG_COMPRESSION_LEVEL, 1);
    spng_set_option(png.ctx, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_SUB);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(image.width);
    ihdr.height = static_cast<std::uint32_t>(image.height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(png.ctx, &ihdr);
    if (spng_encode_image(png.ctx, image.rgba.data(), image.rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) != 0) {
        return {};
    }
    std::size_t length = 0;
    int error = 0;
    void* buffer = spng_get_png_buffer(png.ctx, &length, &error);
    if (buffer == nullptr || error != 0) {
        std::free(buffer);
        return {};
    }
    const auto* begin = static_cast<const std::uint8_t*>(buffer);
    std::vector<std::uint8_t> out(begin, begin + length);
    std::free(buffer);
    return out;
}

Image ScaleToFit(const Image& image, int maxSize) {
    const int larger = std::max(image.width, image.height);
    if (!IsValid(image) || maxSize <= 0 || larger <= maxSize) return image;
    auto scaled = [&](int side) {
        const double value = std::round(static_cast<double>(side) * maxSize / larger);
        return std::max(1, static_cast<int>(value));
    };
    Image out;
    out.width = scaled(image.width);
    out.height = scaled(image.height);
    out.rgba.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4);
    // Filtered in linear light with alpha weighting, so edges neither darken nor fringe.
    const int ok = stbir_resize_uint8_srgb(image.rgba.data(), image.width, image.height, 0, out.rgba.data(), out.width,
                                           out.height, 0, 4, 3, 0);
    if (ok == 0) return image;
    return out;
}

}  // namespace vesk
