#pragma once
// Reading and replacing the app's own files (settings, preferences, the
// simulated cloud-anchor store, caches, screenshots).
//
// ReplaceFile never leaves a part-written file where a reader looks: the
// bytes go to a new temporary file beside the target, which is flushed to
// disk and renamed over the target, and the directory is flushed so the
// rename itself survives a power cut. Readers see the old content or the new,
// whole. A write interrupted before the rename (a crash, a full disk) leaves
// the old file as it was and at most an orphaned temporary file, whose name
// (the target's name + ".tmp-" + six characters) no reader opens.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vesk {

// Replaces `path` with `bytes`. The file gets `mode`: by default 0600, as the
// app's private data. Returns nothing on success, else why it failed
// ("cannot write ...: No space left on device"); the old file is then untouched.
std::optional<std::string> ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes,
                                       unsigned mode = 0600);
std::optional<std::string> ReplaceFile(const std::string& path, std::string_view text, unsigned mode = 0600);

struct FileRead {
    enum class Status { Ok, Missing, TooLarge, Unreadable };
    Status status = Status::Missing;
    std::string bytes;  // the whole file when Ok
    std::string error;  // why, when Unreadable
};

// Reads a regular file whole, refusing one larger than maxBytes without
// reading it all. A FIFO or device in the file's place does not block the
// read: it is Unreadable.
FileRead ReadFileBounded(const std::string& path, std::size_t maxBytes);

}  // namespace vesk
