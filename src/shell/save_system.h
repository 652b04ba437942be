#pragma once
// Reads and writes the settings file: one AppData record in the app's private
// data directory. There is no shared copy; each reader loads its own record.
#include <optional>
#include <string>

#include "platform/engine/result.h"
#include "shell/app_data.h"

namespace vesk {

class Engine;

class SaveSystem {
public:
    // Appended to the data directory as it stands (it starts with the separator).
    static inline const std::string fileName = "/Vesk_save.dat";

    // Replaces the file whole and atomically (ReplaceFile), so an interrupted
    // save leaves the previous file as it was. A failure is logged as an error;
    // the caller tells the user (kNotSavedMessage on its snackbar, or on the
    // next scene's when it saves on the way out: CarrySnackbarNotice).
    static constexpr const char* kNotSavedMessage =
        "Your settings could not be saved: the phone's storage is full or cannot be written.";
    // Returns whether the file was written.
    static bool Save(Engine& engine, const AppData& data);

    // Removes what interrupted saves left in the data directory (the
    // temporary files beside the settings file); run once at start.
    static void SweepTemporaryFiles(Engine& engine);

    // The stored record, or nothing when there is no file or it does not hold
    // exactly one AppData record (then the caller uses the defaults).
    static std::optional<AppData> Load(Engine& engine);

    // The app's data directory followed directly by fileName.
    static std::string FilePath(const Engine& engine);
};

}  // namespace vesk
