#pragma once
// Packaged resources read from the assets folder: AssetsPath()/resources/.
#include <map>
#include <string>

#include "platform/services/services.h"

namespace vesk {

class FileResources : public IResources {
public:
    std::vector<TexturePtr> LoadAllPictures(const std::string& folder) override;
    TexturePtr LoadPicture(const std::string& path) override;

private:
    std::map<std::string, TexturePtr> cache_;  // packaged pictures never change
};

// Reads a picture file into a texture; null (with the reason in `error`) when it cannot.
TexturePtr LoadPictureFile(const std::string& path, std::string* error = nullptr);

}  // namespace vesk
