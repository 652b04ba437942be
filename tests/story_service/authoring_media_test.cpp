// Creating a story with a cover picture, updating a story, downloading
// pictures into screen elements, and media URLs.
#include <gtest/gtest.h>

#include "platform/engine/scene.h"
#include "platform/media/image_codec.h"
#include "platform/ui/ui_graphics.h"
#include "platform/ui/ui_rect.h"
#include "story_client_harness.h"

namespace vesk {
namespace {
using namespace std::chrono_literals;
using test::Answers;
using test::StoryClientTest;

// Each test drives a story client against a fixture HTTP server and then checks both ends: the
// requests the server recorded, and the callbacks, log lines or screen element the client left
// behind. The two helpers look the "Picture" object up again on each call and dereference the
// result, so they are for tests in which that object still exists. Downloads run over several
// frames, so a test has to run the app before it reads the sprite or the size.
class AuthoringTest : public StoryClientTest {
protected:
    UIImage& Picture() { return *app.Object("Picture").GetComponent<UIImage>(); }
    RectTransform& PictureRect() { return *app.Object("Picture").GetComponent<RectTransform>(); }
};

// Fills all four channels with 200, alpha included. The cast comes before the multiplication so
// that the whole product is computed as size_t: 4 by 3 pixels give 48 bytes.
Image Solid(int width, int height) {
    Image image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4, 200)};
    return image;
}

// Fixture bodies are strings. Building from the iterator pair keeps the zero bytes that a PNG
// contains.
std::string Png(int width, int height) {
    auto bytes = EncodePng(Solid(width, height));
    return std::string(bytes.begin(), bytes.end());
}

// Follows the two-step create: the picture is uploaded first, and the id in that answer becomes
// the cover_image entry of the story request.
TEST_F(AuthoringTest, CreateStoryUploadsTheDefaultPictureThenCreatesTheStoryWithItsId) {
    LogIn();
    // Has to be set before CreateStory, which gets a null picture below and falls back to this
    // one. With neither picture nothing would be sent.
    client->defaultImage = MakeTexture(Solid(4, 3));
    server.Route("/api/upload", FixtureResponse::Json(R"([{"id":7,"name":"cover-image.png"}])"));
    server.Route("/api/stories", FixtureResponse::Json(R"({"data":{"id":31,"attributes":{}}})"));
    Answers answers;
    client->CreateStory("T", "C", "0", "0", "0", nullptr, "buildings", true, answers.Callback());
    ASSERT_TRUE(RunUntilAnswers(answers, 1));

    auto uploads = server.RequestsTo("/api/upload");
    ASSERT_EQ(uploads.size(), 1u);
    const auto& upload = uploads[0];
    EXPECT_EQ(upload.method, "POST");
    EXPECT_EQ(upload.Header("Authorization"), std::string("Bearer ") + test::kTestToken);
    // The boundary text is the client's choice, so just the prefix is compared. A missing header
    // becomes an empty string and fails the check instead of being dereferenced.
    EXPECT_TRUE(upload.Header("Content-Type").value_or("").starts_with("multipart/form-data; boundary="));
    EXPECT_NE(upload.body.find(R"(Content-Disposition: form-data; name="files"; filename="cover-image.png")"),
              std::string::npos);
    EXPECT_NE(upload.body.find("Content-Type: image/png"), std::string::npos);
    // The PNG signature marks where the file data starts inside the multipart body, after the
    // part's own headers.
    const auto png = upload.body.find("\x89PNG\r\n\x1a\n");
    // Has to stop the test here, because substr with npos as its start would throw.
    ASSERT_NE(png, std::string::npos);
    // The part holds the default picture's PNG encoding.
    auto bytes = EncodePng(client->defaultImage->image);
    // Cutting at the encoded length leaves out the closing boundary. The comparison relies on the
    // encoder giving the same bytes for the same image twice.
    EXPECT_EQ(upload.body.substr(png, bytes.size()), std::string(bytes.begin(), bytes.end()));

    auto creates = server.RequestsTo("/api/stories");
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(creates[0].method, "POST");
    EXPECT_EQ(creates[0].Header("Content-Type"), "application/json");
    EXPECT_EQ(creates[0].Header("Authorization"), std::string("Bearer ") + test::kTestToken);
    // The body is compared as text, so key order counts as well as types: coordinates go out as
    // strings, isPublished as a boolean, and the numeric upload id 7 comes back as the string "7".
    EXPECT_EQ(creates[0].body,
              R"({"data":{"content":"C","title":"T","user":"1","anchor_id":"0","latitude":"0","longitude":"0",)"
              R"("altitude":"0","tag":"buildings","isPublished":true,"object_transform":[{"x":0,"y":0,"z":0}],)"
              R"("cover_image":[{"id":"7"}]}})");
    // The caller receives the server's answer unparsed, as the body text.
    EXPECT_EQ(answers.received, (std::vector<std::optional<std::string>>{R"({"data":{"id":31,"attributes":{}}})"}));
}

