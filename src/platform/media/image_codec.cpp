// PNG (libspng) and JPEG (libjpeg-turbo) codecs, resampling and textures.
#include "platform/media/image_codec.h"

#include <spng.h>
#include <stb/stb_image_resize.h>
#include <turbojpeg.h>
#if defined(VESK_HAVE_LIBDEFLATE)
#include <libdeflate.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace vesk {
namespace {

// Single chunks (text, ICC profiles) and all ancillary chunks together are
// capped, so a hostile file cannot make the decoder buffer without bound.
constexpr std::size_t kPngChunkSizeLimit = 8u * 1024 * 1024;
constexpr std::size_t kPngChunkCacheLimit = 16u * 1024 * 1024;

// The length is tested first, so memcmp does not read past a short input.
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

// Owns one libspng context and frees it on each way out of a function. Copying is deleted because
// two owners would free the same context twice. Creation can fail, so users test ctx for null
// first.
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

// Owns one TurboJPEG decompressor for the length of a decode, with copying deleted for the same
// reason as in SpngContext.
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
    // Only the header is read here, so the size can be judged before the pixel buffer is
    // allocated.
    if (tjDecompressHeader3(jpeg.handle, data, size, &width, &height, &subsampling, &colorspace) != 0) {
        return Fail(std::string("JPEG: ") + tjGetErrorStr2(jpeg.handle));
    }
    // Must come before the casts below, which would turn a negative size into a huge unsigned one.
    if (width <= 0 || height <= 0) return Fail("Image has no pixels");
    if (std::string error = CheckLimits(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), limits);
        !error.empty()) {
        return Fail(error);
    }
    Image image;
    image.width = width;
    image.height = height;
    // Multiplied as size_t, since a caller's own limits may allow more bytes than an int can
    // count.
    image.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    // LIMITSCANS refuses progressive files with absurd scan counts (a CPU bomb).
    const int flags = TJFLAG_LIMITSCANS;
    // Pitch 0 means rows without padding, matching the buffer size above. JPEG has no alpha, so
    // TJPF_RGBA fills it as opaque.
    if (tjDecompress2(jpeg.handle, data, size, image.rgba.data(), width, 0, height, TJPF_RGBA, flags) != 0) {
        if (tjGetErrorCode(jpeg.handle) != TJERR_WARNING) {
            return Fail(std::string("JPEG: ") + tjGetErrorStr2(jpeg.handle));
        }
        // Damaged but decodable (e.g. cut short): shown as far as it goes, as
        // browsers do. Not logged: decoding may run on a worker thread.
    }
    return image;
}

// The buffer must match the stated size exactly, because the encoder and the resizer trust width
// and height when they read it. The sign tests come first so that the casts only see positive
// numbers.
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

#if defined(VESK_HAVE_LIBDEFLATE)
namespace {

void PutBigEndian(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 24);
    at[1] = static_cast<std::uint8_t>(value >> 16);
    at[2] = static_cast<std::uint8_t>(value >> 8);
    at[3] = static_cast<std::uint8_t>(value);
}

// Writes a chunk's length, type and CRC around its `size` bytes of data,
// which stand at chunk + 8; returns the chunk's end.
std::uint8_t* CloseChunk(std::uint8_t* chunk, const char (&type)[5], std::size_t size) {
    PutBigEndian(chunk, static_cast<std::uint32_t>(size));
    std::memcpy(chunk + 4, type, 4);
    PutBigEndian(chunk + 8 + size, libdeflate_crc32(0, chunk + 4, size + 4));
    return chunk + 8 + size + 4;
}

// out[i] = a[i] - b[i] (mod 256), eight bytes at a time: the sum of each
// byte's low seven bits, its top bit set apart, so no borrow crosses bytes.
void SubtractBytes(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        const std::uint64_t d = ((x | kHigh) - (y & ~kHigh)) ^ ((x ^ ~y) & kHigh);
        std::memcpy(out + i, &d, 8);
    }
    for (; i < n; ++i) out[i] = static_cast<std::uint8_t>(a[i] - b[i]);
}

struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

}  // namespace

