#pragma once
// Where one app keeps its files: the private data directory (settings,
// preferences, the simulated cloud-anchor store) and the packaged assets.
// The app host sets them at start; each engine has its own.
#include <string>

namespace vesk {

class AppPaths {
public:
    // The app's private persistent data directory, without a trailing separator.
    const std::string& persistentDataPath() const { return persistentData_; }
    void SetPersistentDataPath(std::string path);

    // Root of the packaged assets (pictures, icons, fonts, meshes).
    const std::string& assetsPath() const { return assets_; }
    void SetAssetsPath(std::string path) { assets_ = std::move(path); }

private:
    std::string persistentData_ = ".";
    std::string assets_ = "assets";
};

}  // namespace vesk
