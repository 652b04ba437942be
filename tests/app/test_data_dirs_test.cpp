// The test run's own clean-up: a data directory left by a test process that
// died (no destructor ran) goes when the next test app starts; those of
// running processes, and other folders, stay.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/test_app.h"

namespace vesk::test {
namespace {
namespace fs = std::filesystem;

TEST(TestDataDirs, ThoseOfEndedProcessesGoOthersStay) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);

    // A folder of the test's own: test apps starting in other processes of
    // the same run sweep the temporary folder too, and could take `ended`
    // before this test's own sweep counts it.
    const fs::path tmp = fs::temp_directory_path() / ("vesk-sweep-" + std::to_string(::getpid()));
    fs::create_directories(tmp);
    const fs::path ended = tmp / ("vesk-test-" + std::to_string(child) + "-42");
    const fs::path running = tmp / ("vesk-test-" + std::to_string(::getpid()) + "-43");
    const fs::path other = tmp / ("vesk-test-" + std::to_string(child) + "-x");
    for (const fs::path& dir : {ended, running, other}) {
        fs::create_directories(dir);
        std::ofstream(dir / "Vesk_save.dat") << "left";
    }
    EXPECT_EQ(RemoveDataDirsOfEndedTests(tmp), 1);
    EXPECT_FALSE(fs::exists(ended));
    EXPECT_TRUE(fs::exists(running));
    EXPECT_TRUE(fs::exists(other));
    fs::remove_all(tmp);
}

}  // namespace
}  // namespace vesk::test
