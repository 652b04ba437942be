// The platform pieces of story browsing on the simulated phone: link
// opening, the video player, the gallery picker, picture loading and the
// `pick` script command.
#include "platform/sim/sim_browsing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/media/gallery_picker.h"
#include "platform/media/image_codec.h"
#include "platform/net/http_awaitable.h"
#include "platform/sim/script_runner.h"
#include "platform/sim/sim_gallery_picker.h"
#include "platform/sim/sim_url_opener.h"
#include "platform/sim/sim_video_player.h"
#include "support/http_fixture.h"
#include "support/test_app.h"

namespace vesk {
namespace {
using test::TestApp;

std::vector<std::string> Texts(const std::vector<test::BusEvent>& events) {
    std::vector<std::string> out;
    for (auto& e : events) out.push_back(e.text);
    return out;
}

// --- links ------------------------------------------------------------------------

TEST(UrlOpener, OnlyWebLinksAreHandedOn) {
    struct Case {
        const char* url;
        bool opened;
    };
    const Case cases[] = {
        {"https://example.org/story", true},
        {"http://127.0.0.1:60000/uploads/v.mp4", true},
        {"HTTPS://EXAMPLE.ORG", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"intent://scan/#Intent;scheme=zxing;end", false},
        {"content://media/external/images/1", false},
        {"mailto:a@example.org", false},
        {"www.example.org", false},
        {"http://", false},
        {" https://example.org", false},
        {"https://example.org/\nX-Injected: 1", false},
        {"", false},
    };
    TestApp app;
    InstallSimBrowsing(app.engine());
    auto* opener = app.engine().services().Get<IUrlOpener>();
    ASSERT_NE(opener, nullptr);
    for (const Case& c : cases) {
        app.ClearRecords();
        EXPECT_EQ(opener->OpenURL(c.url), c.opened) << c.url;
        EXPECT_EQ(app.EventsOf("open").size(), c.opened ? 1u : 0u) << c.url;
        if (c.opened) {
            EXPECT_EQ(app.EventsOf("open")[0].text, c.url);
        } else {
            ASSERT_EQ(app.logs().size(), 1u) << c.url;
            EXPECT_EQ(app.logs()[0].level, LogLevel::Warning);
            EXPECT_EQ(app.logs()[0].text.find('\n'), std::string::npos) << "one log line";
        }
    }
}

// --- video player --------------------------------------------------------------------

class SimVideoPlayerTest : public ::testing::Test {
protected:
    HttpFixtureServer server;
    TestApp app{{}, /*withHttp=*/true};
    std::unique_ptr<IVideoPlayer> player;
    int prepared = 0;
    std::vector<std::string> errors;

