// The desktop services that start other programs: links reach the handler as
// one literal argument (no shell), only for web links; the gallery's dialog
// answers, cancels, or falls back to the packaged pictures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/desktop/child_process.h"
#include "platform/desktop/xdg_url_opener.h"
#include "platform/desktop/zenity_gallery_picker.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

// Gives a test its own folder under /tmp and deletes it with its contents on leaving scope, also
// when an ASSERT returns early.
class TempDir {
public:
    TempDir() {
        // mkdtemp writes the unique name over the six X's in place, so this has to be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/vesk-desktop-test-XXXXXX";
        path_ = mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }
    // An executable shell script (the fake program itself may be a script; the app never uses a shell).
    std::string Program(const std::string& name, const std::string& body) const {
        fs::path p = path_ / name;
        // The temporary stream closes at the end of this statement, which flushes the text; Linux
        // also refuses to run a script that is still open for writing.
        std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
        chmod(p.c_str(), 0755);
        return p.string();
    }

private:
    fs::path path_;
};

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Checks every 10 ms and returns as soon as the condition holds. The last check after the deadline
// counts a condition that came true during the final sleep.
bool WaitFor(const std::function<bool()>& done, double seconds = 10) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

TEST(ChildProcess, CapturesOutputAndExitStatus) {
    auto p = ChildProcess::Start({"sh", "-c", "printf 'hello'; exit 3"}, true);
    ASSERT_TRUE(p);
    ASSERT_TRUE(WaitFor([&] { return p->Poll(); }));
    EXPECT_EQ(p->output(), "hello");
    EXPECT_EQ(p->exitCode(), 3);
    auto missing = ChildProcess::Start({"/nonexistent/program"}, false, {});
    EXPECT_FALSE(missing);
    EXPECT_FALSE(missing.error().empty());
}

TEST(XdgUrlOpener, HandsOnWebLinksAsOneLiteralArgument) {
    TempDir dir;
    fs::path record = dir.path() / "args";
    // Each argument goes on a line of its own, so a link split in two would show as two lines and
    // fail the comparison below.
    std::string fake =
        dir.Program("fake-open", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record.string() + "'");
    Log log;
    XdgUrlOpener opener(log, fake);
    // Characters a shell would act on must arrive untouched.
    const std::string url = "https://example.org/a?b=1&c=$(touch%20pwned);d=`id`|e";
    EXPECT_TRUE(opener.OpenURL(url));
    // The shell creates the file before the loop writes to it, so waiting for its existence alone
    // could read it empty.
    ASSERT_TRUE(WaitFor([&] { return fs::exists(record) && !ReadAll(record).empty(); }));
    EXPECT_EQ(ReadAll(record), url + "\n");
    EXPECT_FALSE(fs::exists("pwned"));
    ReapDetachedChildren();
}

TEST(XdgUrlOpener, RefusesEverythingButWebLinks) {
    TempDir dir;
    fs::path record = dir.path() / "ran";
    std::string fake = dir.Program("fake-open", "touch '" + record.string() + "'");
    Log log;
    XdgUrlOpener opener(log, fake);
    int warnings = 0;
    ScopedLogSink sink(log, [&](LogLevel level, std::string_view) { warnings += level == LogLevel::Warning; });
    // Besides wrong schemes the list holds an empty string, a scheme with no host, and web links
    // with a space or a line break inside.
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "intent://x", "", "http://", "ftp://x",
                            "https://a b", "https://x\n--help"})
        EXPECT_FALSE(opener.OpenURL(url)) << url;
    EXPECT_EQ(warnings, 8);
    // OpenURL may return before a started program has run, so a script started by mistake gets
    // time to leave its mark.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(record));
}

class GalleryTest : public ::testing::Test {
protected:
    GalleryTest() {
        fs::create_directories(dir_.path() / "pictures");
        // The names are created out of order and one is no picture: the tests expect a.jpg, then
        // b.png, and never notes.txt.
        for (const char* name : {"b.png", "a.jpg", "notes.txt"}) std::ofstream(dir_.path() / "pictures" / name) << "x";
        engine_.scenes().Register("T", [](Scene&) {});
        engine_.scenes().LoadNow("T");
    }
    // Runs frames until the pick has answered.
    bool Pick(ZenityGalleryPicker& picker, std::optional<std::string>& out) {
        bool answered = false;
        picker.GetImageFromGallery(
            [&](std::optional<std::string> p) {
                answered = true;
                out = std::move(p);
            },
            "Choose", "image/*");
        EXPECT_FALSE(answered);  // never inside the request
        return WaitFor([&] {
            engine_.Step(0.016);
            return answered;
        });
    }
    std::string pictures() const { return (dir_.path() / "pictures").string(); }
    TempDir dir_;
    Engine engine_;
};

TEST_F(GalleryTest, DialogAnswersAndCancels) {
    setenv("DISPLAY", ":99", 1);
    std::string chosen = (dir_.path() / "chosen.png").string();
    // chosen.png is never created, so only the printed path counts; echo ends it with a newline
    // that the expected answer lacks.
    struct Case {
        std::string script;
        std::optional<std::string> expected;
    } cases[] = {
        {"echo '" + chosen + "'", chosen},
        {"exit 1", std::nullopt},           // cancelled
        {"exit 5", pictures() + "/a.jpg"},  // no dialog could be shown: packaged picture
    };
    for (auto& c : cases) {
        ZenityGalleryPicker picker(engine_, pictures(), dir_.Program("fake-zenity", c.script));
        // A start value that no case expects tells a cancelled pick, which stores nullopt, from an
        // answer that was never stored.
        std::optional<std::string> got = "unset";
        ASSERT_TRUE(Pick(picker, got)) << c.script;
        EXPECT_EQ(got, c.expected) << c.script;
    }
}

TEST_F(GalleryTest, WithoutADisplayThePackagedPicturesTakeTurns) {
    // The environment belongs to the whole process, and the dialog test leaves DISPLAY set when
    // both run in one.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    ZenityGalleryPicker picker(engine_, pictures(), dir_.Program("fake-zenity", "echo should-not-run"));
    EXPECT_FALSE(picker.dialogAvailable());
    std::optional<std::string> first, second, third;
    ASSERT_TRUE(Pick(picker, first));
    ASSERT_TRUE(Pick(picker, second));
    ASSERT_TRUE(Pick(picker, third));
    EXPECT_EQ(first, pictures() + "/a.jpg");
    EXPECT_EQ(second, pictures() + "/b.png");
    EXPECT_EQ(third, first);
    // A script's answer wins over the dialog.
    picker.QueueAnswer(std::nullopt);
    std::optional<std::string> scripted = "unset";
    // After a.jpg, b.png and a.jpg the next turn would be b.png, so nullopt can only come from the
    // queued answer.
    ASSERT_TRUE(Pick(picker, scripted));
    EXPECT_EQ(scripted, std::nullopt);
}

}  // namespace
}  // namespace vesk
