/*
 * Checks the image encoder, decoder and scaler with pictures and byte streams built in memory. PNG
 * output is taken apart by hand and inflated with zlib before the decoder is asked about it, so a
 * mistake shared by EncodePng and DecodeImage cannot cancel itself out. JPEG input comes straight
 * from turbojpeg. The other tests feed size limits, damaged input and extreme shapes, and the
 * tests keep no state between them here.
 */
#include "platform/media/image_codec.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <turbojpeg.h>
#include <zlib.h>

#include <random>
#include <set>

namespace vesk {
namespace {

using ::testing::HasSubstr;

// Fills tightly packed rows with values that differ between neighbours and wrap modulo 256: pixel
// (2, 1) becomes 74, 91, 39, 252. Alpha varies as well, so a codec that dropped or premultiplied
// it would fail an exact comparison.
Image Pattern(int width, int height) {
    Image image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 37);
            p[1] = static_cast<std::uint8_t>(y * 91);
            p[2] = static_cast<std::uint8_t>((x ^ y) * 13);
            p[3] = static_cast<std::uint8_t>(255 - x - y);
        }
    }
    return image;
}

Image Solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // The buffer starts at 255 throughout, which makes the picture opaque: the loop leaves every
    // fourth byte alone.
    Image image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4, 255)};
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        image.rgba[i] = r;
        image.rgba[i + 1] = g;
        image.rgba[i + 2] = b;
    }
    return image;
}

// Returns an empty vector when compression fails. A null out with flags of 0 lets turbojpeg
// allocate the buffer itself, which is why it is copied and then released with tjFree.
std::vector<std::uint8_t> EncodeJpeg(const Image& image, int quality = 95) {
    tjhandle handle = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    int rc = tjCompress2(handle, image.rgba.data(), image.width, 0, image.height, TJPF_RGBA, &out, &size, TJSAMP_444,
                         quality, 0);
    std::vector<std::uint8_t> bytes;
    if (rc == 0) bytes.assign(out, out + size);
    tjFree(out);
    tjDestroy(handle);
    return bytes;
}

// Most significant byte first, the order PNG uses: 100000 (0x000186A0) is appended as 00 01 86 A0.
void AppendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A PNG signature and a valid IHDR chunk claiming the given size, nothing else.
std::vector<std::uint8_t> PngHeaderClaiming(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> chunk = {'I', 'H', 'D', 'R'};
    AppendBigEndian(chunk, width);
    AppendBigEndian(chunk, height);
    chunk.insert(chunk.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, no interlace
    // The length field counts the data alone, 4 + 4 + 5 bytes, not the four type letters that
    // chunk also holds.
    AppendBigEndian(png, 13);
    png.insert(png.end(), chunk.begin(), chunk.end());
    // The CRC covers type and data but not the length. It has to be right, or a decoder could
    // refuse the header for its checksum instead of its size.
    AppendBigEndian(png, static_cast<std::uint32_t>(crc32(0, chunk.data(), static_cast<uInt>(chunk.size()))));
    return png;
}

// Byte-valid as any PNG reader checks it: every chunk's CRC (zlib's own),
// the IDAT stream inflated by zlib (its Adler-32 checked) to a filter byte
// and the row for every row, and libspng's decode giving the pixels exactly.
void ExpectExactPng(const std::vector<std::uint8_t>& png, const Image& original, std::set<int> filters) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    ASSERT_GT(png.size(), 8u);
    ASSERT_TRUE(std::equal(kSignature, kSignature + 8, png.begin()));
    std::vector<std::uint8_t> compressed;
    std::vector<std::string> chunks;
    // A chunk is a 4-byte length, 4 letters, the data and a 4-byte CRC, hence 12 + length per
    // step. The two bounds checks let the loop finish only when at lands exactly on the end, so
    // stray trailing bytes are caught too.
    for (std::size_t at = 8; at < png.size();) {
        ASSERT_LE(at + 12, png.size());
        const std::uint32_t length = (png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
        ASSERT_LE(at + 12 + length, png.size());
        const std::uint8_t* crcAt = &png[at + 8 + length];
        const std::uint32_t crc = (crcAt[0] << 24) | (crcAt[1] << 16) | (crcAt[2] << 8) | crcAt[3];
        EXPECT_EQ(crc, crc32(0, &png[at + 4], length + 4)) << "chunk " << chunks.size();
        chunks.emplace_back(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                            png.begin() + static_cast<std::ptrdiff_t>(at + 8));
        // PNG lets one zlib stream run across several IDAT chunks, so their data is joined before
        // inflating.
        if (chunks.back() == "IDAT") compressed.insert(compressed.end(), &png[at + 8], &png[at + 8 + length]);
        at += 12 + length;
    }
    EXPECT_EQ(chunks.front(), "IHDR");
    EXPECT_EQ(chunks.back(), "IEND");
    const std::size_t stride = static_cast<std::size_t>(original.width) * 4 + 1;
    // One byte more than expected, so that an overlong stream shows: for 2 x 3 pixels the stride
    // is 9, the data 27 bytes and the buffer 28. One extra byte makes rawSize 28, more make
    // uncompress fail.
    std::vector<std::uint8_t> raw(stride * static_cast<std::size_t>(original.height) + 1);
    uLongf rawSize = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &rawSize, compressed.data(), compressed.size()), Z_OK);
    ASSERT_EQ(rawSize, raw.size() - 1);
    for (int row = 0; row < original.height; ++row)
        EXPECT_TRUE(filters.count(raw[static_cast<std::size_t>(row) * stride])) << "row " << row;
    auto decoded = DecodeImage(png);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded->width, original.width);
    EXPECT_EQ(decoded->height, original.height);
    EXPECT_EQ(decoded->rgba, original.rgba);
}