// The create request depends on the upload's id, so a refused upload and an accepted one without a
// usable id both end the chain. The caller learns of it through the log, not through the callback.
TEST_F(AuthoringTest, AFailedOrUselessUploadCreatesNoStoryAndNeverCallsBack) {
    struct Case {
        const char* name;
        FixtureResponse upload;
        std::string line;
    };
    // The first two cases carry the HTTP status line into the log. The last two arrive as answers
    // without an id, one being valid JSON that lacks it and one not JSON at all, and share one
    // message.
    const std::vector<Case> cases = {
        {"refused", FixtureResponse::Status(403), "Image upload error: HTTP/1.1 403 Forbidden"},
        {"server error", FixtureResponse::Status(500), "Image upload error: HTTP/1.1 500 Internal Server Error"},
        {"no id", FixtureResponse::Json(R"([{"name":"x"}])"),
         "Image upload error: the upload answer holds no picture id"},
        {"not json", FixtureResponse::Html(), "Image upload error: the upload answer holds no picture id"},
    };
    LogIn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The counts below are per case. Without clearing, the second case would already see two
        // uploads.
        server.ClearRecord();
        app.ClearRecords();
        server.Route("/api/upload", c.upload);
        Answers answers;
        client->CreateStory("T", "C", "0", "0", "0", MakeTexture(Solid(2, 2)), "t", true, answers.Callback());
        // The expected result is silence, so there is no event to wait for. A fixed stretch of
        // time leaves room for an unwanted retry or create request to show up.
        app.Run(6.0);
        EXPECT_EQ(server.RequestsTo("/api/upload").size(), 1u);  // uploads are not retried
        EXPECT_EQ(server.RequestsTo("/api/stories").size(), 0u);
        EXPECT_TRUE(answers.received.empty());
        EXPECT_TRUE(app.Logged(c.line));
    }
}

// Covers both ways to reach the null check: CreateStory with neither a picture nor a default one,
// and UploadImage called directly. That makes the two log lines counted below.
TEST_F(AuthoringTest, WithoutAnyPictureNothingIsUploaded) {
    LogIn();
    Answers answers;
    client->CreateStory("T", "C", "0", "0", "0", nullptr, "t", true, answers.Callback());
    // The error callback writes into the same list as the answers, so an empty list at the end
    // proves that it was not called either.
    client->StartRoutine(client->UploadImage(nullptr, answers.IdCallback(),
                                             [&](const std::string& e) { answers.received.push_back(e); }));
    app.Run(1.0);
    EXPECT_EQ(app.CountLogged("Image is null. Cannot upload."), 2);
    EXPECT_EQ(server.RequestCount(), 0u);
    EXPECT_TRUE(answers.received.empty());
}

TEST_F(AuthoringTest, UploadImageHandsOverTheIdOrTheErrorText) {
    LogIn();
    server.Enqueue("/api/upload", FixtureResponse::Json(R"([{"id":42}])"));
    server.Enqueue("/api/upload", FixtureResponse::Status(413));
    std::vector<std::string> ids, errors;
    // The uploads run one after the other so that the first gets the queued id and the second the
    // 413. The wait asks for more than i results: one in the first round, two in the second.
    for (int i = 0; i < 2; ++i) {
        client->StartRoutine(client->UploadImage(
            MakeTexture(Solid(3, 3)), [&](std::optional<std::string> id) { ids.push_back(id.value_or("none")); },
            [&](const std::string& error) { errors.push_back(error); }));
        // The result is not checked here; a timeout shows up as a missing entry in the comparisons
        // below.
        app.RunUntil([&] { return ids.size() + errors.size() > static_cast<std::size_t>(i); }, 5.0);
    }
    EXPECT_EQ(ids, std::vector<std::string>{"42"});
    EXPECT_EQ(errors, std::vector<std::string>{"HTTP/1.1 413 Payload Too Large"});
}

