#include "shell/save_system.h"

#include "platform/app_paths.h"
#include "platform/file_io.h"
#include "platform/log.h"
#include "shell/nrbf_app_data.h"

namespace vesk {
namespace {

// A settings record is a few hundred bytes; a file above this is not one and
// is not read in.
constexpr std::size_t kMaxFileSize = 1024 * 1024;

}  // namespace

std::string SaveSystem::FilePath() { return PersistentDataPath() + fileName; }

void SaveSystem::Save(const AppData& data) {
    if (auto error = ReplaceFile(FilePath(), EncodeAppData(data))) Log::Error("Settings not saved: " + *error);
}

std::optional<AppData> SaveSystem::Load() {
    const std::string path = FilePath();
    FileRead file = ReadFileBounded(path, kMaxFileSize);
    switch (file.status) {
        case FileRead::Status::Missing: Log::Error("Save file not found" + path); return std::nullopt;
        case FileRead::Status::TooLarge:
            Log::Warning("Save file is too large for settings, using defaults: " + path);
            return std::nullopt;
        case FileRead::Status::Unreadable:
            Log::Warning("Save file cannot be read, using defaults: " + path + ": " + file.error);
            return std::nullopt;
        case FileRead::Status::Ok: break;
    }
    auto data = DecodeAppData(std::span(reinterpret_cast<const std::uint8_t*>(file.bytes.data()), file.bytes.size()));
    if (!data) Log::Warning("Save file does not hold settings, using defaults: " + path);
    return data;
}

}  // namespace vesk
