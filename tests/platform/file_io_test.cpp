// Replacing the app's files atomically, also when the writer is cut off, and
// reading them with a size bound.
#include "platform/engine/file_io.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

namespace vesk {
namespace {
namespace fs = std::filesystem;

// Gives each test its own directory under the system's temporary one and deletes it with all its
// contents afterwards. The random suffix keeps simultaneous runs apart.
class FileIo : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("vesk-file-io-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Lists everything in the directory, so a forgotten temporary file shows up. Sorted because
    // directory iteration has no defined order.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    static unsigned Mode(const fs::path& p) {
        // Zeroed first, so a failed stat reads as mode 0 and matches no expected mode.
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 0777;
    }
};

TEST_F(FileIo, ReplacesTheFileWholeAndLeavesNothingElse) {
    const fs::path file = dir / "prefs.json";
    // The long content goes first: if the file were overwritten in place without being cut, the
    // tail of the 5000 bytes would remain after "short".
    ASSERT_TRUE(ReplaceFile(file.string(), std::string(5000, 'x')));
    ASSERT_TRUE(ReplaceFile(file.string(), std::string_view("short")));
    EXPECT_EQ(Read(file), "short");
    EXPECT_EQ(Mode(file), 0600u);
    ASSERT_TRUE(ReplaceFile(file.string(), std::string_view(""), {.mode = 0644, .durable = false}));
    EXPECT_EQ(Read(file), "");
    // The mode comes from the options of this call; the 0600 of the file being replaced is not
    // carried over.
    EXPECT_EQ(Mode(file), 0644u);
    EXPECT_EQ(Names(), std::vector<std::string>{"prefs.json"});
}

TEST_F(FileIo, AFailedReplacementNamesTheReasonAndLeavesTheOldFile) {
    const fs::path file = dir / "store.json";
    ASSERT_TRUE(ReplaceFile(file.string(), std::string_view("old")));

    // Where a non-empty directory stands, nothing can be renamed over it.
    const fs::path blocked = dir / "blocked";
    fs::create_directories(blocked / "inside");
    Status replaced = ReplaceFile(blocked.string(), std::string_view("new"));
    ASSERT_FALSE(replaced);
    EXPECT_NE(replaced.error().find("cannot replace " + blocked.string()), std::string::npos) << replaced.error();

    replaced = ReplaceFile((dir / "no-such-dir" / "f").string(), std::string_view("new"));
    ASSERT_FALSE(replaced);
    EXPECT_NE(replaced.error().find("No such file or directory"), std::string::npos) << replaced.error();

    // The disk "fills up" halfway through the write: a real short write.
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. When it is
    // ignored, the write fails with an error instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Lowering just the soft limit allows it to be raised again without privileges. Of the 100000
    // bytes, 1000 fit.
    small.rlim_cur = 1000;
    ::setrlimit(RLIMIT_FSIZE, &small);
    replaced = ReplaceFile(file.string(), std::string(100000, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &old);
    // Limit and handler are put back before the first assertion, since a failing ASSERT leaves the
    // function and the later tests would inherit them.
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_FALSE(replaced);
    EXPECT_NE(replaced.error().find("cannot write"), std::string::npos) << replaced.error();

    EXPECT_EQ(Read(file), "old");
    EXPECT_EQ(Names(), (std::vector<std::string>{"blocked", "store.json"}));
}

// A writer killed at any moment: the file holds one whole version, never a
// mix or a part. What may be left is a temporary file beside it.
TEST_F(FileIo, AWriterKilledAtAnyMomentLeavesOneWholeVersion) {
    const fs::path file = dir / "cache.bin";
    // The versions differ in both letter and length, 2 MiB against 3 MiB, so a truncated file or a
    // mixture equals neither.
    const std::string a(2u << 20, 'a'), b(3u << 20, 'b');
    ASSERT_TRUE(ReplaceFile(file.string(), a));
    std::mt19937 random(7);
    for (int round = 0; round < 12; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child has no way out of this loop but the kill, so it does not return into the
            // test framework. Even rounds write b, odd ones a.
            for (int i = 0;; ++i) (void)ReplaceFile(file.string(), i % 2 ? a : b);
        }
        // Between 2 and 32 milliseconds, so the kills land at different points of the write. The
        // fixed seed repeats the same delays in every run.
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 30000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // The child has been reaped by now, so nobody is replacing the file while it is read.
        const std::string now = Read(file);
        EXPECT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
    }
}

TEST_F(FileIo, ReadsBoundedRegularFilesOnly) {
    const fs::path file = dir / "f";
    std::ofstream(file) << "0123456789";
    // The bound is inclusive: ten bytes pass with a limit of 10 and fail with 9.
    auto read = ReadFileBounded(file.string(), 10);
    // There are two layers: the Result tells whether reading failed, the optional inside it
    // whether there was a file. Hence the double dereference below.
    ASSERT_TRUE(read && *read);
    EXPECT_EQ(**read, "0123456789");
    read = ReadFileBounded(file.string(), 9);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), "larger than 9 bytes");
    read = ReadFileBounded((dir / "missing").string(), 10);
    EXPECT_TRUE(read && !*read);  // no file is not a failure
    EXPECT_FALSE(ReadFileBounded(dir.string(), 10));
    // A plain blocking open of a FIFO for reading waits until somebody opens it for writing, which
    // would hang the test here.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);  // must not wait for a writer
    EXPECT_FALSE(ReadFileBounded((dir / "fifo").string(), 10));
}

}  // namespace
}  // namespace vesk
