// The libmpv player against real sources: a clip prepares, plays and draws
// pictures of its aspect ratio; a missing file and an unreachable server are
// reported as errors. Notifications only ever come from Poll.
#include <gtest/gtest.h>

#ifdef VESK_HAVE_MPV
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/desktop/mpv_video_player.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

// A two-second test clip made with the ffmpeg tool, once per test process
// (ctest runs each test in a process of its own), removed when it exits.
struct ClipFile {
    std::string path;
    ~ClipFile() {
        std::error_code ec;
        if (!path.empty()) fs::remove(path, ec);
    }
};

std::string Clip() {
    static ClipFile clip = [] {
        fs::path p = fs::temp_directory_path() / ("vesk-clip-" + std::to_string(getpid()) + ".mp4");
        std::string cmd =
            "ffmpeg -loglevel error -y -f lavfi -i testsrc=duration=2:size=320x180:rate=25 "
            "-c:v libx264 -pix_fmt yuv420p '" +
            p.string() + "' </dev/null >/dev/null 2>&1";
        const bool made = std::system(cmd.c_str()) == 0 && fs::exists(p);
        if (!made) fs::remove(p);
        return ClipFile{made ? p.string() : std::string()};
    }();
    return clip.path;
}

bool PollUntil(IVideoPlayer& player, const std::function<bool()>& done, double seconds = 15) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        player.Poll();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(MpvVideoPlayer, PreparesPlaysAndDraws) {
    const std::string clip = Clip();
    if (clip.empty()) GTEST_SKIP() << "the ffmpeg tool is needed to make a clip";
    MpvVideoPlayer player;
    int prepared = 0;
    std::string error;
    player.prepareCompleted = [&] { ++prepared; };
    player.errorReceived = [&](const std::string& m) { error = m; };
    player.setUrl(clip);
    player.Prepare();
    EXPECT_EQ(prepared, 0);  // not inside the call
    ASSERT_TRUE(PollUntil(player, [&] { return prepared > 0 || !error.empty(); })) << "no answer";
    ASSERT_EQ(error, "");
    EXPECT_TRUE(player.isPrepared());
    player.Play();
    EXPECT_TRUE(player.isPlaying());
    std::uint64_t firstRevision = 0;
    ASSERT_TRUE(PollUntil(player, [&] {
        auto t = player.renderTarget();
        if (t && !firstRevision) firstRevision = t->revision;
        return t && t->revision > firstRevision + 2;  // pictures keep coming while it plays
    }));
    auto picture = player.renderTarget();
    EXPECT_EQ(picture->width() * 9, picture->height() * 16);
    EXPECT_EQ(picture->image.rgba.size(), static_cast<std::size_t>(picture->width() * picture->height() * 4));
    // Preparing again for the same source answers again.
    player.Prepare();
    ASSERT_TRUE(PollUntil(player, [&] { return prepared == 2; }));
    player.ReleaseRenderTarget();
    EXPECT_FALSE(player.renderTarget());
    player.Stop();
    EXPECT_FALSE(player.isPrepared());
}

TEST(MpvVideoPlayer, ReportsSourcesThatCannotPlay) {
    for (std::string url :
         {std::string("/nonexistent/clip.mp4"), std::string("http://127.0.0.1:9/clip.mp4"), std::string()}) {
        MpvVideoPlayer player;
        std::string error;
        bool prepared = false;
        player.prepareCompleted = [&] { prepared = true; };
        player.errorReceived = [&](const std::string& m) { error = m; };
        player.setUrl(url);
        player.Play();
        ASSERT_TRUE(PollUntil(player, [&] { return !error.empty() || prepared; })) << url;
        EXPECT_FALSE(prepared) << url;
        EXPECT_FALSE(player.isPlaying()) << url;
        if (!url.empty()) {
            EXPECT_NE(error.find(url), std::string::npos) << error;
        }
    }
}

}  // namespace
}  // namespace vesk
#endif