TEST(ImageCodecTest, PngEncodingsAreValidAndRoundTripExactly) {
    // Widths on both sides of the eight-byte steps of the row filters.
    for (auto [width, height] : {std::pair{1, 1}, {2, 3}, {13, 7}, {64, 64}, {301, 5}}) {
        // In bytes the rows are 4, 8, 52, 256 and 1204 long, so some are multiples of eight and
        // others leave four over.
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const Image original = Pattern(width, height);
        // SUB on the first row, UP below it.
        const std::vector<std::uint8_t> png = EncodePng(original);
        ExpectExactPng(png, original, {1, 2});
        // Filtered in the image's own buffer, with and without room reserved: the same bytes.
        for (bool reserved : {false, true}) {
            Image taken = original;
            // One extra byte per row is the room the filter types take: 301 x 5 pixels are 6020
            // bytes and grow to 6025.
            if (reserved) taken.rgba.reserve(taken.rgba.size() + static_cast<std::size_t>(height));
            EXPECT_EQ(EncodePng(std::move(taken)), png) << reserved;
        }
#if defined(VESK_HAVE_LIBDEFLATE)
        for (int level : {0, 1, 6, 12}) {
            SCOPED_TRACE(level);
            // With Sub each row must carry type 1. Up may show type 1 as well, since the first row
            // has nothing above it to subtract.
            ExpectExactPng(EncodePngAt(original, level, PngFilter::Sub), original, {1});
            ExpectExactPng(EncodePngAt(original, level, PngFilter::Up), original, {1, 2});
        }
#endif
    }
    // Noise, which does not compress: the bound of the compressed size holds.
    Image noise{97, 31, std::vector<std::uint8_t>(97 * 31 * 4)};
    std::mt19937 random(7);
    for (auto& b : noise.rgba) b = static_cast<std::uint8_t>(random());
    ExpectExactPng(EncodePng(noise), noise, {1, 2});
}

TEST(ImageCodecTest, JpegDecodesToOpaqueRgba) {
    const Image original = Solid(24, 16, 200, 40, 90);
    const std::vector<std::uint8_t> jpeg = EncodeJpeg(original);
    ASSERT_FALSE(jpeg.empty());
    auto decoded = DecodeImage(jpeg);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded->width, 24);
    EXPECT_EQ(decoded->height, 16);
    ASSERT_EQ(decoded->rgba.size(), 24u * 16 * 4);
    // JPEG is lossy, hence a tolerance of 3 on the colours. Alpha is compared exactly, as the
    // format carries none and the decoder has to fill in 255.
    for (std::size_t i = 0; i < decoded->rgba.size(); i += 4) {
        EXPECT_NEAR(decoded->rgba[i], 200, 3);
        EXPECT_NEAR(decoded->rgba[i + 1], 40, 3);
        EXPECT_NEAR(decoded->rgba[i + 2], 90, 3);
        EXPECT_EQ(decoded->rgba[i + 3], 255);
    }
}

