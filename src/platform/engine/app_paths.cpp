#include "platform/engine/app_paths.h"

#include <utility>

namespace vesk {
namespace {
std::string& DataPath() {
    static std::string path = ".";
    return path;
}
std::string& Assets() {
    static std::string path = "assets";
    return path;
}
}  // namespace

const std::string& PersistentDataPath() { return DataPath(); }
void SetPersistentDataPath(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    DataPath() = std::move(path);
}
const std::string& AssetsPath() { return Assets(); }
void SetAssetsPath(std::string path) { Assets() = std::move(path); }

}  // namespace vesk