    void SetUp() override {
        InstallSimBrowsing(app.engine());
        player = app.engine().services().Get<IVideoPlayerFactory>()->CreatePlayer();
        player->prepareCompleted = [this] { ++prepared; };
        player->errorReceived = [this](const std::string& m) { errors.push_back(m); };
        server.Route("/clip.mp4", FixtureResponse::Bytes(std::string(2048, 'v'), "video/mp4"));
        server.Route("/missing.mp4", FixtureResponse::Status(404));
    }
    // Polls the player once a frame, as its owner does.
    bool RunUntil(const std::function<bool()>& done, double seconds = 10) {
        return app.RunUntil(
            [&] {
                player->Poll();
                return done();
            },
            seconds);
    }
};

TEST_F(SimVideoPlayerTest, SourceThatAnswersIsPreparedAndPlays) {
    player->setUrl(server.Url("/clip.mp4"));
    player->Prepare();
    player->Poll();
    EXPECT_EQ(prepared, 0) << "never inside Prepare or before the answer";
    ASSERT_TRUE(RunUntil([&] { return prepared > 0; }));
    EXPECT_TRUE(player->isPrepared());
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(server.RequestsTo("/clip.mp4").size(), 1u);

    player->Play();
    EXPECT_TRUE(player->isPlaying());
    ASSERT_NE(player->renderTarget(), nullptr);
    player->ReleaseRenderTarget();
    EXPECT_EQ(player->renderTarget(), nullptr);

    // Preparing a prepared player reports it again, without asking the server.
    player->Prepare();
    ASSERT_TRUE(RunUntil([&] { return prepared == 2; }));
    EXPECT_EQ(server.RequestsTo("/clip.mp4").size(), 1u);

    player->Stop();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(player->isPrepared());
    EXPECT_EQ(Texts(app.EventsOf("video")),
              (std::vector<std::string>{"source " + server.Url("/clip.mp4"), "prepared", "playing", "stopped"}));
}

TEST_F(SimVideoPlayerTest, FailuresAreErrorsNamingSourceAndReason) {
    RefusingPort refusing;
    struct Case {
        std::string url;
        std::string reason;  // part of the message
    };
    const std::vector<Case> cases = {
        {server.Url("/missing.mp4"), "404"},
        {refusing.BaseUrl() + "/clip.mp4", "onnect"},
        {"file:///sdcard/clip.mp4", "only http and https"},
        {"", "No video source"},
    };
    for (const Case& c : cases) {
        errors.clear();
        player->setUrl(c.url);
        player->Play();  // prepares first
        ASSERT_TRUE(RunUntil([&] { return !errors.empty(); })) << c.url;
        EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
        if (!c.url.empty()) {
            EXPECT_NE(errors[0].find(c.url), std::string::npos) << errors[0];
        }
        EXPECT_FALSE(player->isPlaying());
    }
    EXPECT_EQ(prepared, 0);
    EXPECT_EQ(app.EventsOf("video").back().text.rfind("error ", 0), 0u);
}

TEST_F(SimVideoPlayerTest, NewSourceOrStopDropsTheCheckInFlight) {
    server.Route("/slow.mp4", FixtureResponse::Bytes("v", "video/mp4").After(std::chrono::milliseconds(300)));
    player->setUrl(server.Url("/slow.mp4"));
    player->Prepare();
    player->setUrl(server.Url("/missing.mp4"));
    app.Run(1.0);
    player->Poll();
    EXPECT_EQ(prepared, 0);
    EXPECT_TRUE(errors.empty()) << "nothing was prepared for the new source";

    player->setUrl(server.Url("/slow.mp4"));
    player->Prepare();
    player->Stop();
    app.Run(1.0);
    player->Poll();
    EXPECT_EQ(prepared, 0);
}

TEST(VideoPlayerFallback, PlatformWithoutPlayerReportsAnError) {
    auto player = MakeUnavailableVideoPlayer();
    std::string error;
    player->errorReceived = [&](const std::string& m) { error = m; };
    player->setUrl("http://x.example/v.mp4");
    player->Prepare();
    player->Poll();
    EXPECT_FALSE(error.empty());
}

// --- gallery ------------------------------------------------------------------------------

class SimGalleryTest : public ::testing::Test {
protected:
    TestApp app;
    SimGalleryPicker* picker = nullptr;
    std::vector<std::optional<std::string>> picks;

    void SetUp() override {
        InstallSimBrowsing(app.engine());
        picker = dynamic_cast<SimGalleryPicker*>(app.engine().services().Get<IGalleryPicker>());
        ASSERT_NE(picker, nullptr);
    }
    IGalleryPicker::PickCallback Record() {
        return [this](std::optional<std::string> p) { picks.push_back(std::move(p)); };
    }
};

TEST_F(SimGalleryTest, AnswersArriveOnALaterFrameInOrder) {
    picker->QueueAnswer("/pictures/a.png");
    picker->QueueAnswer(std::nullopt);
    EXPECT_EQ(picker->GetImageFromGallery(Record(), "", "image/*"), GalleryPermission::Granted);
    EXPECT_TRUE(picks.empty()) << "never inside the request";
    app.Frames(1);
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0], "/pictures/a.png");

    picker->GetImageFromGallery(Record(), "", "image/*");
    app.Frames(1);
    ASSERT_EQ(picks.size(), 2u);
    EXPECT_EQ(picks[1], std::nullopt);
}

