#include "shell/save_system.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "shell/nrbf_app_data.h"

namespace vesk {
namespace {

// A settings record is a few hundred bytes; a file above this is not one and
// is not read in.
constexpr std::size_t kMaxFileSize = 1024 * 1024;

std::string ErrnoText() { return std::strerror(errno); }

// Reads at most kMaxFileSize + 1 bytes, so a huge file is refused without
// being read whole. nullopt when reading fails or the file is too large.
std::optional<std::vector<std::uint8_t>> ReadBounded(int fd) {
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4096];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) return bytes;
        if (bytes.size() + static_cast<std::size_t>(n) > kMaxFileSize) return std::nullopt;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
}

bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Makes the rename itself durable; failure here does not undo the save.
void SyncDirectoryOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string SaveSystem::FilePath(const Engine& engine) { return engine.paths().persistentDataPath() + fileName; }

void SaveSystem::Save(Engine& engine, const AppData& data) {
    const std::string path = FilePath(engine);
    const std::string tempPath = path + ".tmp";
    const auto bytes = EncodeAppData(data);

    // O_TRUNC: a temporary file left by an interrupted save is simply reused.
    int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        engine.log().Error("Settings not saved: cannot create " + tempPath + ": " + ErrnoText());
        return;
    }
    bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    std::string reason = written ? "" : ErrnoText();
    if (::close(fd) != 0 && written) {
        written = false;
        reason = ErrnoText();
    }
    if (!written) {
        ::unlink(tempPath.c_str());
        engine.log().Error("Settings not saved: cannot write " + tempPath + ": " + reason);
        return;
    }
    if (::rename(tempPath.c_str(), path.c_str()) != 0) {
        reason = ErrnoText();
        ::unlink(tempPath.c_str());
        engine.log().Error("Settings not saved: cannot replace " + path + ": " + reason);
        return;
    }
    SyncDirectoryOf(path);
}

std::optional<AppData> SaveSystem::Load(Engine& engine) {
    const std::string path = FilePath(engine);
    // O_NONBLOCK: a FIFO put in the file's place must not block the open.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            engine.log().Error("Save file not found" + path);
        } else {
            engine.log().Warning("Save file cannot be opened, using defaults: " + path + ": " + ErrnoText());
        }
        return std::nullopt;
    }
    struct stat info {};
    std::optional<std::vector<std::uint8_t>> bytes;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) bytes = ReadBounded(fd);
    ::close(fd);
    if (!bytes) {
        engine.log().Warning("Save file cannot be read, using defaults: " + path);
        return std::nullopt;
    }
    auto data = DecodeAppData(*bytes);
    if (!data) engine.log().Warning("Save file does not hold settings, using defaults: " + path);
    return data;
}

}  // namespace vesk
