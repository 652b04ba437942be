// The capture scene end to end on the simulated AR world against a
// processing server of the test's own: host, record, send, and the faults.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "capture/capture_progress_view.h"
#include "platform/media/image_codec.h"
#include "platform/net/json_util.h"
#include "platform/ui/ui_graphics.h"
#include "platform/ui/ui_rect.h"
#include "record_fixture.h"

namespace vesk::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using namespace std::chrono_literals;

// Cuts out the stretch from the first `from` to the first `to` at or after it, both included, so
// texts shown before or after that stretch are not compared. With {"a", "b", "c", "d"}, "b" and
// "c" give {"b", "c"}. A missing `from` gives an empty list, and a missing `to` gives everything
// from `from` to the end.
std::vector<std::string> Range(const std::vector<std::string>& all, const std::string& from, const std::string& to) {
    auto a = std::find(all.begin(), all.end(), from);
    auto b = std::find(a, all.end(), to);
    return {a, b == all.end() ? b : b + 1};
}

// Mean red, green and blue of one row on the 0 to 255 scale of the bytes; alpha is left out. The
// row must lie inside the image and the width must not be zero, as it is the divisor.
Vec3 AverageRow(const Image& image, int row) {
    Vec3 sum(0);
    for (int x = 0; x < image.width; ++x) {
        // Four bytes per pixel, rows stored one after another: in a picture 160 wide, row 119
        // starts at byte 119 * 160 * 4 = 76160.
        const std::size_t at =
            (static_cast<std::size_t>(row) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 4;
        sum += Vec3(image.rgba[at], image.rgba[at + 1], image.rgba[at + 2]);
    }
    return sum / static_cast<float>(image.width);
}

TEST_F(RecordSceneTest, HostRecordWhileWalkingAndSendUploadsEveryPictureInOrderWithItsPositionAndTheAnchor) {
    Open();
    EXPECT_EQ(startMessages, std::vector<std::string>{"Connected to the server successfully!"});
    const std::string id = PlaceAndHost();
    ASSERT_THAT(id, StartsWith("ua-"));
    // The camera steps at 0.5, 1.5, ... s and the pictures fall on whole seconds, so picture i is
    // taken after exactly i steps. Picture 19 comes after the step at 18.5 s, at z = 1.9.
    RecordWalking(20);
    EXPECT_EQ(app.TextOf("RecordingStatus"), "20 of 20 pictures to send");
    app.Press("SendDataToServer");
    ASSERT_TRUE(WaitForUpload());

    std::vector<std::string> expected = {"Recording..."};
    for (int i = 0; i < 20; ++i) expected.push_back("Preparing data " + std::to_string(i));
    expected.insert(expected.end(), {"Text data added: " + id, "Sending data", "Files uploaded successfully!"});
    // The whole sequence is compared, so a missing, repeated or reordered text fails here as well.
    EXPECT_EQ(Range(Snackbar(), "Recording...", "Files uploaded successfully!"), expected);
    EXPECT_TRUE(app.Logged("Files uploaded successfully!"));

    const auto parts = UploadedParts();
    // Twenty pairs of picture and position, then one text part with the anchor's id: 2 * 20 + 1 =
    // 41. The loop below relies on this count for its indexes.
    ASSERT_EQ(parts.size(), 41u);
    for (int i = 0; i < 20; ++i) {
        // Each picture comes directly before its own position: picture i is at 2 * i and its
        // position at 2 * i + 1.
        const FormPart& png = parts[static_cast<std::size_t>(2 * i)];
        const FormPart& json = parts[static_cast<std::size_t>(2 * i + 1)];
        EXPECT_EQ(png.name, "images[]");
        EXPECT_EQ(png.fileName, "image" + std::to_string(i) + ".png");
        EXPECT_EQ(png.contentType, "image/png");
        EXPECT_EQ(json.name, "json_data[]");
        EXPECT_EQ(json.fileName, "position" + std::to_string(i) + ".json");
        EXPECT_EQ(json.contentType, "application/json");
        // The camera's path: 0.1 m further ahead for each picture.
        const Json position = Json::parse(json.data);
        ASSERT_EQ(position.size(), 3u);
        EXPECT_EQ(position.begin().key(), "x");
        EXPECT_FLOAT_EQ(position["x"].get<float>(), 0);
        EXPECT_FLOAT_EQ(position["y"].get<float>(), 1.5f);
        // Compared with a tolerance because the steps of 0.1f add up with rounding.
        EXPECT_NEAR(position["z"].get<float>(), 0.1f * static_cast<float>(i), 1e-5f) << json.data;

        const Result<Image> decoded =
            DecodeImage(std::span(reinterpret_cast<const std::uint8_t*>(png.data.data()), png.data.size()));
        // Must stop the test on failure, since the lines below read through the result.
        ASSERT_TRUE(decoded) << decoded.error();
        EXPECT_EQ(decoded->width, 160);
        EXPECT_EQ(decoded->height, 120);
    }
    EXPECT_EQ(parts.back().name, "text_data");
    EXPECT_EQ(parts.back().fileName, std::nullopt);
    EXPECT_EQ(parts.back().data, id);

    // Upright: the sky above the wall is at the top of the picture, the floor at the bottom.
    const auto& first = parts[0].data;
    // Read without a check because the loop has already decoded this same part successfully.
    const Image picture = *DecodeImage(std::span(reinterpret_cast<const std::uint8_t*>(first.data()), first.size()));
    const Vec3 top = AverageRow(picture, 0), bottom = AverageRow(picture, picture.height - 1);
    // Sky is bright and clearly bluer than red; the floor is close to grey, with blue and red less
    // than 20 apart. A picture sent upside down would fail all of these.
    EXPECT_GT(top.b, 200.0f);
    EXPECT_GT(top.b - top.r, 30.0f) << "the top row is not sky";
    EXPECT_LT(std::abs(bottom.b - bottom.r), 20.0f) << "the bottom row is not the floor";

    // The data went with the upload.
    app.Press("SendDataToServer");
    app.Run(0.2);
    EXPECT_EQ(Snackbar().back(), "No captured data available to upload.");
    EXPECT_EQ(server.RequestsTo("/upload").size(), 1u);
    EXPECT_EQ(app.Maybe("RecordingStatusPanel"), nullptr);
}

TEST_F(RecordSceneTest, SendBeforeRecordingSendsNothingAndAStopAfterFiveSecondsSendsOnlyTheSlotsTaken) {
    Open();
    app.Press("SendDataToServer");
    app.Run(0.5);
    EXPECT_THAT(Snackbar(), ElementsAre("No captured data available to upload."));
    EXPECT_TRUE(server.RequestsTo("/upload").empty());

    RecordWalking(5);
    // Carries the recording just past the 5 s mark, so that the sixth picture does not hang on
    // which side of it the last frame fell.
    app.Run(0.1);
    EXPECT_EQ(app.TextOf("RecordingStatus"), "Recording: 6 of 20 pictures");  // at 0, 1, ..., 5 s
    app.Press("StopRecording");
    // Two more seconds would have added two pictures if Stop had not taken effect; the count must
    // still be 6.
    app.Run(2);
    EXPECT_EQ(app.TextOf("RecordingStatus"), "6 of 20 pictures to send");
    // Needed because the snackbar is compared as a whole below, without Range to cut away the
    // texts of the recording.
    app.ClearRecords();
    app.Press("SendDataToServer");
    ASSERT_TRUE(WaitForUpload());
    std::vector<std::string> expected;
    for (int i = 0; i < 6; ++i) expected.push_back("Preparing data " + std::to_string(i));
    // The slots after a normal Stop are named in the log, not on screen.
    expected.insert(expected.end(), {"Anchor ID to resolve is null.", "Sending data", "Files uploaded successfully!"});
    EXPECT_EQ(Snackbar(), expected);
    // Slots 6 to 19 were never reached; each of the fourteen is logged exactly once.
    for (int i = 6; i < 20; ++i)
        EXPECT_EQ(
            app.CountLogged("Error in iteration " + std::to_string(i) + ": the recording ended before this picture"),
            1);
    EXPECT_TRUE(app.Logged("Anchor ID to resolve is null."));
    const auto parts = UploadedParts();
    ASSERT_EQ(parts.size(), 12u);  // no text_data without a hosted anchor
    // The last part being a position also shows that nothing was added after the six pairs.
    EXPECT_EQ(parts.back().fileName, "position5.json");
}

TEST_F(RecordSceneTest, WithoutACameraImageEverySlotFailsAtSendAndNothingBreaks) {
    SimARWorldDesc world = World();
    // Slots still come due on time but find no image: those at 0, 1, 2 and 3 s make the four
    // counted below.
    world.faults.noCameraImage = true;
    Open(world);
    RecordWalking(3);
    app.Run(0.1);
    EXPECT_EQ(app.TextOf("RecordingStatus"), "Recording: 0 of 20 pictures (4 without a camera image)");
    app.Press("SendDataToServer");
    ASSERT_TRUE(WaitForUpload());
    const auto messages = Snackbar();
    // Only the four slots that were reached and failed are shown on screen. Slot 4 and later were
    // never reached and are looked for in the log instead.
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& m) { return m.rfind("Error in iteration ", 0) == 0; }),
              4);
    EXPECT_THAT(messages, ::testing::Contains("Error in iteration 0: no camera image was captured"));
    EXPECT_TRUE(app.Logged("Error in iteration 4: the recording ended before this picture"));
    // The form goes out all the same, as multipart with no part.
    EXPECT_TRUE(UploadedParts().empty());
}

