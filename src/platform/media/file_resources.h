#pragma once
// Packaged resources read from the app's assets folder: <assets>/resources/.
#include <map>
#include <string>

#include "platform/engine/result.h"
#include "platform/services/services.h"

namespace vesk {

class AppPaths;

class FileResources : public IResources {
public:
    // Reads the assets folder of `paths` at each call.
    explicit FileResources(const AppPaths& paths) : paths_(paths) {}
    std::vector<TexturePtr> LoadAllPictures(const std::string& folder) override;
    TexturePtr LoadPicture(const std::string& path) override;

private:
    const AppPaths& paths_;
    std::map<std::string, TexturePtr> cache_;  // packaged pictures never change
};

// Reads a picture file into a texture, or says why it cannot.
Result<TexturePtr> LoadPictureFile(const std::string& path);

}  // namespace vesk
