// The processing server's stand-in: what it takes, what it refuses (with a
// message that names the fault) and what it stores.
#include <gmock/gmock.h>

#include <fstream>

#include "platform/media/image_codec.h"
#include "platform/net/http_client.h"
#include "platform/net/http_form.h"
#include "platform/net/json_util.h"
#include "support/standin_process.h"

namespace vesk::test {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

// Pixels get the same value, 200, in all four channels, alpha included, so the size is the only
// thing that tells two pictures apart. The encoded bytes come back as a string because form parts
// carry their data that way.
std::string Png(int width, int height) {
    Image image;
    image.width = width;
    image.height = height;
    image.rgba.assign(static_cast<std::size_t>(width * height * 4), 200);
    const std::vector<std::uint8_t> png = EncodePng(image);
    return {png.begin(), png.end()};
}

// An 8-bit RGB picture (no alpha), written by hand.
std::string RgbPng() {
    // Starts from a valid RGBA file and patches its header in place; the pixel data stays RGBA, so
    // the header is all that claims RGB.
    std::string png = Png(2, 2);
    // The offset is 8 bytes of signature, 8 of chunk length and type, then 9 into the header data
    // past width, height and bit depth: byte 25.
    png[8 + 8 + 9] = 2;  // IHDR's colour type
    // The IHDR CRC must still fit, else the stand-in reports the CRC instead.
    const std::string chunk = png.substr(12, 17);
    // A PNG CRC covers the chunk's type and data but not its length: 4 + 13 = 17 bytes from offset
    // 12, which puts the stored CRC at 29.
    std::uint32_t crc = 0xffffffffu;
    for (unsigned char c : chunk) {
        crc ^= c;
        // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the
        // polynomial is mixed in just when a one is shifted out.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xffffffffu;
    // PNG stores the CRC with its highest byte first.
    for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<char>((crc >> (24 - 8 * i)) & 0xff);
    return png;
}

// An empty fileName makes a plain text field, and type is then ignored.
struct Part {
    std::string name, fileName, type, data;
};

HttpForm Form(const std::vector<Part>& parts) {
    HttpForm form;
    // Needed even when no part is a file: a lone text_data must reach the check for pictures (400)
    // and not stop at the form's encoding (415).
    form.UseMultipart();
    for (const Part& p : parts) {
        if (p.fileName.empty())
            form.AddField(p.name, p.data);
        else
            form.AddBinaryData(p.name, p.data, p.fileName, p.type);
    }
    return form;
}

// The index goes into the file name alone, so a test can pair picture 0 with position 1 to provoke
// a mismatch.
Part ImagePart(int i, std::string data = Png(4, 3)) {
    return {"images[]", "image" + std::to_string(i) + ".png", "image/png", data};
}
Part PositionPart(int i, std::string json = R"({"x":1.5,"y":0,"z":-2})") {
    return {"json_data[]", "position" + std::to_string(i) + ".json", "application/json", json};
}

class CaptureStandinTest : public ::testing::Test {
protected:
    StandinProcess standin{"capture", {"--quiet"}};
    HttpClient client;

    void SetUp() override { ASSERT_TRUE(standin.ready()) << standin.error(); }

    HttpResponse Post(const HttpForm& form, const std::string& path = "/upload") {
        HttpRequest request{HttpMethod::Post, standin.url() + path, {}, ""};
        SetStreamedFormBody(request, form);
        return Send(std::move(request));
    }
    // Makes the asynchronous client synchronous by polling on this thread until the callback fills
    // result. After 30 seconds without an answer it returns a default response, so the caller's
    // checks fail instead of the test hanging.
    HttpResponse Send(HttpRequest request) {
        std::optional<HttpResponse> result;
        client.Start(std::move(request), [&](HttpResponse&& r) { result = std::move(r); });
        const auto giveUp = std::chrono::steady_clock::now() + 30s;
        while (!result && std::chrono::steady_clock::now() < giveUp) {
            client.Poll();
            if (!result) client.Wait(20ms);
        }
        return result.value_or(HttpResponse{});
    }
    // The iterator throws if the uploads folder is missing, so that folder has to exist even when
    // nothing was stored. Its order is unspecified; index 0 is meaningful only after checking that
    // there is one entry.
    std::vector<fs::path> Uploads() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(standin.dataDir() / "uploads")) out.push_back(e.path());
        return out;
    }
};