namespace {

// The same from the end backwards, so `out` may lie after `a` in one buffer:
// each byte of `a` is read before the write that reaches it.
void SubtractBytesBackward(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    std::size_t i = n;
    while (i % 8 != 0) {
        --i;
        out[i] = static_cast<std::uint8_t>(a[i] - b[i]);
    }
    while (i >= 8) {
        i -= 8;
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        const std::uint64_t d = ((x | kHigh) - (y & ~kHigh)) ^ ((x ^ ~y) & kHigh);
        std::memcpy(out + i, &d, 8);
    }
}

libdeflate_compressor* CompressorAt(int level) {
    // One compressor per thread and level, kept (its tables are large to set up).
    thread_local std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor;
    thread_local int compressorLevel = -1;
    if (!compressor || compressorLevel != level) {
        compressor.reset(libdeflate_alloc_compressor(level));
        compressorLevel = level;
    }
    return compressor.get();
}

// The PNG file of `rows` (each row's filter byte, then the row): signature,
// IHDR, the IDAT chunk, IEND. Pages of the compressed data's bound that the
// data does not reach are never touched.
std::vector<std::uint8_t> PngOfRows(const std::uint8_t* rows, std::size_t w, std::size_t h, int level) {
    libdeflate_compressor* compressor = CompressorAt(level);
    if (!compressor) return {};
    const std::size_t rowsSize = h * (w * 4 + 1);
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor, rowsSize);
    std::unique_ptr<std::uint8_t[]> file(new (std::nothrow) std::uint8_t[8 + 25 + 8 + bound + 4 + 12]);
    if (!file) return {};
    std::memcpy(file.get(), kSignature, 8);
    std::uint8_t* ihdr = file.get() + 8;
    PutBigEndian(ihdr + 8, static_cast<std::uint32_t>(w));
    PutBigEndian(ihdr + 12, static_cast<std::uint32_t>(h));
    ihdr[16] = 8;  // bits per channel
    ihdr[17] = 6;  // RGBA
    ihdr[18] = 0;  // deflate
    ihdr[19] = 0;  // the adaptive filters (a filter byte a row)
    ihdr[20] = 0;  // not interlaced
    std::uint8_t* idat = CloseChunk(ihdr, "IHDR", 13);
    const std::size_t packed = libdeflate_zlib_compress(compressor, rows, rowsSize, idat + 8, bound);
    if (packed == 0) return {};
    std::uint8_t* iend = CloseChunk(idat, "IDAT", packed);
    std::uint8_t* end = CloseChunk(iend, "IEND", 0);
    return std::vector<std::uint8_t>(file.get(), end);
}

}  // namespace

std::vector<std::uint8_t> EncodePngAt(const Image& image, int level, PngFilter filter) {
    if (!IsValid(image) || level < 0 || level > 12) return {};
    const std::size_t w = static_cast<std::size_t>(image.width), h = static_cast<std::size_t>(image.height);
    const std::size_t stride = w * 4;
    // The filtered rows, each after its filter byte; not cleared first: every
    // byte is written.
    std::unique_ptr<std::uint8_t[]> rows(new (std::nothrow) std::uint8_t[h * (stride + 1)]);
    if (!rows) return {};
    const std::uint8_t* pixels = image.rgba.data();
    for (std::size_t y = 0; y < h; ++y) {
        std::uint8_t* out = &rows[y * (stride + 1)];
        const std::uint8_t* row = pixels + y * stride;
        if (filter == PngFilter::Up && y > 0) {
            out[0] = 2;  // UP: each byte less the same byte of the row above
            SubtractBytes(out + 1, row, row - stride, stride);
        } else {
            out[0] = 1;  // SUB: each byte less the same channel of the pixel before it
            std::memcpy(out + 1, row, 4);
            SubtractBytes(out + 5, row + 4, row, stride - 4);
        }
    }
    return PngOfRows(rows.get(), w, h, level);
}

std::vector<std::uint8_t> EncodePng(const Image& image) {
    return EncodePngAt(image, kPngLevel, PngFilter::Up);
}

std::vector<std::uint8_t> EncodePng(Image&& image) {
    if (!IsValid(image)) return {};
    const std::size_t w = static_cast<std::size_t>(image.width), h = static_cast<std::size_t>(image.height);
    const std::size_t stride = w * 4;
    // The rows move up by a byte a row, from the last row to the first: row y
    // reads only itself and the row above, which no later row's writes reach.
    std::vector<std::uint8_t> rows = std::move(image.rgba);
    image = {};
    rows.resize(h * (stride + 1));
    std::uint8_t* data = rows.data();
    for (std::size_t y = h; y-- > 0;) {
        std::uint8_t* row = data + y * stride;
        std::uint8_t* out = data + y * (stride + 1);
        if (y > 0) {
            SubtractBytesBackward(out + 1, row, row - stride, stride);
            out[0] = 2;  // UP
        } else {
            SubtractBytesBackward(out + 5, row + 4, row, stride - 4);
            std::memmove(out + 1, row, 4);
            out[0] = 1;  // SUB
        }
    }
    return PngOfRows(data, w, h, kPngLevel);
}

#else

std::vector<std::uint8_t> EncodePng(const Image& image) {
    // An empty vector is the only sign of failure, for a malformed image as well as for an encoder
    // error.
    if (!IsValid(image)) return {};
    SpngContext png(SPNG_CTX_ENCODER);
    if (png.ctx == nullptr) return {};
    // Collects the output in memory, where spng_get_png_buffer picks it up after encoding.
    spng_set_option(png.ctx, SPNG_ENCODE_TO_BUFFER, 1);
    // Fast settings: uploads of camera-sized frames must not stall for seconds.
    spng_set_option(png.ctx, SPNG_IMG_COMPRESSION_LEVEL, 1);
    // One fixed filter spares the encoder from trying several on each row.
    spng_set_option(png.ctx, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_SUB);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(image.width);
    ihdr.height = static_cast<std::uint32_t>(image.height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(png.ctx, &ihdr);
    // SPNG_FMT_PNG says the pixels already have the layout given in the header, 8-bit RGBA, so
    // none are converted. SPNG_ENCODE_FINALIZE writes the closing chunk that completes the file.
    if (spng_encode_image(png.ctx, image.rgba.data(), image.rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) != 0) {
        return {};
    }
    std::size_t length = 0;
    int error = 0;
    // Ownership of the buffer passes to this function, which must release it with free once the
    // bytes are copied.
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

std::vector<std::uint8_t> EncodePng(Image&& image) {
    std::vector<std::uint8_t> png = EncodePng(static_cast<const Image&>(image));
    image = {};
    return png;
}
#endif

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
