// The settings file on disk: its path, load and save, damaged files, and a
// save that fails or was interrupted.
#include "shell/save_system.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "shell/nrbf_app_data.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

struct LogLine {
    LogLevel level;
    std::string text;
};

// Each test gets its own data directory and a record of the log.
class SaveSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and
        // afterwards pattern holds the real directory name.
        std::string pattern = (fs::temp_directory_path() / "vesk-save-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        engine_.paths().SetPersistentDataPath(dir_.string());
    }
    void TearDown() override {
        // One test takes the write permission off the directory, and without it the entries inside
        // could not be removed. The error code overloads keep a failed clean-up from throwing.
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }

    fs::path File() const { return dir_ / "Vesk_save.dat"; }

    // Puts raw bytes at the path without going through SaveSystem, which is how the tests plant
    // damaged and leftover files.
    static void Write(const fs::path& path, const Bytes& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static Bytes Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Compares only the start of the text, so a test need not fix the details that follow it.
    bool Logged(LogLevel level, const std::string& prefix) const {
        for (auto& line : log_)
            if (line.level == level && line.text.starts_with(prefix)) return true;
        return false;
    }

    fs::path dir_;
    Engine engine_;
    std::vector<LogLine> log_;
    // Declared last because the callback uses log_ and the sink is built on engine_: members are
    // destroyed in reverse order, so the sink goes while both still exist. The text arrives as a
    // view and is copied, since the view need not outlive the call.
    ScopedLogSink sink_{engine_.log(), [this](LogLevel level, std::string_view text) {
                            log_.push_back({level, std::string(text)});
                        }};
};

// Differs from a default AppData, so a comparison after two saves tells which of them is on disk.
AppData Custom() {
    AppData data;
    data.kgMaxDistance = 2.5f;
    data.serverIp = "http://10.1.2.3:60000";
    data.showAck = false;
    return data;
}

TEST_F(SaveSystemTest, PathIsTheDataDirectoryFollowedDirectlyByTheFileName) {
    // The slash belongs to the name, so the path is a plain concatenation. Joining with the path
    // operator instead would drop the directory, because a right-hand side that starts with a
    // slash replaces the left.
    EXPECT_EQ(SaveSystem::fileName, "/Vesk_save.dat");
    EXPECT_EQ(SaveSystem::FilePath(engine_), dir_.string() + "/Vesk_save.dat");
}

TEST_F(SaveSystemTest, MissingFileLogsNotFoundWithThePath) {
    EXPECT_FALSE(SaveSystem::Load(engine_));
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_EQ(log_[0].level, LogLevel::Error);
    // The message and the path meet without a separator, and the test holds that exact text.
    EXPECT_EQ(log_[0].text, "Save file not found" + dir_.string() + "/Vesk_save.dat");
}

TEST_F(SaveSystemTest, SaveWritesTheEncodedRecordAndLoadReadsItBack) {
    SaveSystem::Save(engine_, Custom());
    // The bytes are compared before the load, so an encoder and a decoder that share a mistake are
    // not the only evidence of what Save put on disk.
    EXPECT_EQ(Read(File()), EncodeAppData(Custom()));
    EXPECT_EQ(SaveSystem::Load(engine_), Custom());

    SaveSystem::Save(engine_, AppData{});  // replaced whole, not patched
    EXPECT_EQ(SaveSystem::Load(engine_), AppData{});
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);  // no temporary file left
    EXPECT_TRUE(log_.empty());
}

TEST_F(SaveSystemTest, DamagedFilesLoadAsNothingAndTheNextSaveRepairsThem) {
    const Bytes valid = EncodeAppData(Custom());
    Bytes trailing = valid;
    trailing.push_back(0x00);
    Bytes oversized = valid;
    // Keeps the valid record at the front and pads it with zeros to 2 MiB, so a reader that
    // stopped at the end record would wrongly accept it.
    oversized.resize(2 * 1024 * 1024, 0x00);
    struct Case {
        const char* name;
        Bytes content;
    } cases[] = {
        {"empty", {}},
        {"truncated to one byte", Bytes(valid.begin(), valid.begin() + 1)},
        {"truncated by half", Bytes(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(valid.size() / 2))},
        {"missing the end byte", Bytes(valid.begin(), valid.end() - 1)},
        {"trailing garbage", trailing},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o'}},
        {"larger than any settings file", oversized},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Truncates the good file the previous round left at the same path, so each case starts
        // from its own content only.
        Write(File(), c.content);
        EXPECT_FALSE(SaveSystem::Load(engine_));
        SaveSystem::Save(engine_, Custom());
        EXPECT_EQ(SaveSystem::Load(engine_), Custom());
    }
}