TEST_F(AuthoringTest, SetStorySendsTheUpdateAsAPutAndLogsIt) {
    LogIn();
    server.Route("/api/stories/12", FixtureResponse::Json(R"({"data":{"id":12}})"));
    // Answers the second update, whose escaped path has no route of its own.
    server.SetFallback([](const RecordedRequest&) { return FixtureResponse::Json("{}"); });
    Answers answers;
    client->SetStory("12", "44.5", "8.9", "0", "ua-abc", Vec3(1.5f, 0, -2), answers.Callback());
    // An id holding a slash and a question mark has to be escaped to %2F and %3F. Left as they
    // are, they would add a path segment and start a query.
    client->SetStory("a/b?c", "1", "2", "3", "x", Vec3(0), answers.Callback());
    // Both updates are under way at once, so the checks pick requests by path and not by order of
    // arrival.
    ASSERT_TRUE(RunUntilAnswers(answers, 2));

    // The position is sent as numbers in their shortest form, 1.5, 0 and -2, while the coordinates
    // stay the strings that were passed in.
    const std::string body = R"({"data":{"latitude":"44.5","longitude":"8.9","altitude":"0","anchor_id":"ua-abc",)"
                             R"("object_transform":[{"x":1.5,"y":0,"z":-2}]}})";
    EXPECT_TRUE(app.Logged("PUT Request URL: " + server.BaseUrl() + "/api/stories/12"));
    EXPECT_TRUE(app.Logged("PUT Request JSON Data: " + body));
    auto puts = server.RequestsTo("/api/stories/12");
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(puts[0].method, "PUT");
    EXPECT_EQ(puts[0].body, body);
    EXPECT_EQ(puts[0].Header("Content-Type"), "application/json");
    EXPECT_EQ(puts[0].Header("Authorization"), std::string("Bearer ") + test::kTestToken);
    EXPECT_EQ(server.RequestsTo("/api/stories/a%2Fb%3Fc").size(), 1u);  // one path segment
}

// The expected width of 360 is the parent's 300 plus 60. The height follows from the picture's
// proportions: 360 * 100 / 200 = 180.
TEST_F(AuthoringTest, ADownloadedPictureSpansTheParentPlusSixtyAndKeepsItsAspectRatio) {
    LogIn();
    server.Route("/uploads/wide.png", FixtureResponse::Bytes(Png(200, 100), "image/png"));
    client->DownloadImage("/uploads/wide.png", &Picture(), true);
    // A sprite appearing is the sign of success, which works because the element has none at the
    // start.
    ASSERT_TRUE(app.RunUntil([&] { return Picture().sprite != nullptr; }, 5.0));
    EXPECT_EQ(Picture().sprite->width(), 200);
    EXPECT_EQ(Picture().sprite->height(), 100);
    EXPECT_FLOAT_EQ(PictureRect().size().x, 360);
    EXPECT_FLOAT_EQ(PictureRect().size().y, 180);
    EXPECT_TRUE(app.Logged("image url = /uploads/wide.png"));
    auto r = server.RequestsTo("/uploads/wide.png");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_FALSE(r[0].HasHeader("Authorization"));  // media are fetched without the token

    // Without aspect preservation the element keeps its size.
    Picture().sprite = nullptr;
    // The sprite was cleared just above, so the next wait sees this download and not the first
    // one. The size is still the 360 that the first one set.
    client->StartRoutine(client->_DownloadImage("/uploads/wide.png", &Picture(), false));
    ASSERT_TRUE(app.RunUntil([&] { return Picture().sprite != nullptr; }, 5.0));
    EXPECT_FLOAT_EQ(PictureRect().size().x, 360);
    EXPECT_EQ(server.RequestsTo("/uploads/wide.png").size(), 2u);  // no cache
}

// Whatever the reason for the failure, the end state is the same: no sprite, width kept, height 0,
// and one log line naming a cause.
TEST_F(AuthoringTest, AFailedDownloadEmptiesTheElementAndFoldsItsHeight) {
    struct Case {
        const char* name;
        FixtureResponse answer;
        std::string line;  // empty: only the prefix is fixed
    };
    std::string png = Png(20, 10);
    // The truncated case is a complete answer holding half a picture, while the reset case breaks
    // off after ten bytes of a longer announced body. The last case is a valid PNG that is refused
    // for its width.
    const std::vector<Case> cases = {
        {"404", FixtureResponse::Status(404), "Failed to download image: HTTP/1.1 404 Not Found"},
        {"html", FixtureResponse::Html(), ""},
        {"truncated png", FixtureResponse::Bytes(png.substr(0, png.size() / 2), "image/png"), ""},
        {"reset", FixtureResponse::Reset(png.substr(0, 10), png.size()), ""},
        {"empty", FixtureResponse::Bytes(std::string(), "image/png"), ""},
        {"wider than the client decodes", FixtureResponse::Bytes(Png(9000, 1), "image/png"), ""},
    };
    LogIn();
    for (bool preserve : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (preserve ? " preserving" : ""));
            // All runs use the same URL. An old "image url" line would end the wait below at once,
            // and old failure lines would spoil the count of one.
            app.ClearRecords();
            server.Route("/uploads/x.png", c.answer);
            // Starts from a visible state, a sprite and a size of 100 by 100, so that clearing the
            // one and folding the other can be observed.
            Picture().sprite = MakeTexture(Solid(1, 1));
            PictureRect().sizeDelta = {100, 100};
            client->DownloadImage("/uploads/x.png", &Picture(), preserve);
            // Waits for the log line rather than the sprite. The checks right after it need the
            // element to be emptied by the time the line appears.
            ASSERT_TRUE(app.RunUntil([&] { return app.Logged("image url = /uploads/x.png"); }, 5.0));
            EXPECT_EQ(Picture().sprite, nullptr);
            EXPECT_FLOAT_EQ(PictureRect().size().x, 100);
            EXPECT_FLOAT_EQ(PictureRect().size().y, 0);
            auto failed = LogsStartingWith("Failed to download image: ");
            ASSERT_EQ(failed.size(), 1u);
            if (!c.line.empty()) {
                EXPECT_EQ(failed[0], c.line);
            } else {
                EXPECT_GT(failed[0].size(), std::string("Failed to download image: ").size());
            }
        }
    }
}