TEST_F(RecordSceneTest, AnUnreachableServerAtStartOnlyShowsItsMessage) {
    RefusingPort nobody;
    // The scene is pointed at a port that refuses connections, so neither the start-up check nor
    // the upload reaches the fixture's server.
    Open(World(), nobody.BaseUrl());
    ASSERT_EQ(startMessages.size(), 1u);
    EXPECT_THAT(startMessages[0], StartsWith("Error connecting to the server: Failed to connect to 127.0.0.1"));
    // Recording still works; the send reports the same kind of failure.
    RecordWalking(2);
    app.Press("SendDataToServer");
    ASSERT_TRUE(WaitForUpload());
    EXPECT_THAT(Snackbar().back(), StartsWith("Error uploading files: Failed to connect to 127.0.0.1"));
}

TEST_F(RecordSceneTest, ARefusedOrBrokenUploadIsReportedAndTheDataIsDroppedAllTheSame) {
    struct Case {
        FixtureResponse answer;
        std::string message;  // the start of the snackbar's last text
        int times = 1;        // a dropped connection that was reused is tried once more
    };
    // The last two cases give no status line, so only the fixed start of the message is given
    // here; the loop checks that a reason follows it.
    const std::vector<Case> cases = {
        {FixtureResponse::Text(400, R"({"error":"part 0: not a PNG"})", "application/json"),
         "Error uploading files: HTTP/1.1 400 Bad Request"},
        {FixtureResponse::Status(413), "Error uploading files: HTTP/1.1 413 Payload Too Large"},
        {FixtureResponse::Status(500), "Error uploading files: HTTP/1.1 500 Internal Server Error"},
        {FixtureResponse::Reset("", 100), "Error uploading files: "},
        {FixtureResponse::Drop(), "Error uploading files: ", 2},
    };
    // One scene serves all the cases. Each round makes its own recording, because the round before
    // has dropped its pictures.
    Open();
    for (const Case& c : cases) {
        RecordWalking(1);
        app.Press("StopRecording");
        // The queued answers go out ahead of the routed "ok" one. A dropped connection needs two
        // of them: with only one, the second try would get the "ok" answer and the upload would
        // succeed.
        for (int i = 0; i < c.times; ++i) server.Enqueue("/upload", c.answer);
        app.Press("SendDataToServer");
        ASSERT_TRUE(WaitForUpload());
        EXPECT_THAT(Snackbar().back(), StartsWith(c.message));
        // StartsWith alone would accept the bare prefix; this demands some reason after it.
        EXPECT_NE(Snackbar().back(), "Error uploading files: ");
        EXPECT_TRUE(app.Logged(Snackbar().back()));
        // The pictures are gone after a failure too, unlike after a Stop during the upload.
        EXPECT_EQ(controller().captured(), nullptr) << c.message;
    }
}

