/*
 * Strips trailing slashes from the data path: "/data//" becomes "/data", while "/" stays.
 */
#include "platform/engine/app_paths.h"

#include <utility>

namespace vesk {

void AppPaths::SetPersistentDataPath(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    persistentData_ = std::move(path);
}

}  // namespace vesk
