#pragma once
// Where the app keeps its files: the private data directory (settings,
// preferences, the simulated cloud-anchor store) and the packaged assets.
#include <string>

namespace vesk {

// The app's private persistent data directory, without a trailing separator.
const std::string& PersistentDataPath();
void SetPersistentDataPath(std::string path);

// Root of the packaged assets (pictures, icons, fonts, meshes).
const std::string& AssetsPath();
void SetAssetsPath(std::string path);

}  // namespace vesk