// The app shows and logs only the status line of the processing server's
// answers; a hostile one (60 KB of reason phrase with terminal escapes, a
// megabyte of body) comes out short and printable, in the snackbar and the log.
TEST_F(RecordSceneTest, AHostileAnswerIsShownAndLoggedShortAndPrintable) {
    // The same reason phrase and body serve twice: with 503 for the start-up check and with 500
    // for the upload.
    FixtureResponse hostile = FixtureResponse::Text(503, std::string(1 << 20, 'b'));
    hostile.reason = "\x1b]0;owned\x07\x1b[2J" + std::string(60 * 1024, 'r');
    // Queued before Open because the check of the server runs while the scene opens.
    server.Enqueue("/", hostile);
    hostile.status = 500;
    Open();
    ASSERT_EQ(startMessages.size(), 1u);
    // Each of the three control bytes, escape, bell and escape, comes out as one question mark;
    // the printable characters around them stay.
    EXPECT_THAT(startMessages[0], StartsWith("Error connecting to the server: HTTP/1.1 503 ?]0;owned?"
                                             "?[2Jrrr"));
    RecordWalking(1);
    app.Press("StopRecording");
    server.Enqueue("/upload", hostile);
    app.Press("SendDataToServer");
    ASSERT_TRUE(WaitForUpload());
    EXPECT_THAT(Snackbar().back(), StartsWith("Error uploading files: HTTP/1.1 500 ?]0;owned?"
                                              "?[2Jrrr"));
    EXPECT_TRUE(app.Logged(Snackbar().back()));
    for (const std::string& text : Snackbar()) {
        // The 40 leaves room for the app's own words before the status line: "Error connecting to
        // the server: " takes 32 characters and "Error uploading files: " 23.
        EXPECT_LE(text.size(), 40 + kMaxStatusLineText) << text.substr(0, 80);
        EXPECT_EQ(text.find('\x1b'), std::string::npos);
    }
    for (const auto& line : app.logs()) EXPECT_LE(line.text.size(), 40 + kMaxStatusLineText) << line.text.substr(0, 80);
}