TEST(ImageCodecTest, OversizedPicturesAreRefusedFromTheirHeader) {
    // 100000 x 100000 would be 40 GB: refused before any pixel buffer exists.
    auto byDefault = DecodeImage(PngHeaderClaiming(100000, 100000));
    EXPECT_FALSE(byDefault.ok());
    EXPECT_THAT(byDefault.error(), HasSubstr("too large"));

    ImageLimits wideOnly;
    wideOnly.maxWidth = 200000;
    wideOnly.maxHeight = 200000;  // the pixel count alone must refuse it
    auto byPixels = DecodeImage(PngHeaderClaiming(100000, 100000), wideOnly);
    EXPECT_FALSE(byPixels.ok());
    EXPECT_THAT(byPixels.error(), HasSubstr("too large"));

    // The PNGs probe one rule at a time: 17 x 4 has 68 pixels and fails on width alone, 15 x 15
    // fits both sides but not the pixel count, and 16 x 12 passes with 192 pixels and a width
    // equal to the limit.
    ImageLimits small;
    small.maxWidth = 16;
    small.maxHeight = 16;
    small.maxPixels = 200;
    EXPECT_FALSE(DecodeImage(EncodePng(Pattern(17, 4)), small).ok());
    EXPECT_FALSE(DecodeImage(EncodePng(Pattern(15, 15)), small).ok());  // 225 pixels
    EXPECT_TRUE(DecodeImage(EncodePng(Pattern(16, 12)), small).ok());
    auto jpeg = DecodeImage(EncodeJpeg(Solid(40, 8, 1, 2, 3)), small);
    EXPECT_FALSE(jpeg.ok());
    EXPECT_THAT(jpeg.error(), HasSubstr("too large"));
}