TEST_F(CaptureStandinTest, AGoodUploadIsStoredWholeInAFolderOfItsOwn) {
    EXPECT_TRUE(Send({HttpMethod::Get, standin.url(), {}, ""}).ok);
    const std::string png0 = Png(4, 3), png2 = Png(5, 2);
    // Indices 0 and 2 show that gaps are accepted as long as the numbers rise.
    const HttpForm form = Form({ImagePart(0, png0),
                                PositionPart(0),
                                ImagePart(2, png2),
                                PositionPart(2, R"({"x":-0,"y":1e-07,"z":3})"),
                                {"text_data", "", "", "ua-0123456789abcdef"}});
    const HttpResponse answer = Post(form);
    ASSERT_TRUE(answer.ok) << answer.status << " " << answer.body;
    const Json summary = Json::parse(answer.body);
    EXPECT_EQ(summary["pictures"], 2);
    EXPECT_EQ(summary["anchor_id"], "ua-0123456789abcdef");

    ASSERT_EQ(Uploads().size(), 1u);
    const fs::path folder = Uploads()[0];
    EXPECT_EQ(folder.filename().string(), summary["upload"].get<std::string>());
    // A missing file reads as an empty string, which then fails the comparison.
    auto read = [&](const std::string& name) {
        std::ifstream f(folder / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    // Compared inside EXPECT_TRUE so that a failure does not print binary data.
    EXPECT_TRUE(read("image0.png") == png0);
    EXPECT_TRUE(read("image2.png") == png2);
    // The spellings -0 and 1e-07 must survive exactly, which parsing and rewriting the numbers
    // could change.
    EXPECT_EQ(read("position2.json"), R"({"x":-0,"y":1e-07,"z":3})");
    const Json manifest = Json::parse(read("upload.json"));
    EXPECT_EQ(manifest["anchor_id"], "ua-0123456789abcdef");
    ASSERT_EQ(manifest["pictures"].size(), 2u);
    // The index is the number from the file name, not the place in the array: the second entry has
    // index 2.
    EXPECT_EQ(manifest["pictures"][1]["index"], 2);
    EXPECT_EQ(manifest["pictures"][1]["width"], 5);
    EXPECT_EQ(manifest["pictures"][0]["position"]["x"], 1.5);

    // Without an anchor (the app then sends no text_data), stored beside the first.
    ASSERT_TRUE(Post(Form({ImagePart(0), PositionPart(0)})).ok);
    // Both uploads contain image0.png, so a shared folder would have overwritten the first one.
    EXPECT_EQ(Uploads().size(), 2u);
}

TEST_F(CaptureStandinTest, EveryFaultOfAnUploadIsRefusedWithItsReasonAndNothingIsStored) {
    std::string truncated = Png(4, 3);
    // The closing IEND chunk takes 12 bytes, so cutting 10 leaves a fragment of it.
    truncated.resize(truncated.size() - 10);
    std::string badCrc = Png(4, 3);
    // Byte 20 is the top byte of the height; flipping a bit there leaves the stored CRC stale.
    badCrc[20] ^= 1;
    struct Case {
        std::vector<Part> parts;
        std::string reason;
    };
    // Reasons are matched as substrings, and part numbers count from 0. Some uploads break more
    // than one rule, such as the GIF that also lacks a position, and the expected text then fixes
    // which fault is named.
    const std::vector<Case> cases = {
        {{PositionPart(0), ImagePart(0)},
         "part 0 (json_data[]): a position without the \"images[]\" part of its picture before it"},
        {{ImagePart(0, "GIF89a....")}, "part 0 (images[]): not a PNG (wrong signature)"},
        {{ImagePart(0, truncated), PositionPart(0)}, "part 0 (images[]): the PNG"},
        {{ImagePart(0, badCrc), PositionPart(0)}, "wrong CRC"},
        {{ImagePart(0, RgbPng()), PositionPart(0)}, "not 8-bit RGBA (bit depth 8, colour type 2)"},
        {{ImagePart(0)}, "picture 0 is not followed by its \"json_data[]\" part"},
        {{ImagePart(0), PositionPart(1)}, "the file name 'position1.json' is not \"position0.json\""},
        {{ImagePart(0), PositionPart(0, R"({"y":0,"x":1,"z":2})")}, "the members \"x\", \"y\", \"z\" in this order"},
        {{ImagePart(0), PositionPart(0, R"({"x":1,"y":"0","z":2})")}, "\"y\" is not a number"},
        {{ImagePart(0), PositionPart(0, R"({"x":1,"y":2,"z":true})")}, "\"z\" is not a number"},
        {{ImagePart(0), PositionPart(0, "{\"x\":1,")}, "not UTF-8 JSON"},
        {{ImagePart(1), PositionPart(1), ImagePart(1), PositionPart(1)}, "picture 1 comes after picture 1"},
        {{{"images[]", "image01.png", "image/png", Png(2, 2)}, PositionPart(1)}, "is not \"image<i>.png\""},
        {{{"images[]", "image0.png", "image/jpeg", Png(2, 2)}, PositionPart(0)}, "expected \"image/png\""},
        {{{"text_data", "", "", "ua-1"}, ImagePart(0), PositionPart(0)}, "comes after \"text_data\""},
        {{ImagePart(0), PositionPart(0), {"notes", "", "", "x"}}, "part 2 (notes): unknown field"},
        {{{"text_data", "", "", "ua-1"}}, "the upload holds no pictures"},
    };
    for (const Case& c : cases) {
        const HttpResponse answer = Post(Form(c.parts));
        EXPECT_EQ(answer.status, 400) << c.reason;
        // A body that is not JSON becomes an empty object, so the check fails and prints the body
        // instead of throwing.
        const Json error = ParseJson(answer.body).value_or(Json::object());
        EXPECT_THAT(error.value("error", ""), HasSubstr(c.reason)) << answer.body;
    }
    HttpForm notMultipart;
    notMultipart.AddField("text_data", "ua-1");
    EXPECT_EQ(Post(notMultipart).status, 415);
    // The form itself is valid, leaving the path as the only reason to refuse it.
    EXPECT_EQ(Post(Form({ImagePart(0), PositionPart(0)}), "/elsewhere").status, 404);
    // Checked once after all the refusals, so a folder left behind by any of them fails the test.
    EXPECT_TRUE(Uploads().empty());
}

}  // namespace
}  // namespace vesk::test