// A server that takes the start of the body, then resets the connection
// while the app is still sending.
class ResettingServer {
public:
    // Opens a listening socket on the loopback address and serves connections one after another on
    // its own thread. Listening starts before the thread does, so a client can connect as soon as
    // the constructor returns.
    ResettingServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so the port stays 0 and the system picks a free one; getsockname reads the
        // chosen port back for BaseUrl.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << "bind: " << std::strerror(errno);
        EXPECT_EQ(::listen(fd_, 4), 0) << "listen: " << std::strerror(errno);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            for (int n = 0; n < 8; ++n) {  // the start-up check, then the upload (and any retry)
                const int c = ::accept(fd_, nullptr, nullptr);
                // Also the way out at the end of the test: the destructor shuts the listening
                // socket, which makes accept fail.
                if (c < 0) return;
                char buffer[4096];
                std::string got;
                // A GET is read up to the blank line that ends its headers. A POST is read on
                // until 20000 bytes have come, which puts the reset inside the body. A shorter
                // POST would keep this loop waiting until the client closes, so the test must send
                // large pictures.
                while (got.find("\r\n\r\n") == std::string::npos || (got.rfind("POST", 0) == 0 && got.size() < 20000)) {
                    const ssize_t r = ::recv(c, buffer, sizeof buffer, 0);
                    if (r <= 0) break;
                    got.append(buffer, static_cast<std::size_t>(r));
                }
                if (got.rfind("GET", 0) == 0) {
                    // Announces the close, so the client opens a new connection for the upload
                    // instead of reusing this one.
                    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                    ::send(c, ok.data(), ok.size(), MSG_NOSIGNAL);
                } else {
                    // Lingering switched on with a time of zero makes close send a reset at once
                    // instead of an orderly end.
                    linger abort = {1, 0};
                    ::setsockopt(c, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
                }
                ::close(c);
            }
        });
    }
    // The socket is shut first to wake a thread waiting in accept; joining before that could wait
    // forever. The join must come before the members go, because the thread uses them and a
    // std::thread destroyed while joinable ends the program.
    ~ResettingServer() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

TEST_F(RecordSceneTest, AConnectionResetWhileSendingIsAnUploadError) {
    ResettingServer resetting;
    SimARWorldDesc world = World();
    world.imageWidth = 640;  // pictures large enough that the reset comes mid-body
    world.imageHeight = 480;
    Open(world, resetting.BaseUrl());
    RecordWalking(4);
    app.Press("SendDataToServer");
    ASSERT_TRUE(WaitForUpload());
    EXPECT_THAT(Snackbar().back(), StartsWith("Error uploading files: "));
    // The wording depends on whether the client meets the reset while writing the body or while
    // reading the answer.
    EXPECT_THAT(Snackbar().back(), ::testing::AnyOf(HasSubstr("reset"), HasSubstr("Send failure"),
                                                    HasSubstr("Recv failure"), HasSubstr("Empty reply")));
    EXPECT_EQ(controller().captured(), nullptr);
}