TEST_F(SimGalleryTest, PickWaitsForTheUserAndANewPickReplacesAnOpenOne) {
    picker->GetImageFromGallery(Record(), "", "image/*");
    app.Frames(5);
    EXPECT_TRUE(picks.empty());
    EXPECT_TRUE(picker->pickOpen());

    picker->GetImageFromGallery(Record(), "", "image/*");  // the first one ends as cancelled
    picker->QueueAnswer("/b.jpg");
    app.Frames(1);
    ASSERT_EQ(picks.size(), 2u);
    EXPECT_EQ(picks[0], std::nullopt);
    EXPECT_EQ(picks[1], "/b.jpg");
}

TEST_F(SimGalleryTest, DeniedAccessEndsWithoutAPath) {
    picker->setPermission(GalleryPermission::Denied);
    picker->QueueAnswer("/c.png");
    EXPECT_EQ(picker->GetImageFromGallery(Record(), "", "image/*"), GalleryPermission::Denied);
    EXPECT_STREQ(GalleryPermissionName(GalleryPermission::Denied), "Denied");
    app.Frames(1);
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0], std::nullopt);
}

TEST_F(SimGalleryTest, PickScriptCommandTellsTheNextAnswer) {
    std::istringstream text("pick /tmp/my picture.png\npick cancel\n");
    Script script;
    ASSERT_TRUE(ParseScript(app.engine(), text, script));
    struct Quiet : ScriptOutput {
        std::vector<std::string> errors;
        void DumpLine(const std::string&) override {}
        void Error(const std::string& m) override { errors.push_back(m); }
    } output;
    ScriptRunner runner(app.engine(), std::move(script), output, [this] { return app.now(); });
    EXPECT_EQ(runner.Advance(), ScriptRunner::Status::Finished);
    picker->GetImageFromGallery(Record(), "", "image/*");
    app.Frames(1);
    picker->GetImageFromGallery(Record(), "", "image/*");
    app.Frames(1);
    EXPECT_EQ(picks, (std::vector<std::optional<std::string>>{"/tmp/my picture.png", std::nullopt}));
}

// --- picture loading -------------------------------------------------------------------------

class PictureFiles : public ::testing::Test {
protected:
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vesk-pictures-" + std::to_string(::getpid()));
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        auto path = (dir / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
};

// Black and white columns, one pixel wide.
Image Stripes(int width, int height) {
    Image image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height) * 4)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto* p = &image.rgba[static_cast<std::size_t>((y * width + x) * 4)];
            p[0] = p[1] = p[2] = x % 2 ? 255 : 0;
            p[3] = 255;
        }
    return image;
}

TEST_F(PictureFiles, LargerSideScaledDownWithAFilter) {
    const std::string path = Write("wide.png", EncodePng(Stripes(2048, 1000)));
    TexturePtr texture = LoadPictureScaled(path, 1024).value_or(nullptr);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width(), 1024);
    EXPECT_EQ(texture->height(), 500);
    // Two columns become one: a filter blends them, picking one pixel would not.
    const std::uint8_t value = texture->image.rgba[static_cast<std::size_t>((250 * 1024 + 500) * 4)];
    EXPECT_GT(value, 40);
    EXPECT_LT(value, 230);

    TexturePtr small = LoadPictureScaled(Write("small.png", EncodePng(Stripes(300, 200))), 1024).value_or(nullptr);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->width(), 300);

    TestApp app;
    InstallSimBrowsing(app.engine());
    TexturePtr viaPicker =
        app.engine().services().Get<IGalleryPicker>()->LoadImageAtPath(path, 512, false, true, false);
    ASSERT_NE(viaPicker, nullptr);
    EXPECT_EQ(viaPicker->width(), 512);
    EXPECT_EQ(viaPicker->height(), 250);
}

TEST_F(PictureFiles, UndecodableOrMissingFileGivesNothing) {
    EXPECT_FALSE(LoadPictureScaled(Write("notes.png", {'h', 'e', 'l', 'l', 'o'}), 1024));
    std::vector<std::uint8_t> truncated = EncodePng(Stripes(64, 64));
    truncated.resize(truncated.size() / 2);
    EXPECT_FALSE(LoadPictureScaled(Write("cut.png", truncated), 1024));
    EXPECT_FALSE(LoadPictureScaled((dir / "absent.jpg").string(), 1024));
}

}  // namespace
}  // namespace vesk