TEST(ImageCodecTest, TruncatedAndGarbageInputsFailWithAReason) {
    const std::vector<std::uint8_t> png = EncodePng(Pattern(64, 64));
    const std::vector<std::uint8_t> jpeg = EncodeJpeg(Pattern(64, 64));
    // The order gives the case numbers in failure messages: 0 to 4 are the PNG cuts, 5 and 6 the
    // JPEG cuts, 7 the altered PNG, 8 empty input, 9 and 10 other formats, 11 noise, 12 and 13
    // noise behind a real signature.
    std::vector<std::vector<std::uint8_t>> bad;
    // Cut at the signature, inside IHDR, before the pixels, halfway, and near the last pixels.
    for (std::size_t length : {std::size_t{8}, std::size_t{20}, std::size_t{33}, png.size() / 2, png.size() - 30}) {
        bad.emplace_back(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(length));
    }
    for (std::size_t length : {std::size_t{3}, std::size_t{50}}) {  // inside the JPEG header
        bad.emplace_back(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(length));
    }
    std::vector<std::uint8_t> corrupt = png;
    corrupt[40] ^= 0x55;  // inside the compressed pixels: checksums no longer match
    bad.push_back(corrupt);
    bad.push_back({});
    bad.push_back({'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0});
    bad.push_back({'<', 'h', 't', 'm', 'l', '>'});
    std::mt19937 random(7);
    std::vector<std::uint8_t> noise(4096);
    for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
    bad.push_back(noise);
    std::vector<std::uint8_t> fakePng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    fakePng.insert(fakePng.end(), noise.begin(), noise.end());
    bad.push_back(fakePng);
    std::vector<std::uint8_t> fakeJpeg = {0xFF, 0xD8, 0xFF};
    fakeJpeg.insert(fakeJpeg.end(), noise.begin(), noise.end());
    bad.push_back(fakeJpeg);

    for (std::size_t i = 0; i < bad.size(); ++i) {
        auto result = DecodeImage(bad[i]);
        EXPECT_FALSE(result.ok()) << "case " << i;
        EXPECT_FALSE(result.error().empty()) << "case " << i;
    }
    // A JPEG cut inside its pixel data may show partly, but must not crash or lie about its size.
    for (std::size_t length = 200; length < jpeg.size(); length += 97) {
        // The span views the first bytes without copying. Failure is accepted, but a success has
        // to deliver the full 64 x 64 x 4 = 16384 bytes.
        auto result = DecodeImage(std::span(jpeg.data(), length));
        if (result) {
            EXPECT_EQ(result->rgba.size(), 64u * 64 * 4);
        }
    }
}

TEST(ImageCodecTest, EncodePngRefusesInconsistentImages) {
    EXPECT_TRUE(EncodePng(Image{}).empty());
    // 4 x 4 pixels need 64 bytes and only 10 are there. The encoder reports its refusal as an
    // empty vector.
    EXPECT_TRUE(EncodePng(Image{4, 4, std::vector<std::uint8_t>(10)}).empty());
}

TEST(ScaleToFitTest, LargerSideBecomesTheLimitKeepingTheAspect) {
    struct Case {
        int width, height, maxSize, expectedWidth, expectedHeight;
    };
    // The shorter side follows the ratio: 3000 * 1024 / 4000 = 768. Sizes already within the limit
    // stay as they are, and 5000 x 2 would give a height of 0.04, which is held at 1 so that the
    // image does not vanish.
    const std::vector<Case> cases = {
        {4000, 3000, 1024, 1024, 768}, {3000, 4000, 1024, 768, 1024}, {1025, 1025, 1024, 1024, 1024},
        {1000, 500, 1024, 1000, 500},  {1024, 10, 1024, 1024, 10},    {5000, 2, 100, 100, 1},
        {3, 900, 300, 1, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Image scaled = ScaleToFit(Solid(c.width, c.height, 10, 20, 30), c.maxSize);
        EXPECT_EQ(scaled.width, c.expectedWidth);
        EXPECT_EQ(scaled.height, c.expectedHeight);
        EXPECT_EQ(scaled.rgba.size(), static_cast<std::size_t>(c.expectedWidth) * c.expectedHeight * 4);
    }
}

TEST(ScaleToFitTest, FiltersWithoutShiftingColours) {
    // Left half white, right half black, scaled 4:1 — the halves stay put and a
    // uniform area keeps its exact colour.
    Image image = Solid(400, 100, 255, 255, 255);
    for (int y = 0; y < 100; ++y) {
        for (int x = 200; x < 400; ++x) {
            std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * 400 + x) * 4];
            p[0] = p[1] = p[2] = 0;
        }
    }
    Image scaled = ScaleToFit(image, 100);
    ASSERT_EQ(scaled.width, 100);
    ASSERT_EQ(scaled.height, 25);
    auto pixel = [&](int x, int y) { return &scaled.rgba[(static_cast<std::size_t>(y) * 100 + x) * 4]; };
    EXPECT_EQ(pixel(10, 12)[0], 255);
    EXPECT_EQ(pixel(10, 12)[3], 255);
    EXPECT_EQ(pixel(90, 12)[0], 0);
    // Columns 49 and 50 stand for source columns 196-199 and 200-203, either side of the edge. A
    // filter may blend there, so just their order is checked, while columns 10 and 90 lie far
    // enough away for exact values.
    EXPECT_GT(pixel(49, 12)[0], pixel(50, 12)[0]);
}

TEST(MakeTextureTest, EveryTextureGetsANewRevision) {
    // A set drops duplicates, so five entries after five textures prove that the revisions differ.
    std::set<std::uint64_t> revisions;
    for (int i = 0; i < 5; ++i) {
        TexturePtr texture = MakeTexture(Solid(2, 3, 1, 2, 3), "t" + std::to_string(i));
        EXPECT_EQ(texture->width(), 2);
        EXPECT_EQ(texture->height(), 3);
        EXPECT_EQ(texture->name, "t" + std::to_string(i));
        revisions.insert(texture->revision);
    }
    EXPECT_EQ(revisions.size(), 5u);
    EXPECT_EQ(revisions.count(0), 0u);
}

}  // namespace
}  // namespace vesk
