// vesk-headless plays the capture end to end against the processing
// server's stand-in: tap the floor, host the anchor, record twenty pictures
// while walking, send. The stand-in holds the twenty pictures, the positions
// along the walk and the hosted identifier.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <random>

#include "platform/media/image_codec.h"
#include "platform/net/json_util.h"
#include "support/standin_process.h"

namespace vesk {
namespace {
namespace fs = std::filesystem;

class RecordHeadless : public ::testing::Test {
protected:
    test::StandinProcess standin{"capture", {"--quiet"}};
    fs::path dir;

    void SetUp() override {
        ASSERT_TRUE(standin.ready()) << standin.error();
        std::random_device rd;
        // A random suffix keeps runs at the same time out of each other's folders.
        dir = fs::temp_directory_path() / ("vesk-record-" + std::to_string(rd()));
        fs::create_directories(dir / "data");
    }
    void TearDown() override { fs::remove_all(dir); }

    std::pair<int, std::string> Run(const std::string& script) {
        // The stream is a temporary, closed at the end of this statement, so the script is
        // completely on disk before the program starts.
        std::ofstream(dir / "script.vesk") << script;
        // The server's address goes in through the environment. Standard error goes to a file,
        // which keeps it out of the output searched below.
        const std::string cmd = "env VESK_CAPTURE_SERVER_URL=" + standin.url() + " " + std::string(VESK_BINARY_DIR) +
                                "/bin/vesk-headless --data-dir " + (dir / "data").string() + " --script " +
                                (dir / "script.vesk").string() + " 2>" + (dir / "stderr.txt").string();
        std::string out;
        FILE* p = popen(cmd.c_str(), "r");
        // Reads until the pipe ends before waiting for the exit; a child with a full pipe would
        // otherwise block and never finish.
        std::array<char, 4096> buf;
        while (size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
        const int status = pclose(p);
        // A program ended by a signal has no exit code and gives -1, which fails a check for 0.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
    }
};

TEST_F(RecordHeadless, PlaceHostRecordWhileWalkingAndSend) {
    // The default world: looking down 30 degrees, the screen's centre meets
    // the floor 2.6 m ahead; then up again and a step ahead each second.
    std::string script =
        "load Record\n"
        "wait 1\n"
        "camera turn 0 30\n"
        "wait 0.5\n"
        "touch 540 960\n"
        "wait 0.5\n"
        "camera turn 0 -30\n"
        "press HostAnchor\n"
        "wait 3\n"
        "press StartRecording\n";
    // Each round lasts one second with the step in its middle, so a picture taken once a second
    // falls half a second away from any move. One picture before the first step and one after each
    // of the 19 gives twenty.
    for (int i = 0; i < 19; ++i) script += "wait 0.5\ncamera move 0 0 0.25\nwait 0.5\n";
    script += "wait 0.5\npress SendDataToServer\nwait 3\n";
    const auto [code, out] = Run(script);
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find("[snackbar] Connected to the server successfully!"), std::string::npos) << out;
    // The camera is 1.5 m up and looks down 30 degrees: 1.5 / tan(30) = 2.598, printed as 2.60.
    EXPECT_NE(out.find("[info] Hit location: ((0.00, 0.00, 2.60), "), std::string::npos) << out;
    EXPECT_NE(out.find("[object] created CaptureAnchorMarker at (0.00, 0.00, 2.60)"), std::string::npos);
    const auto hosted = out.find("[snackbar] Hosting Succefull with anchor id: ");
    ASSERT_NE(hosted, std::string::npos) << out;
    // 45 is the length of the text searched for above, so the identifier is the rest of that line.
    // Change both together.
    const std::string id = out.substr(hosted + 45, out.find('\n', hosted) - hosted - 45);
    EXPECT_NE(out.find("[snackbar] Text data added: " + id), std::string::npos);
    // Counted from 0, so 19 is the twentieth picture.
    EXPECT_NE(out.find("[snackbar] Preparing data 19"), std::string::npos);
    EXPECT_NE(out.find("[info] Files uploaded successfully!"), std::string::npos) << out;

    std::vector<fs::path> uploads;
    for (const auto& e : fs::directory_iterator(standin.dataDir() / "uploads")) uploads.push_back(e.path());
    ASSERT_EQ(uploads.size(), 1u) << standin.error();
    std::ifstream manifestFile(uploads[0] / "upload.json");
    const Json manifest = Json::parse(manifestFile);
    // The identifier shown to the user must be the one that reached the server.
    EXPECT_EQ(manifest["anchor_id"], id);
    ASSERT_EQ(manifest["pictures"].size(), 20u);
    for (int i = 0; i < 20; ++i) {
        const Json& picture = manifest["pictures"][static_cast<std::size_t>(i)];
        EXPECT_EQ(picture["index"], i);
        EXPECT_EQ(picture["width"], 640);
        EXPECT_EQ(picture["height"], 480);
        // Picture 0 is at the start and picture 19 at 19 * 0.25 = 4.75 m, so a lost, doubled or
        // late picture shows up here.
        EXPECT_NEAR(picture["position"]["z"].get<double>(), 0.25 * i, 1e-4);
        EXPECT_NEAR(picture["position"]["y"].get<double>(), 1.5, 1e-4);
    }
    // Upright: the first picture has the sky on top and the floor below.
    std::ifstream pngFile(uploads[0] / "image0.png", std::ios::binary);
    const std::string png{std::istreambuf_iterator<char>(pngFile), {}};
    const Result<Image> decoded = DecodeImage(std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
    ASSERT_TRUE(decoded) << decoded.error();
    // The first four bytes are the top-left pixel and the last four the bottom-right one, each as
    // red, green, blue, alpha.
    const std::uint8_t* top = decoded->rgba.data();
    const std::uint8_t* bottom = top + (decoded->rgba.size() - 4);
    // Sky has clearly more blue than red, while on the floor the two are close. A picture stored
    // upside down would fail both checks.
    EXPECT_GT(top[2], top[0] + 30) << "not sky at the top";
    EXPECT_LT(std::abs(bottom[2] - bottom[0]), 25) << "not the floor at the bottom";
}

}  // namespace
}  // namespace vesk