// Both outcomes, a good picture and a 404, arrive after their target is gone. Neither may touch
// the element, yet both downloads have to run to their end.
TEST_F(AuthoringTest, AnElementDestroyedDuringTheDownloadIsLeftAlone) {
    LogIn();
    server.Route("/uploads/slow.png", FixtureResponse::Bytes(Png(8, 8), "image/png").After(300ms));
    server.Route("/uploads/gone.png", FixtureResponse::Status(404).After(300ms));
    client->DownloadImage("/uploads/slow.png", &Picture(), true);
    client->DownloadImage("/uploads/gone.png", &Picture(), true);
    // One frame gets the downloads going. The 300 ms delays keep them open while the object is
    // destroyed.
    app.Frames(1);
    app.scene().Destroy(app.Object("Frame"));
    app.Run(2.0);
    EXPECT_TRUE(app.Logged("image url = /uploads/slow.png"));
    EXPECT_TRUE(app.Logged("image url = /uploads/gone.png"));
}

// Completion order decides, not request order: the picture asked for first arrives last and stays.
TEST_F(AuthoringTest, OverlappingDownloadsIntoOneElementLeaveTheLastToComplete) {
    LogIn();
    server.Route("/uploads/late.png", FixtureResponse::Bytes(Png(30, 10), "image/png").After(400ms));
    server.Route("/uploads/early.png", FixtureResponse::Bytes(Png(10, 10), "image/png"));
    client->DownloadImage("/uploads/late.png", &Picture(), true);
    client->DownloadImage("/uploads/early.png", &Picture(), true);
    // The later answer is held back 400 ms, so its log line is taken to mean that both downloads
    // are over.
    ASSERT_TRUE(app.RunUntil([&] { return app.Logged("image url = /uploads/late.png"); }, 5.0));
    ASSERT_NE(Picture().sprite, nullptr);
    EXPECT_EQ(Picture().sprite->width(), 30);
    // 360 * 10 / 30 = 120. The square picture would have left a height of 360.
    EXPECT_FLOAT_EQ(PictureRect().size().y, 120);
}

TEST_F(AuthoringTest, MediaUrlsJoinTheBaseAndThePathAsTheyStand) {
    LogIn();
    client->search_url = "http://10.0.0.2:60000";
    EXPECT_EQ(client->getFullVideoURL("/uploads/clip.mp4"), "http://10.0.0.2:60000/uploads/clip.mp4");
    // An empty path is accepted and gives the bare base.
    EXPECT_EQ(client->getFullVideoURL(""), "http://10.0.0.2:60000");
    // Joined to the base, these would name another host.
    for (const char* hostile : {"@evil.example/clip.mp4", ".evil.example/x", "evil/x"}) {
        SCOPED_TRACE(hostile);
        // None of these paths starts with a slash, so the result is an empty string instead of a
        // joined URL.
        EXPECT_EQ(client->getFullVideoURL(hostile), "");
        app.ClearRecords();
        client->DownloadImage(hostile, &Picture(), true);
        // The "image url" line is logged for a refused path too, which makes it usable as the end
        // of the wait.
        ASSERT_TRUE(app.RunUntil([&] { return app.Logged(std::string("image url = ") + hostile); }, 2.0));
        EXPECT_EQ(Picture().sprite, nullptr);
        EXPECT_EQ(LogsStartingWith("Failed to download image: not a path on the story server").size(), 1u);
    }
    EXPECT_EQ(server.RequestCount(), 0u);
}

}  // namespace
}  // namespace vesk
