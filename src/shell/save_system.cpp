/*
 * Turns the settings record into a file and back: Save encodes it and replaces the file, Load
 * reads the file under a size limit and decodes it. Saving, loading and sweeping all take their
 * path from FilePath, so they agree on the place. A failure is logged here and reaches the caller
 * as false or an empty optional.
 */
#include "shell/save_system.h"

#include <span>

#include "platform/engine/engine.h"
#include "platform/engine/file_io.h"
#include "platform/engine/log.h"
#include "shell/nrbf_app_data.h"

namespace vesk {
namespace {

// A settings record is a few hundred bytes; a file above this is not one and
// is not read in.
constexpr std::size_t kMaxFileSize = 1024 * 1024;

}  // namespace

std::string SaveSystem::FilePath(const Engine& engine) {
    return engine.paths().persistentDataPath() + fileName;
}

bool SaveSystem::Save(Engine& engine, const AppData& data) {
    Status saved = ReplaceFile(FilePath(engine), EncodeAppData(data));
    if (!saved) engine.log().Error("Settings not saved: " + saved.error());
    return static_cast<bool>(saved);
}

void SaveSystem::SweepTemporaryFiles(Engine& engine) {
    for (const std::string& name : RemoveLeftoverTemporaryFiles(FilePath(engine)))
        engine.log().Info("Removed an interrupted save's temporary file: " + name);
}

std::optional<AppData> SaveSystem::Load(Engine& engine) {
    const std::string path = FilePath(engine);
    auto file = ReadFileBounded(path, kMaxFileSize);
    // Two layers: the outer result fails when reading fails, while the optional inside it is empty
    // when there is no file.
    if (!file) {
        engine.log().Warning("Save file cannot be read, using defaults: " + path + ": " + file.error());
        return std::nullopt;
    }
    if (!*file) {
        engine.log().Error("Save file not found" + path);
        return std::nullopt;
    }
    const std::string& bytes = **file;
    auto data = DecodeAppData(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    if (!data) engine.log().Warning("Save file does not hold settings, using defaults: " + path);
    return data;
}

}  // namespace vesk