TEST_F(SaveSystemTest, SomethingOtherThanAFileInItsPlaceLoadsAsNothing) {
    // The directory has to be gone again before mkfifo, which fails when the name already exists.
    fs::create_directory(File());
    EXPECT_FALSE(SaveSystem::Load(engine_));
    fs::remove(File());

    // Opening a FIFO for reading normally waits until a writer opens it, so a plain open in Load
    // would hang the test rather than fail it.
    ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0);  // must not block waiting for a writer
    EXPECT_FALSE(SaveSystem::Load(engine_));
}

// What a save cut off before its rename leaves beside the file is never read.
TEST_F(SaveSystemTest, StaleTemporaryFilesFromAnInterruptedSaveDoNotMatter) {
    SaveSystem::Save(engine_, AppData{});
    // One leftover has a suffix and one has not. If the next save reused such a name without
    // truncating it, bytes of 0xAB would remain behind a shorter record, and the byte comparison
    // at the end would show them.
    Write(dir_ / "Vesk_save.dat.tmp-Ab12Cd", Bytes(4096, 0xAB));
    Write(dir_ / "Vesk_save.dat.tmp", Bytes(4096, 0xAB));
    EXPECT_EQ(SaveSystem::Load(engine_), AppData{});

    SaveSystem::Save(engine_, Custom());
    EXPECT_EQ(SaveSystem::Load(engine_), Custom());
    EXPECT_EQ(Read(File()), EncodeAppData(Custom()));
}

TEST_F(SaveSystemTest, FailedSaveLeavesTheOldFileAndLogsAnError) {
    SaveSystem::Save(engine_, Custom());
    // The disk fills up in the middle of the record; this binds every user,
    // root included.
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write returns an error that Save can handle.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Ten bytes are too few for the record. Only the soft limit is lowered, so the process may
    // raise it again without privileges.
    small.rlim_cur = 10;
    ::setrlimit(RLIMIT_FSIZE, &small);
    SaveSystem::Save(engine_, AppData{});
    ::setrlimit(RLIMIT_FSIZE, &old);
    // Limit and handler are back in place before the checks, since the limit applies to every file
    // the process writes.
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(Logged(LogLevel::Error, "Settings not saved: cannot write "));
    EXPECT_EQ(Read(File()), EncodeAppData(Custom()));
}

TEST_F(SaveSystemTest, FailedSaveInAReadOnlyDirectoryLeavesTheOldFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    SaveSystem::Save(engine_, Custom());
    // Replaces the permissions, leaving read and search but no write. The old file itself stays
    // writable, so a save that overwrote it in place would succeed; the expected failure shows
    // that Save needs to change the directory. Load still works, and TearDown gives the permission
    // back.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    SaveSystem::Save(engine_, AppData{});
    EXPECT_TRUE(Logged(LogLevel::Error, "Settings not saved"));
    EXPECT_EQ(SaveSystem::Load(engine_), Custom());
}

TEST_F(SaveSystemTest, SaveIntoAMissingDirectoryLogsAnErrorAndCreatesNothing) {
    // Save must not create the missing parent, which the check on the directory itself confirms.
    // The later load then reports the path below it as not found.
    engine_.paths().SetPersistentDataPath((dir_ / "no-such-dir").string());
    SaveSystem::Save(engine_, Custom());
    EXPECT_TRUE(Logged(LogLevel::Error, "Settings not saved"));
    EXPECT_FALSE(fs::exists(dir_ / "no-such-dir"));
    EXPECT_FALSE(SaveSystem::Load(engine_));
    EXPECT_TRUE(Logged(LogLevel::Error, "Save file not found" + dir_.string() + "/no-such-dir/Vesk_save.dat"));
}

}  // namespace
}  // namespace vesk
