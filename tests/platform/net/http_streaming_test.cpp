// Bodies streamed from shared buffers and the transfer progress the client
// reports while it sends them.
#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "platform/net/http_client.h"
#include "platform/net/http_form.h"
#include "support/http_fixture.h"

namespace vesk {
namespace {

using namespace std::chrono_literals;

// The same seed gives the same bytes on each run; the low eight bits of each draw become one byte.
std::shared_ptr<const std::vector<std::uint8_t>> RandomBytes(std::size_t n, std::uint32_t seed) {
    std::mt19937 random(seed);
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(n);
    for (auto& b : *bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

// Two large shared buffers with a small part between them and a text field last, so a reader
// crosses several borders between part headers and data. The name images[] is used twice, and each
// call adds its own part.
HttpForm PictureForm() {
    HttpForm form;
    form.AddBinaryData("images[]", RandomBytes(3'000'000, 1), "image0.png", "image/png");
    form.AddBinaryData("json_data[]", std::string(R"({"x":1,"y":2,"z":3})"), "position0.json", "application/json");
    form.AddBinaryData("images[]", RandomBytes(1'500'001, 2), "image1.png", "image/png");
    form.AddField("text_data", "ua-0123");
    return form;
}

TEST(HttpFormStreamTest, StreamedBodyReadsAsTheWholeBodyFromAnyOffsetInAnyPieces) {
    const HttpForm form = PictureForm();
    const std::string whole = form.Body();
    const auto source = form.StreamBody();
    ASSERT_EQ(source->size(), whole.size());
    // 4093 does not divide the round sizes, so its borders fall at shifting places in the data.
    // The last size is larger than the body, so one Read must return it all and report the shorter
    // count. The loop ends when Read returns 0.
    for (std::size_t piece : {std::size_t{1} << 20, std::size_t{16384}, std::size_t{4093}, whole.size() + 10}) {
        std::string read;
        std::vector<char> buffer(piece);
        while (std::size_t n = source->Read(read.size(), buffer)) read.append(buffer.data(), n);
        EXPECT_TRUE(read == whole) << "pieces of " << piece;
    }
    // Reads that start inside a part header, inside shared data and at the end.
    for (std::uint64_t offset : {std::uint64_t{0}, std::uint64_t{5}, std::uint64_t{200}, std::uint64_t{2'999'999},
                                 std::uint64_t{whole.size() - 3}, std::uint64_t{whole.size()}}) {
        std::vector<char> buffer(64);
        // Three bytes before the end Read gives 3 of the 64 asked for, and at the end itself 0;
        // substr at exactly the size gives an empty string rather than throwing.
        const std::size_t n = source->Read(offset, buffer);
        EXPECT_EQ(std::string(buffer.data(), n), whole.substr(offset, 64)) << "at " << offset;
    }
    // Only text fields, forced to multipart, stream as well.
    HttpForm text;
    text.UseMultipart();
    text.AddField("text_data", "id");
    // The string is the target buffer, so it is sized first. Size and bytes come from two separate
    // streams of the same form, which must therefore agree on the boundary.
    std::string read(text.StreamBody()->size(), '\0');
    text.StreamBody()->Read(0, read);
    EXPECT_EQ(read, text.Body());
    EXPECT_NE(read.find("name=\"text_data\"\r\n\r\nid\r\n"), std::string::npos);
}

class HttpStreamingTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the client goes first, while the server still
    // exists.
    HttpFixtureServer server;
    HttpClient client;
};

// The server keeps the answer back after the body is in, so the progress can
// be watched through the whole transfer.
TEST_F(HttpStreamingTest, StreamedPostArrivesByteExactAndReportsItsProgress) {
    server.Route("/upload", FixtureResponse::Json(R"({"status":"ok"})").After(300ms));
    const HttpForm form = PictureForm();
    HttpRequest request{HttpMethod::Post, server.Url("/upload"), {}, ""};
    SetStreamedFormBody(request, form);
    auto progress = std::make_shared<HttpTransferProgress>();
    request.progress = progress;
    // Read before the request is moved into Start; the test keeps its own progress pointer for the
    // same reason.
    const std::uint64_t size = request.bodySource->size();

    std::optional<HttpResponse> response;
    client.Start(std::move(request), [&](HttpResponse&& r) { response = std::move(r); });
    std::vector<std::uint64_t> seen;
    const auto giveUp = std::chrono::steady_clock::now() + 30s;
    while (!response && std::chrono::steady_clock::now() < giveUp) {
        client.Poll();
        EXPECT_EQ(progress->toSend, size);
        // One sample for each pass, the pass that brings the answer included. A count above 1 for
        // the full size therefore needs at least one sample from before the answer, which the 300
        // ms delay and waits of up to 5 ms leave room for.
        seen.push_back(progress->sent);
        if (!response) client.Wait(5ms);
    }
    ASSERT_TRUE(response && response->ok) << (response ? response->error : "no answer");
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(progress->sent, size);
    // Sent in full while the answer was still held back.
    EXPECT_GT(std::count(seen.begin(), seen.end(), size), 1);
    EXPECT_GT(progress->received, 0u);

    const RecordedRequest recorded = server.LastRequest().value();
    EXPECT_TRUE(recorded.body == form.Body());
    EXPECT_EQ(recorded.Header("Content-Length"), std::to_string(size));
    EXPECT_EQ(recorded.Header("Content-Type"), form.ContentType());
}

TEST_F(HttpStreamingTest, StreamedPutSurvivesARedirectAndAResetEndsTheTransferAsAFailure) {
    // Answers only the first request to /put. A 307 keeps method and body, so the client has to
    // send the streamed body again from its start to /put2.
    server.Enqueue("/put", FixtureResponse::Redirect("/put2", 307));
    server.Route("/put2", FixtureResponse::Json("{}"));
    server.Route("/reset", FixtureResponse::Reset("", 100));
    const HttpForm form = PictureForm();

    HttpRequest put{HttpMethod::Put, server.Url("/put"), {}, ""};
    SetStreamedFormBody(put, form);
    std::optional<HttpResponse> putAnswer;
    // Both transfers run on one client at the same time, so the reset of one must leave the other
    // whole.
    client.Start(std::move(put), [&](HttpResponse&& r) { putAnswer = std::move(r); });

    HttpRequest post{HttpMethod::Post, server.Url("/reset"), {}, ""};
    SetStreamedFormBody(post, form);
    std::optional<HttpResponse> postAnswer;
    client.Start(std::move(post), [&](HttpResponse&& r) { postAnswer = std::move(r); });

    const auto giveUp = std::chrono::steady_clock::now() + 30s;
    while (!(putAnswer && postAnswer) && std::chrono::steady_clock::now() < giveUp) {
        client.Poll();
        client.Wait(5ms);
    }
    ASSERT_TRUE(putAnswer && postAnswer);
    EXPECT_TRUE(putAnswer->ok) << putAnswer->error;
    ASSERT_EQ(server.RequestsTo("/put2").size(), 1u);
    EXPECT_TRUE(server.RequestsTo("/put2")[0].body == form.Body());
    EXPECT_FALSE(postAnswer->ok);
    EXPECT_EQ(postAnswer->status, 0);
    EXPECT_FALSE(postAnswer->error.empty());
}

}  // namespace
}  // namespace vesk