// A slow answer: the bar shows the bytes sent; Stop ends the upload without
// an outcome and keeps the pictures, which a later send delivers.
TEST_F(RecordSceneTest, ASlowUploadShowsItsProgressAndStopKeepsThePicturesForTheNextSend) {
    Open();
    RecordWalking(3);
    app.Press("StopRecording");
    server.Enqueue("/upload", FixtureResponse::Json("{}").After(3s));
    app.Press("SendDataToServer");
    // The request is recorded while its answer is still held back for 3 s, so the bar is looked at
    // with the whole body sent and the upload still open.
    ASSERT_TRUE(app.RunUntil([this] { return server.RequestsTo("/upload").size() == 1; }, 5));
    app.Run(0.2);
    ASSERT_NE(app.Maybe("UploadProgress"), nullptr);
    const auto size = static_cast<double>(server.RequestsTo("/upload")[0].body.size());
    // The sent and total amounts are the same figure here, the full size of the body with its
    // multipart framing.
    EXPECT_EQ(app.TextOf("UploadProgressText"), "Sending " + CaptureProgressView::FormatBytes(size) + " of " +
                                                    CaptureProgressView::FormatBytes(size) + " (100 %)");
    // The fill's right anchor is the fraction sent, so 1 is a full bar.
    EXPECT_EQ(app.Object("UploadProgressFill").GetComponent<RectTransform>()->anchorMax.x, 1.0f);

    app.ClearRecords();
    // The same button that ends a recording ends a running upload.
    app.Press("StopRecording");
    // Longer than the held-back answer, so a late outcome would have shown up in the snackbar by
    // now.
    app.Run(4);
    EXPECT_THAT(Snackbar(), ElementsAre("Stoped Recording"));
    EXPECT_EQ(app.Maybe("UploadProgress"), nullptr);
    ASSERT_NE(controller().captured(), nullptr);

    app.Press("SendDataToServer");
    ASSERT_TRUE(WaitForUpload());
    EXPECT_EQ(Snackbar().back(), "Files uploaded successfully!");
    // The stopped request counts as well: one from the first send, one from the second.
    ASSERT_EQ(server.RequestsTo("/upload").size(), 2u);
    // Four pictures, at 0, 1, 2 and 3 s, with their positions; no anchor was hosted, so there is
    // no text part.
    EXPECT_EQ(UploadedParts().size(), 8u);
}

TEST_F(RecordSceneTest, SendingDuringARecordingEndsItAndARecordingDuringAnUploadKeepsItsOwnPictures) {
    Open();
    RecordWalking(3);  // pictures at 0, 1, 2 and 3 s
    app.ClearRecords();
    // Keeps the first upload open long enough to start a recording and try a second send
    // meanwhile.
    server.Enqueue("/upload", FixtureResponse::Json("{}").After(1500ms));
    app.Press("SendDataToServer");
    EXPECT_EQ(Snackbar().front(), "Stoped Recording");
    EXPECT_FALSE(controller().recording());
    // The pictures can still be read here while their upload is running.
    EXPECT_EQ(controller().captured()->slotsReached, 4);

    // A new recording while the first four pictures are on their way; a
    // second send meanwhile is refused.
    app.Run(0.2);
    app.Press("StartRecording");
    app.Press("SendDataToServer");
    EXPECT_EQ(Snackbar().back(), "An upload is already on its way.");
    ASSERT_TRUE(WaitForUpload());
    EXPECT_EQ(Snackbar().back(), "Files uploaded successfully!");
    // The upload carries the four old pictures only, although a new recording had started before
    // it finished.
    EXPECT_EQ(UploadedParts().size(), 8u);
    // The end of the first upload must not drop the new recording's pictures or stop it, and
    // neither must the refused send.
    ASSERT_NE(controller().captured(), nullptr);
    EXPECT_TRUE(controller().recording());
    app.Run(2);
    // Two seconds alone give the slots at 0, 1 and 2 s. The wait for the upload may have added
    // more, hence a lower bound.
    EXPECT_GE(controller().captured()->slotsReached, 3);
}

}  // namespace
}  // namespace vesk::test
