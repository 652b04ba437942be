/*
 * Stands in for the phone behind the app's service interfaces: permissions, vibration, moving to
 * the background and stored preferences. InstallSimPhone puts them into the engine's services,
 * where permission requests, vibrations and the move to the back show up as event lines.
 * FilePreferences works on maps in memory: it reads its JSON file when constructed and writes it
 * back on Save.
 */
#include "platform/sim/sim_phone.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "platform/engine/engine.h"
#include "platform/engine/file_io.h"
#include "platform/engine/log.h"
#include "platform/media/file_resources.h"
#include "platform/net/json_util.h"
#include "platform/services/services.h"
#include "platform/sim/sim_display.h"
#include "platform/ui/text_measure.h"

namespace vesk {

bool SimPermissions::HasUserAuthorizedPermission(const std::string& permission) const {
    return granted_.count(permission) != 0;
}

// Counts and reports each request, even for a permission already held. One not listed in
// grantOnRequest_ is not granted here, which is how a denial is played.
void SimPermissions::RequestUserPermission(const std::string& permission) {
    ++requests_[permission];
    events_.Emit("permission", permission);
    if (grantOnRequest_.count(permission)) granted_.insert(permission);
}

int SimPermissions::requestCount(const std::string& permission) const {
    auto it = requests_.find(permission);
    return it == requests_.end() ? 0 : it->second;
}

void SimVibrator::Vibrate(std::int64_t milliseconds) {
    events_.Emit("vibrate", std::to_string(milliseconds));
}

bool SimActivity::moveTaskToBack(bool) {
    inBackground_ = true;
    events_.Emit("background", "moved to back");
    return true;
}

FilePreferences::FilePreferences(std::string path, Log& log) : path_(std::move(path)), log_(log) {
    auto file = ReadFileBounded(path_, kMaxFileBytes);
    // A read that succeeds without content means there is no file yet, so no warning; a failed
    // read leaves j empty and gets one.
    if (file && !*file) return;  // no preferences yet
    std::optional<Json> j;
    if (file) j = ParseJson(**file);
    if (!j || !j->is_object()) {
        log_.Warning("Preferences file is unreadable; starting with empty preferences");
        return;
    }
    for (auto& [k, v] : j->items()) {
        // Numbers outside int, such as 3000000000, and values of other kinds are skipped, so the
        // next Save writes a file without them.
        if (v.is_number_integer() && v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
            ints_[k] = v.get<int>();
        else if (v.is_string())
            strings_[k] = v.get<std::string>();
    }
}

bool FilePreferences::HasKey(const std::string& key) const {
    return ints_.count(key) || strings_.count(key);
}
int FilePreferences::GetInt(const std::string& key, int fallback) const {
    auto it = ints_.find(key);
    return it == ints_.end() ? fallback : it->second;
}
void FilePreferences::SetInt(const std::string& key, int value) {
    // A key lives in one map only. Save writes the strings after the ints, so a leftover string
    // would hide the new number.
    strings_.erase(key);
    ints_[key] = value;
}
std::string FilePreferences::GetString(const std::string& key, const std::string& fallback) const {
    auto it = strings_.find(key);
    return it == strings_.end() ? fallback : it->second;
}
void FilePreferences::SetString(const std::string& key, const std::string& value) {
    ints_.erase(key);
    strings_[key] = value;
}
void FilePreferences::DeleteKey(const std::string& key) {
    ints_.erase(key);
    strings_.erase(key);
}
// Setters change memory only; this replaces the whole file. On failure the values stay in memory
// and the error is logged.
void FilePreferences::Save() {
    nlohmann::json j = nlohmann::json::object();
    for (auto& [k, v] : ints_) j[k] = v;
    for (auto& [k, v] : strings_) j[k] = v;
    // Texts that are not UTF-8 are written with U+FFFD, never refused.
    const std::string text = j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    if (Status saved = ReplaceFile(path_, text); !saved)
        log_.Error("Couldn't write preferences to " + path_ + ": " + saved.error());
}

void InstallSimPhone(Engine& engine, const SimPhoneOptions& options) {
    auto& s = engine.services();
    s.Set<IPermissions>(
        std::make_unique<SimPermissions>(engine.events(), options.grantOnRequest, options.grantedAtStart));
    // Removed rather than left alone, so a vibrator installed earlier does not stay.
    if (options.hasVibrator)
        s.Set<IVibrator>(std::make_unique<SimVibrator>(engine.events()));
    else
        s.Remove<IVibrator>();
    s.Set<IActivity>(std::make_unique<SimActivity>(engine.events()));
    s.Set<IPreferences>(
        std::make_unique<FilePreferences>(engine.paths().persistentDataPath() + "/preferences.json", engine.log()));
    s.Set<IResources>(std::make_unique<FileResources>(engine.paths()));
    s.Set<ITextMeasurer>(std::make_unique<FixedTextMeasurer>());
    s.Set<IDisplay>(std::make_unique<SimDisplay>(&engine.events()));
}

}  // namespace vesk
