#pragma once
// Reading and replacing the app's own files (settings, preferences, the
// simulated cloud-anchor store, caches, screenshots).
//
// ReplaceFile never leaves a part-written file where a reader looks: the
// bytes go to a new temporary file beside the target, which is flushed to
// disk and renamed over the target, and the directory is flushed so the
// rename itself survives a power cut (a cache may skip the flushing). Readers
// see the old content or the new, whole. A write interrupted before the rename (a crash, a full disk) leaves
// the old file as it was and at most an orphaned temporary file, whose name
// (the target's name + ".tmp-" + six characters) no reader opens.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/result.h"

namespace vesk {

struct ReplaceOptions {
    unsigned mode = 0600;  // the app's private data
    // Flushes the new file, and after the rename its directory, to disk, so
    // the new content also survives a power cut. A cache, which checks what
    // it reads back and can fetch it again, leaves this off: flushing costs
    // milliseconds a file on the frame loop.
    bool durable = true;
};

// Replaces `path` with `bytes`. On failure ("cannot write ...: No space left
// on device") the old file is untouched.
Status ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes, ReplaceOptions options = {});
Status ReplaceFile(const std::string& path, std::string_view text, ReplaceOptions options = {});

// Removes the temporary files that interrupted replacements of `path` left
// beside it (its name + ".tmp-" + six characters); returns their names.
std::vector<std::string> RemoveLeftoverTemporaryFiles(const std::string& path);

// The whole of a regular file; nothing (an empty optional) when there is no
// file. Fails when the file is larger than maxBytes (refused without being
// read whole), is not a regular file (a FIFO in its place does not block) or
// cannot be read.
Result<std::optional<std::string>> ReadFileBounded(const std::string& path, std::size_t maxBytes);

}  // namespace vesk
