/*
 * Replaces files whole and reads them back with a size limit, reporting failures as values. A
 * write goes to a uniquely named temporary file in the target's own directory, which is then
 * renamed over the target, so a reader finds either the old content or the new. A write cut off
 * before the rename can leave its temporary file behind, and the last function deletes such files
 * by their name pattern.
 */
#include "platform/engine/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace vesk {
namespace {

std::string ErrnoText(int error) {
    return std::strerror(error);
}

// One write may take fewer bytes than asked: of 10 bytes it may take 4, and the next call then
// offers 6 from offset 4. Empty data succeeds without a call.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".".
std::string DirectoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the rename durable; a failure here does not undo the replacement.
void SyncDirectory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

Status ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes, ReplaceOptions options) {
    // A name of its own for every write: two writers of the same file never
    // write into one temporary file.
    std::string temp = path + ".tmp-XXXXXX";
    // mkostemp writes the chosen name over the six X's, so it needs a writable buffer ending in a
    // null.
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);  // created with mode 0600
    if (fd < 0) return Fail("cannot create a temporary file beside " + path + ": " + ErrnoText(errno));
    temp.assign(name.data());

    int error = 0;
    // The chain stops at the first failure, so errno still belongs to that call. The sync comes
    // last because it must cover all the bytes.
    if ((options.mode != 0600 && ::fchmod(fd, static_cast<mode_t>(options.mode)) != 0) ||
        !WriteAll(fd, bytes.data(), bytes.size()) || (options.durable && ::fsync(fd) != 0))
        error = errno;
    // Closing can report a late write error; an earlier error is kept, being the cause.
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        ::unlink(temp.c_str());
        return Fail("cannot write " + temp + ": " + ErrnoText(error));
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        // Saved first, because unlink may change errno.
        error = errno;
        ::unlink(temp.c_str());
        return Fail("cannot replace " + path + ": " + ErrnoText(error));
    }
    if (options.durable) SyncDirectory(DirectoryOf(path));
    return {};
}

Status ReplaceFile(const std::string& path, std::string_view text, ReplaceOptions options) {
    return ReplaceFile(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), options);
}

// A missing file is a success holding an empty optional, which callers can tell from an empty file
// and from an error.
Result<std::optional<std::string>> ReadFileBounded(const std::string& path, std::size_t maxBytes) {
    // O_NONBLOCK: a FIFO put in the file's place must not block the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::optional<std::string>();
        return Fail(ErrnoText(errno));
    }
    struct stat info {};
    // Asks the open descriptor, not the path, so the file checked is the one read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Fail("not a regular file");
    }
    const std::string tooLarge = "larger than " + std::to_string(maxBytes) + " bytes";
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        ::close(fd);
        return Fail(tooLarge);
    }
    // Reading stops once the limit is passed, so a file that grows meanwhile
    // is not read whole either.
    std::string bytes;
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            return Fail(ErrnoText(error));
        }
        if (n == 0) break;
        // A file of exactly maxBytes passes; one byte more fails.
        if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
            ::close(fd);
            return Fail(tooLarge);
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return std::optional<std::string>(std::move(bytes));
}

// The temporary file of a write still in progress matches too, so call this only while nobody is
// writing `path`.
std::vector<std::string> RemoveLeftoverTemporaryFiles(const std::string& path) {
    std::vector<std::string> removed;
    const std::filesystem::path target(path);
    const std::string prefix = target.filename().string() + ".tmp-";
    std::error_code error;
    std::filesystem::directory_iterator entries(target.parent_path().empty() ? "." : target.parent_path(), error);
    if (error) return removed;
    for (const auto& entry : entries) {
        std::string name = entry.path().filename().string();
        // For "a.json" the prefix has 11 characters, so only names of 17 match.
        if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) continue;
        if (!entry.is_regular_file(error)) continue;
        if (std::filesystem::remove(entry.path(), error)) removed.push_back(std::move(name));
    }
    return removed;
}

}  // namespace vesk
